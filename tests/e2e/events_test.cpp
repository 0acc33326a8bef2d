// "Recent events…" of tarrowind.exe under Wine, read the way a player reads it: tray entry 13
// picked through the "TarrowindTray" window, its notice found, its text read and OK pressed.
// Copies of the stand-in tool play the four tools; a stand-in told to end on its own, after a
// while or at once and with a chosen exit code (its .lifetime and .exitcode files), shows how
// ends that the program did not cause are listed, and the restart entries show that the ends
// it caused are not.
//
// Every line of the list is "HH:MM:SS " and then the event; the tests compare the rest of each
// line exactly, and the time stamps against the test's own clock where that is worth it.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "recent_events_reader.h"
#include "supervision_fixture.h"
#include "tray_driver.h"

namespace e2e_supervision {
namespace {

using e2e_events::EventList;
using e2e_events::kHeader;
using e2e_events::ParseList;
using e2e_events::StampOf;

constexpr int kRestartAll = 1;
constexpr int kRestartGwToolbox = 4;
constexpr int kQuit = 8;
constexpr int kPause = 9;
constexpr int kReloadConfig = 12;
constexpr int kRecentEvents = 13;

// The list keeps this many, the newest.
constexpr std::size_t kListed = 20;

// How the list names each tool, in the order of kTools.
constexpr std::array<const char*, 4> kNames = {"GW Launcher", "GWToolbox", "OpenTexMod", "uMod"};

const std::vector<std::string> kFirstPass = {"GW Launcher started.", "GWToolbox started.",
                                             "OpenTexMod started.", "uMod started."};

constexpr int kSecondsPerDay = 24 * 60 * 60;

// The local time of day in seconds, as the list's time stamps give it.
int LocalSecondsNow() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return now.wHour * 3600 + now.wMinute * 60 + now.wSecond;
}

// Seconds from one time of day to a later one, across midnight if need be.
int SecondsFromTo(int from, int to) {
    return ((to - from) % kSecondsPerDay + kSecondsPerDay) % kSecondsPerDay;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The events of `list` about one tool, in order.
std::vector<std::string> EventsOf(const EventList& list, const std::string& name) {
    std::vector<std::string> found;
    for (const std::string& event : list.events) {
        if (event.rfind(name + " ", 0) == 0) {
            found.push_back(event);
        }
    }
    return found;
}

// The last `count` of `events` at most.
std::vector<std::string> Newest(const std::vector<std::string>& events, std::size_t count) {
    return {events.end() - static_cast<std::ptrdiff_t>(std::min(count, events.size())),
            events.end()};
}

// The seconds of an end as the list words it, "<name> ended after N s: <how>.", for a run
// under a minute; nothing for any other event.
std::optional<int> SecondsOfEnd(const std::string& event, const std::string& name,
                                const std::string& how) {
    const std::string head = name + " ended after ";
    const std::string tail = " s: " + how + ".";
    if (event.size() <= head.size() + tail.size() || event.rfind(head, 0) != 0 ||
        event.compare(event.size() - tail.size(), tail.size(), tail) != 0) {
        return std::nullopt;
    }
    const std::string digits = event.substr(head.size(), event.size() - head.size() - tail.size());
    if (digits.size() > 2 || !std::all_of(digits.begin(), digits.end(), IsDigit)) {
        return std::nullopt;
    }
    return std::stoi(digits);
}

// The program's notices that show now. OK hides a box at once, and Wine destroys it a moment
// later: a box that is still there but hidden has been answered.
std::vector<HWND> ShownNotices(DWORD pid) {
    std::vector<HWND> shown = e2e::NoticeBoxes(pid);
    std::erase_if(shown, [](HWND box) { return !IsWindowVisible(box); });
    return shown;
}

// Reads the notice and presses OK; returns its text once the box has gone from view.
std::string Answer(HWND box) {
    std::string text = e2e::NoticeText(box);
    e2e::PressOk(box);
    WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); }, 5s);
    return text;
}

class RecentEvents : public Supervision {
  protected:
    void TearDown() override {
        Supervision::TearDown();
        for (const std::string& image : extra_images_) {
            for (DWORD pid : ProcessIdsOf(image)) {
                e2e::EndProcess(e2e::IdentityOf(pid));
            }
        }
    }

    static std::string Settings(int interval, const char* active = "True") {
        return "[keepalive]\r\ninterval = " + std::to_string(interval) + "\r\nactive = " + active +
               "\r\n[settings]\r\nclose_all_executables_on_exit = False\r\n"
               "umod_cant_start_gwlauncher_workaround = False\r\n";
    }

    // Starts the program with `paths` and its tray window.
    void StartWith(int interval, const std::string& paths, const char* active = "True") {
        WriteConfig(paths + Settings(interval, active));
        StartProgram();
        const std::optional<HWND> tray = e2e_tray::WaitForTrayWindow(program_->pid());
        ASSERT_TRUE(tray.has_value()) << "no TarrowindTray window";
        tray_ = *tray;
    }

    // Starts the program with the four stand-ins and waits for its first pass to list them.
    void StartAllFour(int interval, const char* active = "True") {
        StartWith(interval, AllPaths(), active);
        ASSERT_TRUE(WaitForJournalLines(4));
        EXPECT_EQ(EventsOnce([](const EventList& list) { return list.events.size() >= 4; }).events,
                  kFirstPass);
    }

    std::wstring ToolFile(const Tool& tool, std::wstring_view extension) const {
        const std::wstring image = Widen(tool.image);
        return home_.File(tool.folder) + L"\\" + image.substr(0, image.rfind(L'.')) +
               std::wstring(extension);
    }

    // The text of the next notice that shows, answered with OK; nothing when none showed.
    std::optional<std::string> AnswerNextNotice() const {
        std::vector<HWND> boxes;
        if (!WaitFor([&] { return !(boxes = ShownNotices(program_->pid())).empty(); })) {
            ADD_FAILURE() << "no notice showed\n" << e2e::PrefixState();
            return std::nullopt;
        }
        return Answer(boxes.front());
    }

    // Opens the list through its entry and reads it off its notice, which it closes with OK;
    // nothing when no notice showed.
    std::optional<EventList> ReadList() {
        e2e_tray::PostCommand(tray_, kRecentEvents);
        const std::optional<std::string> text = AnswerNextNotice();
        if (!text) {
            return std::nullopt;
        }
        return ParseList(*text);
    }

    // Reads the list again and again until `done` holds for it; the list read last.
    template <typename Done>
    EventList EventsOnce(Done done, std::chrono::milliseconds patience = e2e::kPatience) {
        return e2e_events::EventsOnce([this] { return ReadList(); }, done, patience);
    }

    // Waits until the list holds the first pass's four starts and as many events again as
    // `then`; they must be `then`, exactly.
    void ExpectFirstPassThen(const std::vector<std::string>& then) {
        std::vector<std::string> expected = kFirstPass;
        expected.insert(expected.end(), then.begin(), then.end());
        const EventList list =
            EventsOnce([&](const EventList& l) { return l.events.size() >= expected.size(); });
        EXPECT_EQ(list.events, expected) << list;
    }

    // Quit ends the program the ordinary way, with exit code 0.
    void QuitAndWait() {
        e2e_tray::PostCommand(tray_, kQuit);
        const std::optional<DWORD> exit_code = program_->WaitForExit();
        ASSERT_TRUE(exit_code.has_value()) << "the program did not end on Quit\n"
                                           << e2e::PrefixState();
        EXPECT_EQ(*exit_code, 0u);
    }

    HWND tray_ = nullptr;
    // Stand-ins under other names than the four, ended when the test ends.
    std::vector<std::string> extra_images_;
};

// ---- The first pass ----------------------------------------------------------------------------

struct FirstPassCase {
    const char* name;
    bool texmod_not_a_program;
    std::vector<std::string> listed;
};

void PrintTo(const FirstPassCase& c, std::ostream* out) {
    *out << c.name;
}

class FirstPass : public RecentEvents, public ::testing::WithParamInterface<FirstPassCase> {};

TEST_P(FirstPass, EachStartIsListedInOrderWithTheTimeOfDay) {
    const FirstPassCase& c = GetParam();
    std::string paths = AllPaths();
    std::size_t starts = 4;
    if (c.texmod_not_a_program) {
        const Tool texmod{kTools[2].folder, "NotAProgram.exe", "opentexmod"};
        e2e::WriteBytes(home_.File(texmod.folder) + L"\\NotAProgram.exe", "not a program\r\n");
        paths = "[path]\r\n" + PathLine(kTools[0]) + PathLine(kTools[1]) + PathLine(texmod) +
                PathLine(kTools[3]);
        starts = 3;
    }
    const int before = LocalSecondsNow();
    StartWith(3600, paths);

    // A start that fails holds the pass with its notices until they are pressed.
    std::vector<std::string> notices;
    ASSERT_TRUE(WaitFor([&] {
        for (const HWND box : ShownNotices(program_->pid())) {
            notices.push_back(Answer(box));
        }
        return Journal().size() >= starts && ShownNotices(program_->pid()).empty();
    })) << Journal().size()
        << " starts\n"
        << e2e::PrefixState();
    for (const std::string& notice : notices) {
        EXPECT_NE(notice.find("Unable to start OpenTexMod"), std::string::npos) << notice;
    }
    EXPECT_EQ(notices.empty(), !c.texmod_not_a_program);

    const EventList list =
        EventsOnce([&](const EventList& l) { return l.events.size() >= c.listed.size(); });
    const int after = LocalSecondsNow();
    EXPECT_EQ(list.events, c.listed) << list;
    // Stamped as they happened, while the test watched, oldest first.
    const int watched = SecondsFromTo(before, after);
    for (std::size_t i = 0; i < list.stamps.size(); ++i) {
        EXPECT_LE(SecondsFromTo(before, list.stamps[i]), watched) << "line " << i + 1 << "\n"
                                                                  << list;
        if (i > 0) {
            EXPECT_LE(SecondsFromTo(list.stamps[i - 1], list.stamps[i]), watched)
                << "line " << i + 1 << " is older than the one before it\n"
                << list;
        }
    }

    QuitAndWait();
}

INSTANTIATE_TEST_SUITE_P(
    Starts, FirstPass,
    ::testing::Values(FirstPassCase{"all_four", false, kFirstPass},
                      FirstPassCase{"opentexmod_not_a_program",
                                    true,
                                    {"GW Launcher started.", "GWToolbox started.",
                                     "OpenTexMod could not be started.", "uMod started."}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecentEvents, WithEveryToolRunningAlreadyTheListSaysThereAreNone) {
    for (const Tool& tool : kTools) {
        StartToolByHand(tool);
    }
    ASSERT_TRUE(WaitForJournalLines(4));
    StartWith(3600, AllPaths());
    // The first pass has seen all four once the tray's status shows them running.
    ASSERT_TRUE(WaitFor([&] {
        wchar_t text[1024] = {};
        DWORD_PTR copied = 0;
        SendMessageTimeoutW(tray_, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text),
                            SMTO_ABORTIFHUNG, 5000, &copied);
        const std::string status = Narrow(text);
        return status.find("not running") == std::string::npos &&
               status.find("uMod: running") != std::string::npos;
    })) << e2e::PrefixState();

    const std::optional<EventList> list = ReadList();
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->notice, kHeader + "\nNo events yet.");
    EXPECT_EQ(Journal().size(), 4u);

    QuitAndWait();
}

// ---- Ends the program did not cause -----------------------------------------------------------

// Each tool ends by itself after a steady run, each with another exit code, all in one run of
// the program.
struct ExitCase {
    std::size_t tool;       // in kTools
    const char* exit_code;  // the stand-in's .exitcode file; nullptr: none, it returns 0
    const char* how;
};

const ExitCase kExits[] = {
    {0, nullptr, "closed normally (exit code 0)"},
    {1, "0xC0000005", "crashed: access violation (0xC0000005)"},
    {2, "3", "exit code 3"},
    // Not one the list names: the code itself, in capitals whatever the stand-in was given.
    {3, "0xc000013a", "crashed (0xC000013A)"},
};

TEST_F(RecentEvents, AToolThatEndsAfterASteadyRunIsListedWithItsRunAndHowItEndedThenItsRestart) {
    constexpr int kLifetime = 12;
    for (const ExitCase& c : kExits) {
        e2e::WriteBytes(ToolFile(kTools[c.tool], L".lifetime"), std::to_string(kLifetime));
        if (c.exit_code != nullptr) {
            e2e::WriteBytes(ToolFile(kTools[c.tool], L".exitcode"), c.exit_code);
        }
    }
    // A long interval: only the early pass that a steady run's end brings starts them again.
    StartAllFour(3600);
    // The copies that keep-alive starts again live on: each of the first has read its files
    // before its journal line.
    for (const ExitCase& c : kExits) {
        DeleteFileW(ToolFile(kTools[c.tool], L".lifetime").c_str());
        DeleteFileW(ToolFile(kTools[c.tool], L".exitcode").c_str());
    }

    const EventList list = EventsOnce(
        [](const EventList& l) {
            for (const char* name : kNames) {
                const std::vector<std::string> events = EventsOf(l, name);
                if (events.empty() ||
                    events.back() != std::string(name) + " started again by keep-alive.") {
                    return false;
                }
            }
            return true;
        },
        std::chrono::seconds(kLifetime) + e2e::kPatience);
    ASSERT_EQ(list.events.size(), 12u) << list;
    EXPECT_EQ(std::vector<std::string>(list.events.begin(), list.events.begin() + 4), kFirstPass)
        << list;
    for (const ExitCase& c : kExits) {
        const std::string name = kNames[c.tool];
        SCOPED_TRACE(name);
        const std::vector<std::string> events = EventsOf(list, name);
        ASSERT_EQ(events.size(), 3u) << list;
        // The stand-in sleeps its lifetime after its journal line, which it writes a moment
        // after its process was created, and the run is counted from that creation: 12 s and a
        // little, which may come to 13 s.
        const std::optional<int> seconds = SecondsOfEnd(events[1], name, c.how);
        ASSERT_TRUE(seconds.has_value()) << events[1];
        EXPECT_TRUE(*seconds == kLifetime || *seconds == kLifetime + 1) << events[1];
        EXPECT_EQ(events[2], name + " started again by keep-alive.");
    }

    QuitAndWait();
}

TEST_F(RecentEvents,
       AToolThatCrashesAtEachStartIsListedEachTimeAndStartedOnlyByTheIntervalsPasses) {
    const Tool& toolbox = kTools[1];
    e2e::WriteBytes(ToolFile(toolbox, L".exitcode"), "0xC0000135");
    constexpr int kInterval = 4;
    constexpr std::size_t kEnds = 3;
    StartWith(kInterval, AllPaths());

    const EventList list = EventsOnce(
        [](const EventList& l) {
            const std::vector<std::string> events = EventsOf(l, "GWToolbox");
            return std::count_if(events.begin(), events.end(), [](const std::string& event) {
                       return event.find(" ended after ") != std::string::npos;
                   }) >= static_cast<std::ptrdiff_t>(kEnds);
        },
        kEnds * std::chrono::seconds(kInterval) + e2e::kPatience);

    // Started, ended, started again, ended, ...; the other three once each.
    const std::vector<std::string> events = EventsOf(list, "GWToolbox");
    ASSERT_GE(events.size(), 2 * kEnds) << list;
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE("GWToolbox's event " + std::to_string(i + 1));
        if (i % 2 == 1) {
            const std::optional<int> seconds = SecondsOfEnd(
                events[i], "GWToolbox", "crashed: a DLL it needs was not found (0xC0000135)");
            EXPECT_TRUE(seconds.has_value() && *seconds <= 1) << list;
        } else {
            EXPECT_EQ(events[i],
                      i == 0 ? "GWToolbox started." : "GWToolbox started again by keep-alive.")
                << list;
        }
    }
    std::vector<int> start_stamps;
    for (std::size_t i = 0; i < list.events.size(); ++i) {
        if (list.events[i].rfind("GWToolbox started", 0) == 0) {
            start_stamps.push_back(list.stamps[i]);
        }
    }
    for (const std::size_t tool : {0, 2, 3}) {
        EXPECT_EQ(EventsOf(list, kNames[tool]),
                  std::vector<std::string>{std::string(kNames[tool]) + " started."})
            << list;
    }
    // A start within a second of each end would stamp the starts a second or two apart; the
    // ordinary passes are an interval apart at least (a whole second is allowed for the stamps'
    // rounding).
    for (std::size_t i = 1; i < start_stamps.size(); ++i) {
        EXPECT_GE(SecondsFromTo(start_stamps[i - 1], start_stamps[i]), kInterval - 1)
            << "start " << i + 1 << " came early\n"
            << list;
    }

    QuitAndWait();
}

// ---- The player's entries ---------------------------------------------------------------------

// What config.ini holds when the player picks the entry.
enum class ConfigChange { None, OpenTexModMoved, Broken };

struct EntryCase {
    const char* name;
    int entry;
    ConfigChange change;
    const char* notice_first_line;  // of the notice that the entry shows, pressed OK
    std::size_t new_starts;         // of the stand-ins
    std::vector<std::string> listed;
};

void PrintTo(const EntryCase& c, std::ostream* out) {
    *out << c.name;
}

class PlayerEntry : public RecentEvents, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(PlayerEntry, WhatTheEntryDidIsListedAfterTheFirstPassAndNothingElse) {
    const EntryCase& c = GetParam();
    StartAllFour(3600);
    if (c.change == ConfigChange::Broken) {
        WriteConfig(AllPaths() + "[keepalive]\r\ninterval = (\r\n");
    } else if (c.change == ConfigChange::OpenTexModMoved) {
        // The pass after the reload starts the new program; the old one is left running.
        const Tool moved{kTools[2].folder, "OpenTexMod2.exe", "opentexmod"};
        e2e::CopyProgram(ModuleFolder() + L"\\standin.exe", home_.File(moved.folder),
                         Widen(moved.image));
        extra_images_.push_back(moved.image);
        WriteConfig("[path]\r\n" + PathLine(kTools[0]) + PathLine(kTools[1]) + PathLine(moved) +
                    PathLine(kTools[3]) + Settings(3600));
    }

    e2e_tray::PostCommand(tray_, c.entry);
    const std::string notice = AnswerNextNotice().value_or("");
    EXPECT_EQ(notice.substr(0, notice.find('\n')), c.notice_first_line) << notice;
    ASSERT_TRUE(WaitForJournalLines(4 + c.new_starts));
    // A restart ends the old process itself: that end is not listed.
    ExpectFirstPassThen(c.listed);
    EXPECT_EQ(Journal().size(), 4 + c.new_starts);

    QuitAndWait();
}

INSTANTIATE_TEST_SUITE_P(
    Entries, PlayerEntry,
    ::testing::Values(
        EntryCase{"restart_gw_toolbox",
                  kRestartGwToolbox,
                  ConfigChange::None,
                  "INFO: Restarted GW Toolbox.",
                  1,
                  {"GWToolbox restarted from the menu."}},
        EntryCase{"restart_all",
                  kRestartAll,
                  ConfigChange::None,
                  "INFO: Restarted all executables.",
                  4,
                  {"GW Launcher restarted from the menu.", "GWToolbox restarted from the menu.",
                   "OpenTexMod restarted from the menu.", "uMod restarted from the menu."}},
        EntryCase{"reload_with_opentexmod_moved",
                  kReloadConfig,
                  ConfigChange::OpenTexModMoved,
                  "INFO: Settings reloaded from 'config.ini'.",
                  1,
                  {"Settings reloaded from 'config.ini'.", "OpenTexMod started."}},
        EntryCase{"reload_of_a_broken_file",
                  kReloadConfig,
                  ConfigChange::Broken,
                  "ERROR: Unable to load config file 'config.ini'.",
                  0,
                  {"Settings not reloaded: 'config.ini' has a mistake; the settings in use are "
                   "kept."}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecentEvents, PauseAndResumeAreListedEachTimeAndOnlyTheNewestTwentyShow) {
    StartAllFour(3600);
    std::vector<std::string> all = kFirstPass;
    const auto toggle = [&] {
        e2e_tray::PostCommand(tray_, kPause);
        all.push_back(all.back() == "Keep-alive paused." ? "Keep-alive resumed."
                                                         : "Keep-alive paused.");
    };
    const auto expect_newest = [&] {
        const std::vector<std::string> expected = Newest(all, kListed);
        EXPECT_EQ(EventsOnce([&](const EventList& l) { return l.events == expected; }).events,
                  expected);
    };

    // One pick, then another.
    toggle();
    expect_newest();
    toggle();
    expect_newest();
    // Sixteen more picks in a row, as a script makes them: each is listed, in order, and with
    // twenty-two events the two oldest starts have dropped out. (They are read once, not after
    // each pick: under Wine the program's thread takes about two seconds to close each box.)
    for (int pick = 0; pick < 16; ++pick) {
        toggle();
    }
    ASSERT_EQ(all.size(), kListed + 2);
    expect_newest();

    QuitAndWait();
}

// A tool that ends while keep-alive is paused is listed as ended, and the resume starts it
// again, with keep-alive on and off alike. With keep-alive on that start is keep-alive's (the
// status counts it as a restart); with keep-alive off nothing counts it so, and the line does
// not claim keep-alive did it: a plain start.
struct ResumeCase {
    const char* name;
    const char* active;
    const char* start;
};

void PrintTo(const ResumeCase& c, std::ostream* out) {
    *out << c.name;
}

class Resume : public RecentEvents, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(Resume, AToolEndedWhilePausedIsListedAndTheResumeStartsItAgain) {
    StartAllFour(3600, GetParam().active);
    e2e_tray::PostCommand(tray_, kPause);
    EventsOnce([](const EventList& l) {
        return !l.events.empty() && l.events.back() == "Keep-alive paused.";
    });

    // Ended the way taskkill /F ends it: exit code 1.
    e2e::EndProcess(e2e::IdentityOf(JournalPid(kTools[1].image)));
    const auto ended_last = [](const EventList& l) {
        return !l.events.empty() && SecondsOfEnd(l.events.back(), "GWToolbox", "exit code 1");
    };
    const EventList ended = EventsOnce(ended_last);
    ASSERT_TRUE(ended_last(ended)) << ended;
    e2e_tray::PostCommand(tray_, kPause);
    ASSERT_TRUE(WaitForJournalLines(5));

    ExpectFirstPassThen({"Keep-alive paused.", ended.events.back(), "Keep-alive resumed.",
                         GetParam().start});

    QuitAndWait();
}

INSTANTIATE_TEST_SUITE_P(KeepAlive, Resume,
                         ::testing::Values(
                             ResumeCase{"on", "True", "GWToolbox started again by keep-alive."},
                             ResumeCase{"off", "False", "GWToolbox started."}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e_supervision
