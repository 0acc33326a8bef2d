// tarrowind.exe under Wine with the game running: with [settings] gwtoolbox_in_each_client on,
// GWToolbox.exe is Toolbox's launcher, run once per client with "/pid N /quiet", not a tool kept
// running. The stand-ins play the game: gw_standin.exe as Gw.exe (a client whose window shows a
// moment after its start, or only when asked), gwtoolbox_standin.exe as GWToolbox.exe with
// GWToolboxdll.dll beside it (it puts the DLL into the client it is given, or fails or hangs as
// its .behaviour file says), and copies of the stand-in tool as the other three tools.
//
// What the program did is read the way a player sees it: the status in the "TarrowindTray"
// window's text, "Recent events…" (tray entry 13) off its notice; and from the outside: the
// launcher's journal lines with their command lines, and whether a client has the DLL loaded
// (its Toolhelp module list). Something that must not happen is watched for over a span that
// covers at least two of the program's checks.

#include <windows.h>

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <list>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "recent_events_reader.h"
#include "supervision_fixture.h"
#include "tool/gw_standin_messages.h"
#include "tray_driver.h"

namespace e2e_supervision {
namespace {

using e2e_events::Count;
using e2e_events::EventList;
using e2e_events::ParseList;

constexpr int kRestartAll = 1;
constexpr int kRestartGwToolbox = 4;
constexpr int kQuit = 8;
constexpr int kReloadConfig = 12;
constexpr int kRecentEvents = 13;

// The program's rules that the tests lean on: a launcher still running after this long has
// failed for its client, and a client waits for the player after this many failures in a row.
constexpr auto kLauncherPatience = 30s;
constexpr std::size_t kFailuresInARow = 3;

constexpr const Tool& kToolbox = kTools[1];
constexpr const Tool& kTexMod = kTools[2];
constexpr const Tool& kUMod = kTools[3];

// A span that holds at least two checks of a program whose interval is `interval` seconds.
std::chrono::milliseconds TwoChecks(int interval) {
    return std::chrono::seconds(2 * interval + 1);
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1) {
        parts.push_back(text.substr(start, at - start));
    }
    parts.push_back(text.substr(start));
    return parts;
}

ULONGLONG Now() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (ULONGLONG{now.dwHighDateTime} << 32) | now.dwLowDateTime;
}

constexpr ULONGLONG kTicksPerMs = 10000;

// Whether the process has GWToolboxdll.dll loaded, from its Toolhelp module list; nothing when
// the list cannot be read (a process still starting may refuse it for a moment).
std::optional<bool> HasToolbox(DWORD pid) {
    HANDLE snapshot = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 20 && snapshot == INVALID_HANDLE_VALUE; ++attempt) {
        snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32, pid);
        if (snapshot == INVALID_HANDLE_VALUE && GetLastError() != ERROR_BAD_LENGTH &&
            GetLastError() != ERROR_PARTIAL_COPY) {
            return std::nullopt;
        }
    }
    if (snapshot == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    MODULEENTRY32W entry{};
    entry.dwSize = sizeof entry;
    bool found = false;
    for (BOOL more = Module32FirstW(snapshot, &entry); more && !found;
         more = Module32NextW(snapshot, &entry)) {
        found = lstrcmpiW(entry.szModule, gw_standin::kToolboxDllName) == 0;
    }
    CloseHandle(snapshot);
    return found;
}

bool ToolboxIn(DWORD pid) {
    return HasToolbox(pid) == true;
}

// Every process of the prefix whose image name is Gw.exe in any case.
std::vector<DWORD> AllClients() {
    std::vector<DWORD> clients;
    for (const auto& [image, pids] : e2e::ProcessesByImage()) {
        if (lstrcmpiW(Widen(image).c_str(), L"Gw.exe") == 0) {
            clients.insert(clients.end(), pids.begin(), pids.end());
        }
    }
    return clients;
}


std::size_t CountBeginning(const EventList& list, const std::string& head) {
    return static_cast<std::size_t>(
        std::count_if(list.events.begin(), list.events.end(),
                      [&](const std::string& event) { return event.rfind(head, 0) == 0; }));
}

// Where `event` stands in the list; the list's size when it is not there.
std::size_t PlaceOf(const EventList& list, const std::string& event) {
    return static_cast<std::size_t>(std::find(list.events.begin(), list.events.end(), event) -
                                    list.events.begin());
}

std::string PutEvent(DWORD pid) {
    return "GWToolbox put into Guild Wars (pid " + std::to_string(pid) + ").";
}
std::string NotPutEvent(DWORD pid, const std::string& why) {
    return "GWToolbox could not be put into Guild Wars (pid " + std::to_string(pid) + "): " + why +
           ".";
}
const std::string kLauncherFailed = "its launcher ended, exit code 1";
const std::string kLauncherHangs = "its launcher still runs after 30 s and is left alone";
std::string StartedEvent(DWORD pid) {
    return "Guild Wars started (pid " + std::to_string(pid) + ").";
}
std::string FoundEvent(DWORD pid) {
    return "Guild Wars found running (pid " + std::to_string(pid) + ").";
}
std::string TexturesLostEvent(const std::string& tool) {
    return tool +
           " ended while Guild Wars runs: the running clients have lost its textures until "
           "Guild Wars is restarted.";
}
std::string TexturesNotInClientsEvent(const std::string& tool) {
    return tool +
           " started while Guild Wars runs: the running clients get no textures from it until "
           "Guild Wars is restarted.";
}

// One start of the launcher, from its journal line.
struct LauncherStart {
    DWORD pid = 0;
    std::string command_line;
    ULONGLONG created = 0;
};

// What the program shows for itself: the status and the notices. OK hides a notice at once and
// Wine destroys it a moment later: a box that is still there but hidden has been answered.
std::vector<HWND> ShownNotices(DWORD pid) {
    std::vector<HWND> shown = e2e::NoticeBoxes(pid);
    std::erase_if(shown, [](HWND box) { return !IsWindowVisible(box); });
    return shown;
}

class Game : public Supervision {
  protected:
    void SetUp() override {
        Supervision::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // GWToolbox is the launcher stand-in, its DLL beside it under its real name.
        const std::wstring toolbox = home_.File(kToolbox.folder);
        launcher_ = toolbox + L"\\" + Widen(kToolbox.image);
        ASSERT_TRUE(
            CopyFileW(e2e::KitFile(L"gwtoolbox_standin.exe").c_str(), launcher_.c_str(), FALSE));
        e2e::CopyProgram(e2e::KitFile(L"GWToolboxdll.dll"), toolbox, L"GWToolboxdll.dll");
        behaviour_ = toolbox + L"\\GWToolbox.behaviour";
        loads_ = toolbox + L"\\GWToolboxdll.loads";

        ASSERT_TRUE(CreateDirectoryW(game_.c_str(), nullptr));
        client_exe_ = e2e::CopyProgram(e2e::KitFile(L"gw_standin.exe"), game_, L"Gw.exe");
        ASSERT_TRUE(AllClients().empty()) << "a client of another test still runs\n"
                                          << e2e::PrefixState();
    }

    void TearDown() override {
        // The program first, so that it starts nothing more; then the tools and every launcher
        // (all named GWToolbox.exe), then the clients.
        Supervision::TearDown();
        clients_.clear();
        for (DWORD pid : AllClients()) {
            e2e::EndProcess(e2e::IdentityOf(pid));
        }
    }

    // Starts the program with the four tools, keep-alive on every `interval` seconds and the
    // switch as given (nothing: no line for it), and waits for its tray window.
    void StartWith(int interval, const std::optional<std::string>& in_each_client = "True",
                   bool close_all = false) {
        std::string settings = "[keepalive]\r\ninterval = " + std::to_string(interval) +
                               "\r\nactive = True\r\n[settings]\r\n"
                               "close_all_executables_on_exit = " +
                               (close_all ? "True" : "False") +
                               "\r\numod_cant_start_gwlauncher_workaround = False\r\n";
        if (in_each_client) {
            settings += "gwtoolbox_in_each_client = " + *in_each_client + "\r\n";
        }
        WriteConfig(AllPaths() + settings);
        StartProgram();
        ASSERT_FALSE(HasFatalFailure());
        const std::optional<HWND> tray = e2e_tray::WaitForTrayWindow(program_->pid());
        ASSERT_TRUE(tray.has_value()) << "no TarrowindTray window\n" << e2e::PrefixState();
        tray_ = *tray;
    }

    // Starts the program and waits for its first pass to have started the three other tools.
    void StartAndWaitForTools(int interval) {
        StartWith(interval);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(WaitForJournalLines(3));
    }

    // Starts a client from the game folder, its window shown `window_delay` ms after its start
    // (-1: only when asked; nothing: the stand-in's own delay), and waits until its window has
    // been made, which is after the client has read the delay.
    const e2e::Child& StartClient(const std::optional<int>& window_delay = std::nullopt) {
        const std::wstring delay_file = game_ + L"\\Gw.windowdelay";
        DeleteFileW(delay_file.c_str());
        if (window_delay) {
            e2e::WriteBytes(delay_file, std::to_string(*window_delay));
        }
        const e2e::Child& client = clients_.emplace_back(e2e::Child::Start(client_exe_));
        EXPECT_TRUE(client.started()) << client.start_error();
        EXPECT_NE(WaitForWindow(client, false), nullptr) << e2e::PrefixState();
        return client;
    }

    // A client whose window shows: ready for Toolbox.
    const e2e::Child& ReadyClient() {
        const e2e::Child& client = StartClient();
        EXPECT_NE(WaitForWindow(client, true), nullptr) << e2e::PrefixState();
        return client;
    }

    static HWND WaitForWindow(const e2e::Child& client, bool visible) {
        HWND window = nullptr;
        WaitFor([&] {
            window = e2e::TopLevelWindowOf(client.pid(), gw_standin::kWindowClass, visible,
                                           std::wstring_view(gw_standin::kWindowTitle));
            return window != nullptr || !client.Running();
        });
        return window;
    }

    // Waits until the client has Toolbox; fails the test with what was seen when it does not.
    bool WaitForToolboxIn(const e2e::Child& client,
                          std::chrono::milliseconds patience = e2e::kPatience) {
        if (WaitFor([&] { return ToolboxIn(client.pid()); }, patience)) {
            return true;
        }
        ADD_FAILURE() << "Toolbox is not in client " << client.pid() << "\n" << Seen();
        return false;
    }

    // Every start of the launcher in the journal, in the journal's order.
    std::vector<LauncherStart> LauncherStarts() const {
        std::vector<LauncherStart> starts;
        std::istringstream in(e2e::ReadBytes(journal_).value_or(""));
        for (std::string row; std::getline(in, row);) {
            if (!row.empty() && row.back() == '\r') {
                row.pop_back();
            }
            const std::vector<std::string> fields = Split(row, '\t');
            if (fields.size() == 6 && fields[0] == kToolbox.image) {
                starts.push_back(
                    {static_cast<DWORD>(std::stoul(fields[1])), fields[3], std::stoull(fields[5])});
            }
        }
        return starts;
    }

    // The command line of a launch into client `pid`, and of the launcher run as a tool.
    std::string LaunchInto(DWORD pid) const {
        return AsTool() + " /pid " + std::to_string(pid) + " /quiet";
    }
    std::string AsTool() const { return "\"" + Narrow(launcher_) + "\""; }

    std::vector<LauncherStart> LaunchesInto(DWORD pid) const {
        std::vector<LauncherStart> launches = LauncherStarts();
        std::erase_if(launches, [&](const LauncherStart& start) {
            return start.command_line != LaunchInto(pid);
        });
        return launches;
    }

    std::string DescribeLaunches() const {
        std::string text = "the launcher's starts:";
        for (const LauncherStart& start : LauncherStarts()) {
            text += "\n  pid " + std::to_string(start.pid) + ": " + start.command_line;
        }
        return text;
    }

    // The DLL's "loaded"/"unloaded" lines for client `pid`, in order.
    std::vector<std::string> LoadsOf(DWORD pid) const {
        std::vector<std::string> loads;
        std::istringstream in(e2e::ReadBytes(loads_).value_or(""));
        for (std::string row; std::getline(in, row);) {
            const std::vector<std::string> fields = Split(row, '\t');
            if (fields.size() == 3 && fields[1] == std::to_string(pid)) {
                loads.push_back(fields[0]);
            }
        }
        return loads;
    }

    std::string Status() const { return e2e::WindowText(tray_); }

    // The status line that begins with `head` ("GWToolbox:", "Guild Wars:"); "(none)" when there
    // is none.
    std::string StatusLine(std::string_view head) const {
        for (const std::string& line : Split(Status(), '\n')) {
            if (line.rfind(head, 0) == 0) {
                return line;
            }
        }
        return "(none)";
    }

    // Waits until the status line of `head` reads `expected` (nothing: there is no such line).
    ::testing::AssertionResult StatusLineBecomes(std::string_view head,
                                                 const std::optional<std::string>& expected) {
        const std::string wanted = expected.value_or("(none)");
        if (WaitFor([&] { return StatusLine(head) == wanted; })) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "the status line\n  " << wanted << "\ndid not show; the status reads\n"
               << Status();
    }

    // What a failure message shows: the status, the launcher's starts, the prefix.
    std::string Seen() const {
        return "the status reads\n" + Status() + "\n" + DescribeLaunches() + "\n" +
               e2e::PrefixState();
    }

    // The text of the next notice that shows, answered with OK; nothing when none showed.
    std::optional<std::string> AnswerNextNotice() const {
        std::vector<HWND> boxes;
        if (!WaitFor([&] { return !(boxes = ShownNotices(program_->pid())).empty(); })) {
            ADD_FAILURE() << "no notice showed\n" << e2e::PrefixState();
            return std::nullopt;
        }
        const HWND box = boxes.front();
        std::string text = e2e::NoticeText(box);
        e2e::PressOk(box);
        WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); }, 5s);
        return text;
    }

    // Opens the recent events through their entry and reads them off the notice, which it
    // closes with OK; nothing when no notice showed.
    std::optional<EventList> ReadList() const {
        e2e_tray::PostCommand(tray_, kRecentEvents);
        const std::optional<std::string> text = AnswerNextNotice();
        if (!text) {
            return std::nullopt;
        }
        return ParseList(*text);
    }

    // Reads the recent events again and again until `done` holds for them; the list read last.
    template <typename Done>
    EventList EventsOnce(Done done, std::chrono::milliseconds patience = e2e::kPatience) const {
        return e2e_events::EventsOnce([this] { return ReadList(); }, done, patience);
    }

    // The recent events once they hold `event`.
    EventList EventsWith(const std::string& event,
                         std::chrono::milliseconds patience = e2e::kPatience) const {
        return EventsOnce([&](const EventList& list) { return Count(list, event) > 0; }, patience);
    }

    // Quit ends the program the ordinary way, with exit code 0.
    void QuitAndWait() {
        e2e_tray::PostCommand(tray_, kQuit);
        const std::optional<DWORD> exit_code = program_->WaitForExit();
        ASSERT_TRUE(exit_code.has_value()) << "the program did not end on Quit\n"
                                           << e2e::PrefixState();
        EXPECT_EQ(*exit_code, 0u)
            << "its error log: "
            << e2e::ReadBytes(home_.File(L"tarrowind_errors.log")).value_or("(none)");
    }

    std::wstring game_ = home_.File(L"Guild Wars");
    std::wstring client_exe_;
    std::wstring launcher_;
    std::wstring behaviour_;
    std::wstring loads_;
    HWND tray_ = nullptr;
    // Ended by force when the test ends, whatever happened.
    std::list<e2e::Child> clients_;
};

// ---- Clients that get Toolbox ------------------------------------------------------------------

TEST_F(Game, TwoClientsRunningBeforeTheStartEachGetToolboxOnce) {
    const e2e::Child& a = ReadyClient();
    const e2e::Child& b = ReadyClient();
    StartWith(3);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(WaitForToolboxIn(a));
    ASSERT_TRUE(WaitForToolboxIn(b));
    EXPECT_TRUE(StatusLineBecomes("GWToolbox:", "GWToolbox: in 2 of 2 clients"));
    const std::string one_order =
        "Guild Wars: pid " + std::to_string(a.pid()) + ", " + std::to_string(b.pid());
    const std::string other_order =
        "Guild Wars: pid " + std::to_string(b.pid()) + ", " + std::to_string(a.pid());
    EXPECT_TRUE(WaitFor([&] {
        const std::string line = StatusLine("Guild Wars:");
        return line == one_order || line == other_order;
    })) << Status();

    // The checks after it find Toolbox there and launch nothing more.
    std::this_thread::sleep_for(TwoChecks(3));
    EXPECT_EQ(LaunchesInto(a.pid()).size(), 1u) << DescribeLaunches();
    EXPECT_EQ(LaunchesInto(b.pid()).size(), 1u) << DescribeLaunches();
    EXPECT_EQ(LauncherStarts().size(), 2u) << DescribeLaunches();
    EXPECT_EQ(LoadsOf(a.pid()), std::vector<std::string>{"loaded"});
    EXPECT_EQ(LoadsOf(b.pid()), std::vector<std::string>{"loaded"});
    EXPECT_TRUE(ToolboxIn(a.pid()));
    EXPECT_TRUE(ToolboxIn(b.pid()));

    const EventList list = EventsOnce([&](const EventList& l) {
        return Count(l, PutEvent(a.pid())) > 0 && Count(l, PutEvent(b.pid())) > 0;
    });
    for (const e2e::Child* client : {&a, &b}) {
        SCOPED_TRACE(client->pid());
        EXPECT_EQ(Count(list, FoundEvent(client->pid())), 1u) << list;
        EXPECT_EQ(Count(list, StartedEvent(client->pid())), 0u) << list;
        EXPECT_EQ(Count(list, PutEvent(client->pid())), 1u) << list;
        EXPECT_LT(PlaceOf(list, FoundEvent(client->pid())), PlaceOf(list, PutEvent(client->pid())))
            << list;
    }
    // The clients ran before uMod and OpenTexMod started: they get no textures from them.
    EXPECT_EQ(Count(list, TexturesNotInClientsEvent("uMod")), 1u) << list;
    EXPECT_EQ(Count(list, TexturesNotInClientsEvent("OpenTexMod")), 1u) << list;
    // The launcher is no tool here: never started as one, its ends never listed.
    EXPECT_EQ(CountBeginning(list, "GWToolbox started"), 0u) << list;
    EXPECT_EQ(CountBeginning(list, "GWToolbox ended"), 0u) << list;
    EXPECT_EQ(CountBeginning(list, "GWToolbox could not"), 0u) << list;

    QuitAndWait();
}

// The interval is far longer than the test: only the watch of the clients can be why it is put in.
TEST_F(Game, AClientStartedLaterGetsToolboxOnceItsWindowShowsAndItsEndIsListed) {
    StartAndWaitForTools(600);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(StatusLineBecomes("GWToolbox:", "GWToolbox: waiting for Guild Wars"));
    EXPECT_EQ(StatusLine("Guild Wars:"), "(none)") << Status();

    const e2e::Child& client = StartClient();
    ASSERT_TRUE(WaitForToolboxIn(client));
    EXPECT_EQ(LaunchesInto(client.pid()).size(), 1u) << DescribeLaunches();
    EXPECT_EQ(LauncherStarts().size(), 1u) << DescribeLaunches();
    EXPECT_TRUE(StatusLineBecomes("GWToolbox:", "GWToolbox: in 1 of 1 client"));
    EXPECT_TRUE(
        StatusLineBecomes("Guild Wars:", "Guild Wars: pid " + std::to_string(client.pid())));

    const EventList started = EventsWith(PutEvent(client.pid()));
    EXPECT_EQ(Count(started, StartedEvent(client.pid())), 1u) << started;
    EXPECT_LT(PlaceOf(started, StartedEvent(client.pid())),
              PlaceOf(started, PutEvent(client.pid())))
        << started;
    EXPECT_EQ(Count(started, PutEvent(client.pid())), 1u) << started;
    // uMod and OpenTexMod ran before this client started: it has their textures.
    EXPECT_EQ(CountBeginning(started, "uMod started while"), 0u) << started;
    EXPECT_EQ(CountBeginning(started, "OpenTexMod started while"), 0u) << started;

    // The client ends with a code of its own.
    {
        const HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, client.pid());
        ASSERT_NE(process, nullptr);
        EXPECT_TRUE(TerminateProcess(process, 7));
        CloseHandle(process);
    }
    ASSERT_EQ(client.WaitForExit(), std::optional<DWORD>(7));
    EXPECT_TRUE(StatusLineBecomes("GWToolbox:", "GWToolbox: waiting for Guild Wars"));
    EXPECT_TRUE(StatusLineBecomes("Guild Wars:", std::nullopt));
    const std::string head = "Guild Wars (pid " + std::to_string(client.pid()) + ") ended after ";
    const std::string tail = ": exit code 7.";
    const auto ended = [&](const std::string& event) {
        return event.size() > head.size() + tail.size() && event.rfind(head, 0) == 0 &&
               event.compare(event.size() - tail.size(), tail.size(), tail) == 0;
    };
    const EventList list = EventsOnce(
        [&](const EventList& l) { return std::any_of(l.events.begin(), l.events.end(), ended); });
    EXPECT_EQ(std::count_if(list.events.begin(), list.events.end(), ended), 1) << list;
    EXPECT_FALSE(list.events.empty() || !ended(list.events.back())) << list;

    QuitAndWait();
}

TEST_F(Game, AClientWithoutItsWindowGetsNothingUntilItShows) {
    StartAndWaitForTools(3);
    ASSERT_FALSE(HasFatalFailure());
    const e2e::Child& client = StartClient(-1);
    const std::string pid = std::to_string(client.pid());
    EXPECT_TRUE(StatusLineBecomes("Guild Wars:", "Guild Wars: pid " + pid + " (starting)"));
    EXPECT_TRUE(StatusLineBecomes("GWToolbox:", "GWToolbox: in 0 of 1 client"));

    std::this_thread::sleep_for(TwoChecks(3));
    EXPECT_TRUE(LauncherStarts().empty()) << DescribeLaunches();
    EXPECT_FALSE(ToolboxIn(client.pid()));
    EXPECT_EQ(StatusLine("Guild Wars:"), "Guild Wars: pid " + pid + " (starting)") << Status();

    const HWND window = WaitForWindow(client, false);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(PostMessageW(window, gw_standin::kShowWindowNow, 0, 0));
    ASSERT_TRUE(WaitForToolboxIn(client));
    EXPECT_EQ(LaunchesInto(client.pid()).size(), 1u) << DescribeLaunches();
    EXPECT_EQ(LauncherStarts().size(), 1u) << DescribeLaunches();
    EXPECT_TRUE(StatusLineBecomes("GWToolbox:", "GWToolbox: in 1 of 1 client"));
    EXPECT_TRUE(StatusLineBecomes("Guild Wars:", "Guild Wars: pid " + pid));

    QuitAndWait();
}

// As when the player closes Toolbox inside the game.
TEST_F(Game, ToolboxUnloadedInAClientIsPutBackAtTheNextCheck) {
    constexpr int kInterval = 4;
    const e2e::Child& client = ReadyClient();
    StartWith(kInterval);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(WaitForToolboxIn(client));
    ASSERT_EQ(LaunchesInto(client.pid()).size(), 1u) << DescribeLaunches();

    DWORD_PTR frees = 0;
    ASSERT_NE(SendMessageTimeoutW(WaitForWindow(client, true), gw_standin::kUnloadToolbox, 0, 0,
                                  SMTO_ABORTIFHUNG | SMTO_BLOCK, 10000, &frees),
              0);
    EXPECT_EQ(frees, 1u);
    EXPECT_FALSE(ToolboxIn(client.pid()));

    ASSERT_TRUE(WaitForToolboxIn(client));
    EXPECT_EQ(LaunchesInto(client.pid()).size(), 2u) << DescribeLaunches();
    EXPECT_EQ(LauncherStarts().size(), 2u) << DescribeLaunches();
    EXPECT_EQ(LoadsOf(client.pid()), (std::vector<std::string>{"loaded", "unloaded", "loaded"}));
    EXPECT_TRUE(StatusLineBecomes("GWToolbox:", "GWToolbox: in 1 of 1 client"));
    const EventList list =
        EventsOnce([&](const EventList& l) { return Count(l, PutEvent(client.pid())) >= 2; });
    EXPECT_EQ(Count(list, PutEvent(client.pid())), 2u) << list;

    QuitAndWait();
}

// ---- Launchers that do not do their job --------------------------------------------------------

// The player's entries that set a client free that waits after three failures, each with the
// first line of its notice.
struct ReleaseCase {
    const char* name;
    int entry;
    const char* notice;
};

void PrintTo(const ReleaseCase& c, std::ostream* out) {
    *out << c.name;
}

class FailingLauncher : public Game, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(FailingLauncher, IsToldTriedOncePerIntervalStopsAfterThreeAndTheEntryTriesAgain) {
    const ReleaseCase& c = GetParam();
    constexpr int kInterval = 4;
    e2e::WriteBytes(behaviour_, "fail");
    StartAndWaitForTools(kInterval);
    ASSERT_FALSE(HasFatalFailure());
    const e2e::Child& client = ReadyClient();

    ASSERT_TRUE(WaitFor([&] { return LauncherStarts().size() >= kFailuresInARow; })) << Seen();
    // After the third failure in a row the client waits for the player.
    std::this_thread::sleep_for(TwoChecks(kInterval) + std::chrono::seconds(kInterval));
    const std::vector<LauncherStart> starts = LauncherStarts();
    ASSERT_EQ(starts.size(), kFailuresInARow) << DescribeLaunches();
    std::vector<ULONGLONG> created;
    for (const LauncherStart& start : starts) {
        EXPECT_EQ(start.command_line, LaunchInto(client.pid()));
        created.push_back(start.created);
    }
    // Once per interval at most: the launch after a failure waits for a check an interval on.
    // (A second of slack for the clocks: the program measures on its own, the journal has the
    // processes' creation times.)
    std::sort(created.begin(), created.end());
    for (std::size_t i = 1; i < created.size(); ++i) {
        EXPECT_GE(created[i] - created[i - 1], (kInterval - 1) * 1000 * kTicksPerMs)
            << "launches " << i << " and " << i + 1 << " came "
            << (created[i] - created[i - 1]) / kTicksPerMs << " ms apart";
    }
    EXPECT_FALSE(ToolboxIn(client.pid()));
    // The client that waits for the player is named where the player looks.
    EXPECT_TRUE(StatusLineBecomes("GWToolbox:", "GWToolbox: in 0 of 1 client; failed for pid " +
                                                    std::to_string(client.pid())));

    const std::string failed = NotPutEvent(client.pid(), kLauncherFailed);
    const EventList list =
        EventsOnce([&](const EventList& l) { return Count(l, failed) >= kFailuresInARow; });
    EXPECT_EQ(Count(list, failed), kFailuresInARow) << list;
    EXPECT_EQ(Count(list, PutEvent(client.pid())), 0u) << list;
    EXPECT_EQ(CountBeginning(list, "GWToolbox ended"), 0u) << list;

    // The player has mended the launcher and asks again.
    ASSERT_TRUE(DeleteFileW(behaviour_.c_str()));
    e2e_tray::PostCommand(tray_, c.entry);
    const std::string notice = AnswerNextNotice().value_or("(none)");
    EXPECT_EQ(notice.substr(0, notice.find('\n')), c.notice) << notice;
    ASSERT_TRUE(WaitForToolboxIn(client));
    EXPECT_EQ(LaunchesInto(client.pid()).size(), kFailuresInARow + 1) << DescribeLaunches();
    EXPECT_EQ(LauncherStarts().size(), kFailuresInARow + 1) << DescribeLaunches();
    EXPECT_TRUE(StatusLineBecomes("GWToolbox:", "GWToolbox: in 1 of 1 client"));
    const EventList after = EventsWith(PutEvent(client.pid()));
    EXPECT_EQ(Count(after, PutEvent(client.pid())), 1u) << after;
    EXPECT_EQ(Count(after, failed), kFailuresInARow) << after;

    QuitAndWait();
}

INSTANTIATE_TEST_SUITE_P(
    Entries, FailingLauncher,
    ::testing::Values(
        ReleaseCase{"restart_gw_toolbox", kRestartGwToolbox, "INFO: Restarted GW Toolbox."},
        ReleaseCase{"restart_all", kRestartAll, "INFO: Restarted all executables."},
        ReleaseCase{"reload", kReloadConfig, "INFO: Settings reloaded from 'config.ini'."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Game, AHungLauncherIsLeftAloneAndNoSecondOneGoesToItsClient) {
    constexpr int kInterval = 4;
    e2e::WriteBytes(behaviour_, "hang");
    StartAndWaitForTools(kInterval);
    ASSERT_FALSE(HasFatalFailure());
    const e2e::Child& client = ReadyClient();

    ASSERT_TRUE(WaitFor([&] { return !LauncherStarts().empty(); })) << Seen();
    const LauncherStart launch = LauncherStarts().front();
    EXPECT_EQ(launch.command_line, LaunchInto(client.pid()));
    const e2e::ProcessIdentity hung{launch.pid, launch.created};
    ASSERT_TRUE(e2e::StillRuns(hung));

    // The program gives it its patience before it counts as a failure.
    const ULONGLONG patience_ends =
        launch.created + static_cast<ULONGLONG>(kLauncherPatience.count()) * 1000 * kTicksPerMs;
    if (const ULONGLONG now = Now(); now < patience_ends) {
        std::this_thread::sleep_for(std::chrono::milliseconds((patience_ends - now) / kTicksPerMs));
    }
    const std::string hangs = NotPutEvent(client.pid(), kLauncherHangs);
    EventsWith(hangs);
    // Checks go on, and none of them sends a second launch to that client while the first runs.
    std::this_thread::sleep_for(TwoChecks(kInterval));
    EXPECT_EQ(LauncherStarts().size(), 1u) << DescribeLaunches();
    EXPECT_TRUE(e2e::StillRuns(hung)) << "the program ended the launcher it was to leave alone";
    EXPECT_FALSE(ToolboxIn(client.pid()));
    EXPECT_TRUE(StatusLineBecomes("GWToolbox:",
                                  "GWToolbox: in 0 of 1 client; launcher still open for pid " +
                                      std::to_string(client.pid())));
    const EventList list = EventsWith(hangs);
    EXPECT_EQ(Count(list, hangs), 1u) << list;
    EXPECT_EQ(CountBeginning(list, "GWToolbox could not"), 1u) << list;
    EXPECT_EQ(CountBeginning(list, "GWToolbox started"), 0u) << list;
    EXPECT_EQ(CountBeginning(list, "GWToolbox ended"), 0u) << list;

    // The player ends the hung launcher: it was one failure, so the next check tries again.
    ASSERT_TRUE(DeleteFileW(behaviour_.c_str()));
    e2e::EndProcess(hung);
    ASSERT_FALSE(e2e::StillRuns(hung));
    ASSERT_TRUE(WaitForToolboxIn(client));
    EXPECT_EQ(LaunchesInto(client.pid()).size(), 2u) << DescribeLaunches();
    const EventList after = EventsWith(PutEvent(client.pid()));
    EXPECT_EQ(CountBeginning(after, "GWToolbox ended"), 0u) << after;

    QuitAndWait();
}

// ---- The switch off ----------------------------------------------------------------------------

struct SwitchCase {
    const char* name;
    std::optional<std::string> value;  // nothing: no line for it
};

void PrintTo(const SwitchCase& c, std::ostream* out) {
    *out << c.name;
}

class SwitchOff : public Game, public ::testing::WithParamInterface<SwitchCase> {};

// GWToolbox is then a tool like the others: started as it is and kept running. The launcher,
// started without a client, asks for one in a box and waits there, so it keeps running.
TEST_P(SwitchOff, TheLauncherRunsAsAToolAndNoClientGetsALaunch) {
    constexpr int kInterval = 3;
    StartWith(kInterval, GetParam().value);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(WaitForJournalLines(4));
    EXPECT_TRUE(StatusLineBecomes("GWToolbox:", "GWToolbox: running"));

    const e2e::Child& client = ReadyClient();
    std::this_thread::sleep_for(TwoChecks(kInterval));
    const std::vector<LauncherStart> starts = LauncherStarts();
    ASSERT_EQ(starts.size(), 1u) << DescribeLaunches();
    EXPECT_EQ(starts[0].command_line, AsTool());
    EXPECT_TRUE(e2e::StillRuns({starts[0].pid, starts[0].created}));
    EXPECT_FALSE(ToolboxIn(client.pid()));
    EXPECT_EQ(StatusLine("GWToolbox:"), "GWToolbox: running") << Status();

    const EventList list = EventsWith("GWToolbox started.");
    EXPECT_EQ(Count(list, "GWToolbox started."), 1u) << list;
    EXPECT_EQ(CountBeginning(list, "GWToolbox put into"), 0u) << list;
    EXPECT_EQ(CountBeginning(list, "GWToolbox could not"), 0u) << list;

    QuitAndWait();
}

INSTANTIATE_TEST_SUITE_P(Settings, SwitchOff,
                         ::testing::Values(SwitchCase{"false", "False"},
                                           SwitchCase{"missing", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The tools beside the clients --------------------------------------------------------------

// uMod and OpenTexMod reach a client only when they ran before it started: one that ends while
// a client runs is told once, and its start again by keep-alive is no second piece of news.
TEST_F(Game, ATextureToolThatEndsWhileAClientRunsIsToldOnceAndComesBack) {
    constexpr int kInterval = 3;
    StartAndWaitForTools(kInterval);
    ASSERT_FALSE(HasFatalFailure());
    const e2e::Child& client = ReadyClient();
    ASSERT_TRUE(WaitForToolboxIn(client));

    struct Case {
        const Tool& tool;
        const char* name;
    };
    const Case cases[] = {{kUMod, "uMod"}, {kTexMod, "OpenTexMod"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto starts = [&] {
            const std::vector<std::string> images = JournalImages();
            return std::count(images.begin(), images.end(), std::string(c.tool.image));
        };
        ASSERT_EQ(starts(), 1);
        const e2e::ProcessIdentity tool = e2e::IdentityOf(JournalPid(c.tool.image));
        ASSERT_TRUE(e2e::StillRuns(tool));
        e2e::EndProcess(tool);
        ASSERT_FALSE(e2e::StillRuns(tool));
        ASSERT_TRUE(WaitFor([&] { return starts() == 2; })) << c.name << " is not back\n" << Seen();
        EXPECT_TRUE(e2e::StillRuns(e2e::IdentityOf(JournalPid(c.tool.image))));
    }

    std::this_thread::sleep_for(TwoChecks(kInterval));
    const EventList list = EventsOnce([&](const EventList& l) {
        return Count(l, TexturesLostEvent("uMod")) > 0 &&
               Count(l, TexturesLostEvent("OpenTexMod")) > 0;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Count(list, TexturesLostEvent(c.name)), 1u) << list;
        EXPECT_EQ(Count(list, TexturesNotInClientsEvent(c.name)), 0u) << list;
    }
    EXPECT_TRUE(ToolboxIn(client.pid()));

    QuitAndWait();
}

TEST_F(Game, QuitWithCloseAllEndsTheToolsButNeverAClient) {
    const e2e::Child& a = ReadyClient();
    const e2e::Child& b = ReadyClient();
    StartWith(3, "True", true);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(WaitForToolboxIn(a));
    ASSERT_TRUE(WaitForToolboxIn(b));
    ASSERT_TRUE(WaitForJournalLines(5));
    std::vector<e2e::ProcessIdentity> tools;
    for (const Tool& tool : {kTools[0], kTexMod, kUMod}) {
        const e2e::ProcessIdentity process = e2e::IdentityOf(JournalPid(tool.image));
        ASSERT_TRUE(e2e::StillRuns(process)) << tool.image;
        tools.push_back(process);
    }
    const std::size_t launches = LauncherStarts().size();
    EXPECT_EQ(launches, 2u) << DescribeLaunches();

    QuitAndWait();
    for (std::size_t i = 0; i < tools.size(); ++i) {
        EXPECT_TRUE(WaitFor([&] { return !e2e::StillRuns(tools[i]); }))
            << "tool " << i << " was left running";
    }
    for (const e2e::Child* client : {&a, &b}) {
        EXPECT_TRUE(client->Running()) << "Quit ended client " << client->pid();
        EXPECT_TRUE(ToolboxIn(client->pid()));
    }
    EXPECT_EQ(LauncherStarts().size(), launches) << DescribeLaunches();
    EXPECT_TRUE(ProcessIdsOf(kToolbox.image).empty()) << e2e::PrefixState();
}

}  // namespace
}  // namespace e2e_supervision
