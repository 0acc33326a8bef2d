// The tray's later entries against the fake platform: pause, start with Windows, open and
// reload config.ini, alone and while the loop runs; and the status that the tray shows while
// the player's own restarts and the loop change it.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "config_on_disk.h"
#include "fake_platform.h"
#include "libs/configini/configini.h"
#include "supervision/player_actions.h"
#include "supervision/settings.h"
#include "supervision/shared_records.h"
#include "supervision/supervisor.h"
#include "tray/status_feed.h"
#include "tray/status_text.h"
#include "tray/tray_actions.h"
#include "tray/tray_menu.h"

namespace tray {
namespace {

using fakes::FakePlatform;
using supervision::Main;
using supervision::PlayerActions;
using supervision::SharedRecords;
using supervision::Slot;
using Lines = std::vector<std::string>;

// Stands in where a test wants a real icon object; many calls here pass a null icon instead,
// because the entries they run don't need one.
class NoIcon final : public TrayIcon {
  public:
    bool Start() override { return true; }
    void Stop() override {}
};

// These names have to match the file names that Paths() writes, or a configured tool would not
// exist on the fake platform.
const char* const kImages[] = {"Launcher.exe", "Toolbox.exe", "TexMod.exe", "uMod.exe"};

// The two parameters are quoted differently. `texmod` is a bare path that gets wrapped in r'...',
// while `toolbox` is the whole value with its quotes, so that a caller can pass "''" to switch the
// tool off.
std::string Paths(const std::string& texmod = "C:\\Tools\\TexMod.exe",
                  const std::string& toolbox = "r'C:\\Tools\\Toolbox.exe'") {
    return "[path]\ngwlauncher = r'C:\\Tools\\Launcher.exe'\ngwtoolbox = " + toolbox +
           "\nopentexmod = r'" + texmod + "'\numod = r'C:\\Tools\\uMod.exe'\n";
}

// Each fragment must end with a line break, since the next section header follows it directly.
// [settings] comes last, so text that a test appends to the result lands in that section unless it
// opens a new one.
std::string Config(const std::string& paths, const std::string& keepalive = "interval = 60\n",
                   const std::string& settings = "") {
    return paths + "[keepalive]\n" + keepalive + "[settings]\n" + settings;
}

// Loads `text` as the program does at start-up and puts it in force.
void StartWith(supervision::SettingsInForce& settings, const std::string& text) {
    // A fatal failure leaves only this helper; the calling test carries on and reports its own
    // failures after it.
    ASSERT_TRUE(fakes::LoadConfigText(text));
    // The same text also goes to disk and its path is registered, because a later reload reads the
    // file and not the text loaded above.
    settings.SetConfigPath(fakes::WriteConfigText(text));
    // Called for its effect, so the result is dropped. This first use doesn't count as a reload:
    // the generation is still 0 afterwards.
    settings.Current();
}

// Provides the default tools only. Tests that move to TexMod2.exe add C:\Other and that program
// themselves.
void InstallTools(FakePlatform& platform) {
    platform.AddDirectory("C:\\Tools");
    for (const char* image : kImages) {
        platform.AddProgram(std::string("C:\\Tools\\") + image);
    }
}

// Compares whole lines, so "10 list" isn't satisfied by "10 list TexMod2.exe".
bool Contains(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::size_t CountOf(const Lines& lines, const std::string& line) {
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

const std::string kReloaded = "INFO: Settings reloaded from 'config.ini'.";

TEST(TraySettings, ReloadPutsTheNewSettingsInForceOnlyWhenTheWholeFileLoaded) {
    struct ReloadCase {
        const char* behaviour;
        std::string new_text;
        bool paused;
        bool replaced;
        // Whether the reload asks the loop for a pass without waiting for the interval to run out.
        bool pass_now;
        // The beginning of the notice, not all of it: a failed load adds its own reason after this
        // part.
        std::string notice;
    };
    // In the third case the new OpenTexMod path stands before the value that can't be read, so
    // settings taken over line by line would show TexMod2.exe. The fourth fails on a repeated
    // section header although its paths are the ones already in force.
    const ReloadCase cases[] = {
        {"loaded: in force, a pass at once", Config(Paths("C:\\Other\\TexMod2.exe")), false, true,
         true, kReloaded},
        {"loaded while paused: in force, a pass that only looks",
         Config(Paths("C:\\Other\\TexMod2.exe")), true, true, true, kReloaded},
        {"a value that fails half-way: the settings in use are kept",
         Config(Paths("C:\\Other\\TexMod2.exe")) + "interval = (1,\n", false, false, false,
         "ERROR: Unable to load config file 'config.ini'.\n"},
        {"a section twice: kept", Config(Paths()) + "[path]\n", false, false, false,
         "ERROR: Unable to load config file 'config.ini'.\n"},
    };
    for (const ReloadCase& c : cases) {
        SCOPED_TRACE(c.behaviour);
        FakePlatform platform;
        SharedRecords records;
        PlayerActions actions(records, platform);
        StartWith(records.settings, Config(Paths()));
        // Kept to compare pointers after the reload: a successful one puts a new settings object
        // in force, a failed one leaves this very object.
        const supervision::SettingsPtr before = records.settings.Current();
        records.pause.SetPaused(c.paused);
        // Takes away any request that SetPaused left, so that the TakeResume after the reload
        // reports the reload's own request.
        records.pause.TakeResume();
        // The returned path is ignored: the reload sees this text because it goes into the same
        // file that StartWith registered.
        fakes::WriteConfigText(c.new_text);

        GUI_ReloadConfig(nullptr, platform, actions);

        const supervision::SettingsPtr after = records.settings.Current();
        EXPECT_EQ(after != before, c.replaced);
        // The generation counts successful reloads, starting from 0, so one good reload gives 1
        // and a failed one leaves 0.
        EXPECT_EQ(records.settings.Generation(), c.replaced ? 1u : 0u);
        EXPECT_EQ(records.pause.TakeResume(), c.pass_now);
        // Fatal, because the first notice is read right below. It also proves that a failure is
        // told once, not once per problem.
        ASSERT_EQ(platform.Notices().size(), 1u);
        const std::string notice = platform.Notices()[0];
        // rfind with position 0 can match at the start only, which makes this a prefix test.
        EXPECT_EQ(notice.rfind(c.notice, 0), 0u) << notice;
        if (c.replaced) {
            // Index 2 is the opentexmod path, the one value that the new texts change.
            EXPECT_EQ(*after->paths[2].AsText(), "C:\\Other\\TexMod2.exe");
        } else {
            EXPECT_EQ(*after->paths[2].AsText(), "C:\\Tools\\TexMod.exe");
            EXPECT_TRUE(notice.ends_with(".\nThe settings in use are kept.")) << notice;
        }
    }
}

TEST(TraySettings, ReloadOfAMissingFileKeepsTheSettingsAndSaysWhy) {
    FakePlatform platform;
    SharedRecords records;
    PlayerActions actions(records, platform);
    StartWith(records.settings, Config(Paths()));
    // Set after StartWith, so valid settings are already in force when the reload finds no file.
    records.settings.SetConfigPath("/nonexistent/config.ini");
    GUI_ReloadConfig(nullptr, platform, actions);
    EXPECT_EQ(platform.Notices(),
              Lines{"ERROR: Unable to load config file 'config.ini'.\n"
                    "Config 'config' is not found at '/nonexistent/config.ini'..\n"
                    "The settings in use are kept."});
    EXPECT_EQ(records.settings.Generation(), 0u);
}

TEST(TraySettings, AfterAReloadTheRestartEntriesFollowTheNewPaths) {
    FakePlatform platform;
    SharedRecords records;
    PlayerActions actions(records, platform);
    InstallTools(platform);
    platform.AddDirectory("C:\\Other");
    platform.AddProgram("C:\\Other\\TexMod2.exe");
    StartWith(records.settings, Config(Paths()));
    // The records remember the image names the tools were started under. After the reload
    // OpenTexMod's name is out of date, and a restart that ended processes by it would hit process
    // 11.
    records.state.SetImageName(Slot::GW_TOOLBOX_EXE, "Toolbox.exe");
    records.state.SetImageName(Slot::OPENTEXMOD_EXE, "TexMod.exe");
    platform.AddProcess("Toolbox.exe", 10);
    platform.AddProcess("TexMod.exe", 11);
    // One reload changes both tools: OpenTexMod gets another program and GWToolbox is switched
    // off, though a process of each is still running.
    fakes::WriteConfigText(Config(Paths("C:\\Other\\TexMod2.exe", "''")));
    GUI_ReloadConfig(nullptr, platform, actions);

    NoIcon icon;
    // Entry 4 restarts GWToolbox and entry 5 OpenTexMod; both must look at the settings now in
    // force.
    RunCommand(4, &icon, platform, actions);
    RunCommand(5, &icon, platform, actions);
    // GWToolbox is switched off now: nothing of it is ended; OpenTexMod's restart starts the
    // new program and leaves the old one alone.
    EXPECT_EQ(platform.Kills(), Lines{});
    // A start call carries the folder and the file name apart: C:\Other\TexMod2.exe becomes
    // "C:\Other" and "TexMod2.exe".
    EXPECT_EQ(platform.Starts(), (std::vector<fakes::StartCall>{{"C:\\Other", "TexMod2.exe"}}));
    EXPECT_EQ(platform.Notices(), (Lines{kReloaded, "WARNING: GW Toolbox seems to not be specified.",
                                         "INFO: Restarted OpenTexMod."}));
}

TEST(TraySettings, PauseStartWithWindowsAndOpenConfigTellOnlyTheirFailures) {
    struct EntryCase {
        const char* behaviour;
        int id;
        // A plain function pointer, so the lambdas in the table can't capture anything and get the
        // platform as their argument.
        void (*setup)(FakePlatform&);
        bool paused;
        bool starts_with_windows;
        Lines opened;
        Lines notices;
    };
    // Two of the rows make the platform refuse the change. They expect the old state to stay and
    // one notice that carries the system's own message.
    const EntryCase cases[] = {
        {"pause: checked, no notice", kPauseId, [](FakePlatform&) {}, true, false, {}, {}},
        {"start with Windows: on, no notice", kStartWithWindowsId, [](FakePlatform&) {}, false,
         true, {}, {}},
        {"start with Windows, failed: unchanged, told",
         kStartWithWindowsId,
         [](FakePlatform& p) {
             p.FailStartupChanges("WARNING: Unable to add a shortcut to the Startup folder "
                                  "'C:\\Startup'.\nAccess is denied.");
         },
         false,
         false,
         {},
         {"WARNING: Unable to add a shortcut to the Startup folder 'C:\\Startup'.\nAccess is "
          "denied."}},
        {"open config.ini: the file beside the exe", kOpenConfigId, [](FakePlatform&) {}, false,
         false, {"C:\\Games\\Tarrowind\\config.ini"}, {}},
        {"open config.ini, failed: told with the system's message",
         kOpenConfigId,
         [](FakePlatform& p) { p.FailOpen("The system cannot find the file specified"); },
         false,
         false,
         {},
         {"WARNING: Unable to open 'C:\\Games\\Tarrowind\\config.ini'.\n"
          "The system cannot find the file specified."}},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.behaviour);
        FakePlatform platform;
        SharedRecords records;
        PlayerActions actions(records, platform);
        StartWith(records.settings, Config(Paths()));
        // Replaces the temporary path with a fixed one, so the opened path and the failure text
        // can be written out in the table. None of these entries reads the file.
        records.settings.SetConfigPath("C:\\Games\\Tarrowind\\config.ini");
        // Runs after the start-up steps and just before the command, so an arranged failure meets
        // the command alone.
        c.setup(platform);
        EXPECT_EQ(RunCommand(c.id, nullptr, platform, actions), AfterCommand::KeepRunning);
        EXPECT_EQ(records.pause.Paused(), c.paused);
        // The menu's check mark comes from this function, so it's compared with the same
        // expectation as the pause record itself.
        EXPECT_EQ(EntryOf(kPauseId)->checked(platform, actions), c.paused);
        EXPECT_EQ(platform.StartsWithWindows(), c.starts_with_windows);
        EXPECT_EQ(EntryOf(kStartWithWindowsId)->checked(platform, actions), c.starts_with_windows);
        EXPECT_EQ(platform.Opened(), c.opened);
        EXPECT_EQ(platform.Notices(), c.notices);
    }
}

TEST(TraySettings, PickingPauseAgainResumesWithAPassAtOnce) {
    FakePlatform platform;
    SharedRecords records;
    PlayerActions actions(records, platform);
    StartWith(records.settings, Config(Paths()));
    RunCommand(kPauseId, nullptr, platform, actions);
    // Pausing must not ask for a pass; only the second pick, which resumes, does. TakeResume also
    // clears what it reports, so the check at the end sees the second pick's request alone.
    EXPECT_FALSE(records.pause.TakeResume());
    RunCommand(kPauseId, nullptr, platform, actions);
    EXPECT_FALSE(records.pause.Paused());
    EXPECT_TRUE(records.pause.TakeResume());
}

// A reload while the loop waits between passes, in virtual time.
struct LoopReloadCase {
    const char* behaviour;
    std::string new_text;
    // Runs ten seconds after the reload, while the loop is waiting again, to show which settings
    // it follows when a tool ends.
    std::function<void(FakePlatform&)> later;  // at second 20
    // Timeline lines start with the virtual second: "10 start TexMod2.exe" is a start at second
    // 10, the moment of the reload.
    Lines present;
    Lines absent;
    // Searched for within the whole status text, so each case names just the tool it is about.
    std::string status_line;
};

TEST(TraySettings, AReloadDuringTheWaitIsInForceForTheLoopAtOnce) {
    // With a 60 second interval no regular pass falls between second 0 and the quit at 25. A "10
    // list" therefore comes from the reload and a "20 list" from the tool that ended. The broken
    // file expects no "10 list", since a failed reload asks for no pass.
    const LoopReloadCase cases[] = {
        {"a new path starts its tool at once; the old one keeps running",
         Config(Paths("C:\\Other\\TexMod2.exe")),
         [](FakePlatform&) {},
         {"10 list", "10 start TexMod2.exe", "10 list TexMod2.exe"},
         {"10 kill TexMod.exe"},
         "OpenTexMod: running"},
        {"a path made empty: off, and not started again when it ends",
         Config(Paths("C:\\Tools\\TexMod.exe", "''")),
         [](FakePlatform& p) { p.EndProcess("Toolbox.exe"); },
         {"10 list", "20 list"},
         {"20 start Toolbox.exe"},
         "GWToolbox: off"},
        {"a broken file: the old settings go on, and a tool that ends comes back",
         Config(Paths()) + "interval = ]\n",
         [](FakePlatform& p) { p.EndProcess("Toolbox.exe"); },
         {"20 list", "20 start Toolbox.exe"},
         {"10 list"},
         "GWToolbox: running"},
        {"an unreadable interval: the warning follows the pass, as at start-up",
         Config(Paths(), "interval = 'often'\n"),
         [](FakePlatform&) {},
         {"10 list",
          "10 notice WARNING: Keep-alive interval in 'config.ini', 'keepalive', 'interval' is "
          "missing or not a number.\nTools are checked every 60 seconds.",
          "10 wait 60s"},
         {},
         "uMod: running"},
    };
    for (const LoopReloadCase& c : cases) {
        SCOPED_TRACE(c.behaviour);
        FakePlatform platform;
        SharedRecords records;
        PlayerActions actions(records, platform);
        InstallTools(platform);
        platform.AddDirectory("C:\\Other");
        platform.AddProgram("C:\\Other\\TexMod2.exe");
        StartWith(records.settings, Config(Paths()));
        // The file is written and reloaded in one scheduled step, so the loop can't run between
        // the two.
        platform.At(10, [&] {
            fakes::WriteConfigText(c.new_text);
            GUI_ReloadConfig(nullptr, platform, actions);
        });
        platform.At(20, [&] { c.later(platform); });
        // Ends the loop; without an exit request Check() would go on waiting and the test would
        // not return.
        platform.At(25, [&] { records.state.RequestExit(); });

        // The scheduled steps run inside this call as virtual time advances, so the locals they
        // capture by reference are still alive.
        EXPECT_EQ(Main(records, platform).Check(), supervision::CheckEnd::Quit);
        const Lines timeline = platform.Timeline();
        for (const std::string& line : c.present) {
            EXPECT_TRUE(Contains(timeline, line)) << line;
        }
        for (const std::string& line : c.absent) {
            EXPECT_FALSE(Contains(timeline, line)) << line;
        }
        // Read after the loop has ended, so it shows the state left by the last pass and not a
        // moment in between.
        const std::string status = StatusText(actions.Status());
        EXPECT_NE(status.find(c.status_line), std::string::npos) << status;
    }
}

// The player's own orders while the loop runs: what they end is started exactly once more, and
// a quit that ends the tools leaves nothing started behind it.
TEST(TraySettings, ThePlayersOrdersNeverRaceTheLoop) {
    struct OrderCase {
        const char* behaviour;
        int id;
        std::string settings;
        // Counts the start by the first pass as well: a single restart of GWToolbox gives 1 + 1 =
        // 2, while OpenTexMod, untouched by it, stays at 1.
        std::size_t toolbox_starts;
        std::size_t texmod_starts;
        bool ended;
    };
    // The quit row needs close_all_executables_on_exit; its counts stay at 1 because whatever ends
    // at second 10 must not be taken for a crash and started again.
    const OrderCase cases[] = {
        {"restart all: each started once more", 1, "", 2, 2, false},
        {"single restart: one new process of that tool", 4, "", 2, 1, false},
        {"quit with close-all: all end, none starts again", 8,
         "close_all_executables_on_exit = True\n", 1, 1, true},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.behaviour);
        FakePlatform platform;
        SharedRecords records;
        PlayerActions actions(records, platform);
        InstallTools(platform);
        StartWith(records.settings, Config(Paths(), "interval = 60\n", c.settings));
        platform.At(10, [&] { RunCommand(c.id, nullptr, platform, actions); });
        // Ends the two restart cases. The quit case has already asked for the exit at second 10.
        platform.At(30, [&] { records.state.RequestExit(); });

        Main(records, platform).Check();
        const Lines timeline = platform.Timeline();
        // Second 0 is the first pass and second 10 the player's order. The sum doesn't depend on
        // whether the order or the loop made the second start.
        EXPECT_EQ(CountOf(timeline, "0 start Toolbox.exe") + CountOf(timeline, "10 start Toolbox.exe"),
                  c.toolbox_starts);
        EXPECT_EQ(CountOf(timeline, "0 start TexMod.exe") + CountOf(timeline, "10 start TexMod.exe"),
                  c.texmod_starts);
        const auto listing = platform.GetRunningProcessNames(std::nullopt);
        // Reading the snapshot throws if the listing holds an error instead, so a failed listing
        // can't pass for "nothing runs".
        EXPECT_EQ(std::get<process::ProcessSnapshot>(listing).empty(), c.ended);
    }
}

// Reloads, pauses and restarts from one thread while the loop runs on another: every reader
// sees whole settings (the thread sanitizer build watches the sharing).
TEST(TraySettings, ReloadsAndTrayActionsWhileTheLoopRuns) {
    FakePlatform platform;
    SharedRecords records;
    PlayerActions actions(records, platform);
    InstallTools(platform);
    platform.AddDirectory("C:\\Other");
    platform.AddProgram("C:\\Other\\TexMod2.exe");
    StartWith(records.settings, Config(Paths(), "interval = 1\n"));
    std::atomic<bool> done{false};
    std::thread tray([&] {
        // The divisors 2, 3 and 5 mix paths, intervals and pauses differently from round to round.
        // Pause is picked in rounds 0, 5, 10, 15, 20 and 25, six times in all, so keep-alive is
        // running again at the end.
        for (int round = 0; round < 30; ++round) {
            fakes::WriteConfigText(
                Config(Paths(round % 2 == 0 ? "C:\\Other\\TexMod2.exe" : "C:\\Tools\\TexMod.exe"),
                       round % 3 == 0 ? "interval = 2\n" : "interval = 1\nactive = True\n"));
            // This thread both writes and reloads the file, so a reload never meets a half-written
            // text, and any error notice would be a real failure.
            GUI_ReloadConfig(nullptr, platform, actions);
            RunCommand(round % 5 == 0 ? kPauseId : 5, nullptr, platform, actions);
            (void)StatusText(actions.Status());
        }
        done.store(true);
        // Asked for after the last round, so the loop on the main thread stays alive through all
        // 30.
        records.state.RequestExit();
    });
    EXPECT_EQ(Main(records, platform).Check(), supervision::CheckEnd::Quit);
    // Must come before the notices are read and before the locals go: the thread uses them by
    // reference, and destroying a std::thread that is still joinable ends the program.
    tray.join();
    EXPECT_TRUE(done.load());
    for (const std::string& notice : platform.Notices()) {
        // How often each notice comes depends on how the threads interleave, so only their wording
        // is checked. A restart may warn about OpenTexMod, but a failed reload is not accepted.
        EXPECT_TRUE(notice == kReloaded || notice == "INFO: Restarted OpenTexMod." ||
                    notice.rfind("WARNING: OpenTexMod", 0) == 0)
            << notice;
    }
}

// The tray's side of the status, as the Windows tray runs it: a change wakes the tray, which
// then takes the status through a StatusFeed, and so does a tick every second. While a notice
// of the tray's is open (the player reads it for a few seconds), nothing reaches the window, and
// a wake-up posted meanwhile is lost: a notice box that closes drops the message its loop had
// fetched (seen under Wine). The action's own changes, made before its notice, do arrive.
class TrayModel {
  public:
    TrayModel(PlayerActions& actions, FakePlatform& platform, int last_second)
        : actions_(actions), platform_(platform) {
        // The listener captures `this`, so the model has to stay where it is and remove the
        // listener before it is gone.
        actions_.SetStatusListener([this] {
            // WakeUpDue is asked first, even with a box open, so that the feed counts a wake-up
            // that then gets lost. With the order turned round, the feed would never learn of it
            // and the lost case would go untested.
            if (feed_.WakeUpDue() && !BoxOpen()) {
                Take();
            }
        });
        // The last second is included: with 39 passed in, the ticks cover 0 to 39, and ShownAt can
        // answer for just those.
        for (int second = 0; second <= last_second; ++second) {
            platform_.At(second, [this, second] {
                if (!BoxOpen()) {
                    Take();
                }
                // Recorded even while a box is open, when it repeats the older text, just as the
                // window would still show it.
                shown_at_[second] = shown_;
            });
        }
    }
    // `actions_` is owned by the test and outlives this object, so a listener left behind would be
    // called on a destroyed model.
    ~TrayModel() { actions_.SetStatusListener({}); }
    // The listener and the scheduled ticks hold this object's address; a copy would get neither of
    // them.
    TrayModel(const TrayModel&) = delete;
    TrayModel& operator=(const TrayModel&) = delete;

    // Picks entry `id`; the notice it shows at its end stays open for `reading` seconds.
    void Pick(int id, int reading) {
        // The box opens only after the command returns, so status changes made while it runs still
        // reach the window.
        RunCommand(id, &icon_, platform_, actions_);
        // Counted from the end of the command, which may itself have taken virtual time. A command
        // that ends at second 10 with 3 seconds of reading blocks 10, 11 and 12; the tick at 13
        // takes the status again.
        box_until_ = platform_.Now() + reading;
    }

    // The window's text after the tick of `second`.
    std::string ShownAt(int second) const { return shown_at_.at(second); }

  private:
    bool BoxOpen() const { return platform_.Now() < box_until_; }
    void Take() {
        // When the feed has nothing to hand over, the window keeps the text it had.
        if (const std::optional<supervision::StatusView> status = feed_.Take(actions_)) {
            shown_ = StatusText(*status);
        }
    }

    PlayerActions& actions_;
    FakePlatform& platform_;
    NoIcon icon_;
    StatusFeed feed_;
    // Below any second of the clock, so no box counts as open before the first Pick.
    std::int64_t box_until_ = -1;
    std::string shown_;
    std::map<int, std::string> shown_at_;
};

// Whatever the player restarts, in every mode, the window shows each tool running within a
// second of the tray being free to show anything, and keeps showing it; the player's own
// restarts count as no keep-alive restart.
TEST(TrayStatus, FollowsThePlayersRestartsWithKeepAliveOnPausedAndOff) {
    struct StatusCase {
        const char* behaviour;
        int id;
        std::string keepalive;
        bool pause;
        int appear_after;  // seconds between the restart's start and its tool's first listing
        std::string title;
    };
    const std::string paused = " (keep-alive paused)";
    const std::string off = " (keep-alive off)";
    // The titles differ because pause and `active = False` are shown differently, and normal
    // keep-alive adds nothing. The delay of 2 covers the time in which a restarted tool isn't
    // listed yet and could be reported as not running.
    const StatusCase cases[] = {
        {"restart all while paused", 1, "interval = 60\n", true, 0, paused},
        {"restart all while paused, tools slow to show", 1, "interval = 60\n", true, 2, paused},
        {"single restart while paused, the tool slow to show", 4, "interval = 60\n", true, 2,
         paused},
        {"restart all with keep-alive off", 1, "active = False\n", false, 0, off},
        {"single restart with keep-alive off, the tool slow to show", 5, "active = False\n",
         false, 2, off},
        {"restart all with keep-alive on", 1, "interval = 60\n", false, 0, ""},
        {"single restart with keep-alive on, the tool slow to show", 6, "interval = 60\n", false,
         2, ""},
    };
    const std::string all_running = "\nGW Launcher: running\nGWToolbox: running\n"
                                    "OpenTexMod: running\nuMod: running";
    constexpr int kRestartAt = 10;
    constexpr int kReading = 3;
    constexpr int kQuitAt = 40;
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.behaviour);
        FakePlatform platform;
        SharedRecords records;
        PlayerActions actions(records, platform);
        InstallTools(platform);
        StartWith(records.settings, Config(Paths(), c.keepalive));
        TrayModel tray(actions, platform, kQuitAt - 1);
        // Second 5 lies after the first pass, so the tools first start without delay and with
        // keep-alive as configured. The pause and the delay then affect the restart alone.
        platform.At(5, [&] {
            if (c.pause) {
                RunCommand(kPauseId, nullptr, platform, actions);
            }
            platform.SetStartedProgramsAppearAfter(c.appear_after);
        });
        platform.At(kRestartAt, [&] { tray.Pick(c.id, kReading); });
        platform.At(kQuitAt, [&] { records.state.RequestExit(); });

        EXPECT_EQ(Main(records, platform).Check(), supervision::CheckEnd::Quit);
        // The whole text is compared, so a keep-alive restart count added to a tool's line would
        // fail the case.
        const std::string expected = "Tarrowind v2022.08.23" + c.title + all_running;
        // Restart all starts the tools one after another, each once the one before shows.
        const int last_start = kRestartAt + (c.id == 1 ? 3 * c.appear_after : 0);
        // Leaves one second after the box closes or the last tool starts, whichever is later.
        // Restart all with a delay of 2 gives last_start 10 + 3 * 2 = 16 and a first check at 17;
        // a single restart is checked from max(13, 10) + 1 = 14.
        for (int second = std::max(kRestartAt + kReading, last_start) + 1; second < kQuitAt;
             ++second) {
            EXPECT_EQ(tray.ShownAt(second), expected) << "at second " << second;
        }
    }
}


// A reload while keep-alive is paused starts nothing, yet the window shows at once what runs
// under the new settings: a tool switched off (and found "not running" by the passes that only
// look meanwhile) and switched on again while its program kept running reads "running" again at
// once, whether keep-alive then waits long between passes or is off.
TEST(TrayStatus, AReloadWhilePausedShowsWhatRunsAndStartsNothing) {
    struct PausedCase {
        const char* behaviour;
        std::string keepalive;
        std::string title;
    };
    // Both rows expect the paused title: while the player's pause lasts, it is shown even if the
    // configuration turns keep-alive off.
    const PausedCase cases[] = {
        {"keep-alive on, a long interval", "interval = 600\n", " (keep-alive paused)"},
        {"keep-alive off", "active = False\n", " (keep-alive paused)"},
    };
    const std::string toolbox_off = Paths("C:\\Tools\\TexMod.exe", "''");
    const std::string short_interval = "interval = 2\n";
    constexpr int kOffAt = 6;
    // Keep-alive changes in a reload of its own, while GWToolbox is still off. When the tool is
    // switched on at 18, no regular pass is near: with 600 seconds the next would fall long after
    // the quit at 30.
    constexpr int kKeepAliveAt = 12;
    constexpr int kOnAt = 18;
    constexpr int kReading = 1;
    constexpr int kQuitAt = 30;
    for (const PausedCase& c : cases) {
        SCOPED_TRACE(c.behaviour);
        FakePlatform platform;
        SharedRecords records;
        PlayerActions actions(records, platform);
        InstallTools(platform);
        // Two seconds between passes, so several of them look at the tools while GWToolbox is
        // switched off, before the interval changes at 12.
        StartWith(records.settings, Config(Paths(), short_interval));
        TrayModel tray(actions, platform, kQuitAt - 1);
        auto reload = [&](const std::string& text) {
            fakes::WriteConfigText(text);
            // Goes through the menu entry and not straight to the reload function, so its notice
            // keeps the window closed to updates for kReading seconds.
            tray.Pick(kReloadConfigId, kReading);
        };
        platform.At(3, [&] { RunCommand(kPauseId, nullptr, platform, actions); });
        platform.At(kOffAt, [&] { reload(Config(toolbox_off, short_interval)); });
        platform.At(kKeepAliveAt, [&] { reload(Config(toolbox_off, c.keepalive)); });
        platform.At(kOnAt, [&] { reload(Config(Paths(), c.keepalive)); });
        platform.At(kQuitAt, [&] { records.state.RequestExit(); });

        EXPECT_EQ(Main(records, platform).Check(), supervision::CheckEnd::Quit);
        // Four starts, one for each tool, all from second 0. Switching GWToolbox on again at 18
        // must add none, since its program never ended and keep-alive is paused.
        EXPECT_EQ(platform.Starts().size(), 4u) << "only the first pass starts anything";
        // The text is split around GWToolbox's state, the one word that changes between the two
        // loops below.
        const std::string toolbox_line = "\nGW Launcher: running\nGWToolbox: ";
        const std::string others = "\nOpenTexMod: running\nuMod: running";
        // Covers seconds 14 to 17: after the notice of the second reload has closed and before the
        // tool is switched on again.
        for (int second = kKeepAliveAt + kReading + 1; second < kOnAt; ++second) {
            EXPECT_EQ(tray.ShownAt(second),
                      "Tarrowind v2022.08.23" + c.title + toolbox_line + "off" + others)
                << "at second " << second;
        }
        // Covers seconds 20 to 29. The first check comes two seconds after the reload, which
        // leaves one second of reading and one for the next tick.
        for (int second = kOnAt + kReading + 1; second < kQuitAt; ++second) {
            EXPECT_EQ(tray.ShownAt(second),
                      "Tarrowind v2022.08.23" + c.title + toolbox_line + "running" + others)
                << "at second " << second;
        }
    }
}

}  // namespace
}  // namespace tray
