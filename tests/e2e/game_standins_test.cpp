// The game's stand-ins under Wine, on their own: the client (gw_standin.exe as Gw.exe) shows its
// window when its delay says and answers what a test asks of it; the launcher
// (gwtoolbox_standin.exe as GWToolbox.exe) puts GWToolboxdll.dll into a client once, refuses
// what is not a client, follows its .behaviour file, and without /pid asks for a client, takes
// the only one or shows its chooser. The end-to-end tests of the program build on these, so a
// stand-in that drifts from what they promise fails here first.

#include <windows.h>

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "tool/gw_standin_messages.h"
#include "tool/gwtoolbox_standin_texts.h"

namespace {

using namespace std::chrono_literals;
using e2e::Narrow;
using e2e::Widen;

// How long a test watches for something that must not happen.
constexpr auto kQuietSpell = 2s;

ULONGLONG Now() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (ULONGLONG{now.dwHighDateTime} << 32) | now.dwLowDateTime;
}

constexpr ULONGLONG kTicksPerMs = 10000;

std::vector<std::string> Split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string::npos;
         start = at + separator.size()) {
        parts.push_back(text.substr(start, at - start));
    }
    parts.push_back(text.substr(start));
    return parts;
}

// The lines of a file, without their CR LF; a last line without one is left out, as one still
// being written.
std::vector<std::string> LinesOf(const std::wstring& path) {
    std::vector<std::string> lines = Split(e2e::ReadBytes(path).value_or(""), "\r\n");
    lines.pop_back();
    return lines;
}

// Whether the process has GWToolboxdll.dll loaded, from its Toolhelp module list; nothing when
// the list cannot be read.
std::optional<bool> HasToolbox(DWORD pid) {
    HANDLE snapshot = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 20 && snapshot == INVALID_HANDLE_VALUE; ++attempt) {
        snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32, pid);
        if (snapshot == INVALID_HANDLE_VALUE && GetLastError() != ERROR_BAD_LENGTH) {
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

// A process this test did not start itself (the launcher that Retry starts), held by a handle
// and ended by force, if it still runs, when the holder goes.
class Adopted {
  public:
    explicit Adopted(DWORD pid)
        : pid_(pid),
          process_(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION,
                               FALSE, pid)) {}
    Adopted(const Adopted&) = delete;
    Adopted& operator=(const Adopted&) = delete;
    ~Adopted() {
        if (process_ == nullptr) {
            return;
        }
        if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
            TerminateProcess(process_, 1);
            WaitForSingleObject(process_, 10000);
        }
        CloseHandle(process_);
    }
    bool opened() const { return process_ != nullptr; }
    DWORD pid() const { return pid_; }
    std::optional<DWORD> WaitForExit() const {
        if (process_ == nullptr ||
            WaitForSingleObject(process_, static_cast<DWORD>(e2e::kPatience.count())) !=
                WAIT_OBJECT_0) {
            return std::nullopt;
        }
        DWORD code = 0;
        GetExitCodeProcess(process_, &code);
        return code;
    }

  private:
    DWORD pid_;
    HANDLE process_;
};

// The first visible box of process `pid` with the launcher's title, waited for.
std::optional<e2e::SeenBox> WaitForLauncherBox(DWORD pid) {
    std::optional<e2e::SeenBox> found;
    e2e::WaitFor([&] {
        for (const e2e::SeenBox& box : e2e::BoxesOf(pid)) {
            if (box.visible && box.title == Narrow(gwtoolbox_standin::kBoxTitle)) {
                found = box;
                return true;
            }
        }
        return false;
    });
    return found;
}

class GameStandins : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(CreateDirectoryW(game_.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(toolbox_.c_str(), nullptr));
        launcher_ =
            e2e::CopyProgram(e2e::KitFile(L"gwtoolbox_standin.exe"), toolbox_, L"GWToolbox.exe");
        e2e::CopyProgram(e2e::KitFile(L"GWToolboxdll.dll"), toolbox_, L"GWToolboxdll.dll");
        ASSERT_TRUE(AllClients().empty()) << "a client of another test still runs\n"
                                          << e2e::PrefixState();
    }

    // Starts the client copied as `image` into `folder` (the game folder when empty), with
    // `window_delay` as its .windowdelay file (none when nothing).
    e2e::Child StartClient(const std::wstring& image = L"Gw.exe",
                           const std::optional<std::string>& window_delay = std::nullopt,
                           const std::wstring& folder = {}) {
        const std::wstring exe = e2e::CopyProgram(e2e::KitFile(L"gw_standin.exe"),
                                                  folder.empty() ? game_ : folder, image);
        const std::wstring delay_file = exe.substr(0, exe.size() - 4) + L".windowdelay";
        DeleteFileW(delay_file.c_str());
        if (window_delay) {
            e2e::WriteBytes(delay_file, *window_delay);
        }
        e2e::Child client = e2e::Child::Start(exe);
        EXPECT_TRUE(client.started()) << client.start_error();
        return client;
    }
    // The client's window once it is there (shown or not, as asked), or null.
    static HWND WaitForWindow(const e2e::Child& client, bool visible) {
        HWND window = nullptr;
        e2e::WaitFor([&] {
            window = e2e::TopLevelWindowOf(client.pid(), gw_standin::kWindowClass, visible,
                                           std::wstring_view(gw_standin::kWindowTitle));
            return window != nullptr || !client.Running();
        });
        return window;
    }
    // A client with its window shown, as one the launcher may be used on; fails the test
    // when it does not get there.
    e2e::Child ReadyClient(const std::wstring& image = L"Gw.exe", const std::wstring& folder = {}) {
        e2e::Child client = StartClient(image, std::nullopt, folder);
        EXPECT_NE(WaitForWindow(client, true), nullptr) << e2e::PrefixState();
        return client;
    }

    static std::optional<LRESULT> Ask(HWND window, UINT message, WPARAM wparam = 0,
                                      LPARAM lparam = 0) {
        DWORD_PTR answer = 0;
        if (SendMessageTimeoutW(window, message, wparam, lparam, SMTO_ABORTIFHUNG | SMTO_BLOCK,
                                10000, &answer) == 0) {
            return std::nullopt;
        }
        return static_cast<LRESULT>(answer);
    }
    static std::optional<LRESULT> AskToLoad(HWND window, const std::wstring& path) {
        COPYDATASTRUCT data{};
        data.dwData = gw_standin::kLoadDll;
        data.cbData = static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t));
        data.lpData = const_cast<wchar_t*>(path.c_str());
        return Ask(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    }
    // The number of FreeLibrary calls the client needed to be rid of Toolbox.
    static std::optional<LRESULT> AskToUnload(const e2e::Child& client) {
        return Ask(e2e::TopLevelWindowOf(client.pid(), gw_standin::kWindowClass),
                   gw_standin::kUnloadToolbox);
    }

    // Runs the launcher with `arguments` and waits for its exit code.
    std::optional<DWORD> RunLauncher(const std::wstring& arguments) const {
        const e2e::Child launcher = e2e::Child::Start(launcher_, arguments);
        EXPECT_TRUE(launcher.started()) << launcher.start_error();
        const std::optional<DWORD> code = launcher.WaitForExit();
        EXPECT_TRUE(code.has_value()) << "the launcher did not end\n" << e2e::PrefixState();
        return code;
    }
    static std::wstring PidArguments(DWORD pid) {
        return L"/pid " + std::to_wstring(pid) + L" /quiet";
    }

    // The DLL's "loaded"/"unloaded" lines for process `pid`, in order.
    std::vector<std::string> LoadEventsOf(DWORD pid) const {
        std::vector<std::string> events;
        for (const std::string& line : LinesOf(toolbox_ + L"\\GWToolboxdll.loads")) {
            const std::vector<std::string> fields = Split(line, "\t");
            EXPECT_EQ(fields.size(), 3u) << line;
            if (fields.size() == 3 && fields[1] == std::to_string(pid)) {
                EXPECT_EQ(std::stoull(fields[2]), e2e::CreationTime(pid)) << line;
                events.push_back(fields[0]);
            }
        }
        return events;
    }

    struct JournalLine {
        std::string image;
        DWORD pid = 0;
        std::string command_line;
    };
    static std::vector<JournalLine> Journal(const std::wstring& folder) {
        std::vector<JournalLine> journal;
        for (const std::string& line : LinesOf(folder + L"\\standin.journal")) {
            const std::vector<std::string> fields = Split(line, "\t");
            EXPECT_EQ(fields.size(), 6u) << line;
            if (fields.size() == 6) {
                journal.push_back(
                    {fields[0], static_cast<DWORD>(std::stoul(fields[1])), fields[3]});
            }
        }
        return journal;
    }
    std::vector<JournalLine> LauncherStarts() const {
        std::vector<JournalLine> starts;
        for (JournalLine& line : Journal(toolbox_)) {
            if (line.image == "GWToolbox.exe") {
                starts.push_back(std::move(line));
            }
        }
        return starts;
    }

    e2e::TempHome home_{L"game"};
    std::wstring game_ = home_.File(L"Guild Wars");
    // A folder name beyond ASCII: the DLL's path reaches the client as UTF-16.
    std::wstring toolbox_ = home_.File(L"GWToolbox \u00e9t\u00e9");
    std::wstring launcher_;
};

// The window shows no sooner than its delay after the process was created; it shows at all.
TEST_F(GameStandins, ClientShowsItsWindowAfterItsDelay) {
    struct Case {
        std::optional<std::string> file;
        ULONGLONG delay_ms;
    };
    const Case cases[] = {
        {std::nullopt, gw_standin::kDefaultWindowDelayMs},
        {"2000\r\n", 2000},
        {"0", 0},
        {"soon", gw_standin::kDefaultWindowDelayMs},  // not a number: as without the file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.value_or("(no file)"));
        const e2e::Child client = StartClient(L"Gw.exe", c.file);
        const ULONGLONG created = e2e::CreationTime(client.pid());
        ASSERT_NE(created, 0u);
        const HWND window = WaitForWindow(client, false);
        ASSERT_NE(window, nullptr) << e2e::PrefixState();
        ASSERT_TRUE(e2e::WaitFor([&] { return IsWindowVisible(window) != FALSE; }));
        const ULONGLONG seen = Now();
        EXPECT_GE(seen, created + c.delay_ms * kTicksPerMs) << "shown too soon";

        const std::vector<JournalLine> journal = Journal(game_);
        ASSERT_FALSE(journal.empty());
        EXPECT_EQ(journal.back().image, "Gw.exe");
        EXPECT_EQ(journal.back().pid, client.pid());
        client.Terminate();
        EXPECT_EQ(client.WaitForExit(), std::optional<DWORD>(1));
    }
}

// With -1 the window stays hidden until a test asks; the client answers checks, shrugs off
// WM_CLOSE, and ends with the code its killer gives.
TEST_F(GameStandins, ClientWithDelayMinusOneShowsOnlyWhenAskedAndLivesUntilKilled) {
    const e2e::Child client = StartClient(L"Gw.exe", "-1");
    const HWND window = WaitForWindow(client, false);
    ASSERT_NE(window, nullptr) << e2e::PrefixState();
    EXPECT_EQ(Ask(window, WM_NULL), std::optional<LRESULT>(0));
    std::this_thread::sleep_for(kQuietSpell);
    EXPECT_FALSE(IsWindowVisible(window));

    ASSERT_TRUE(PostMessageW(window, gw_standin::kShowWindowNow, 0, 0));
    EXPECT_TRUE(e2e::WaitFor([&] { return IsWindowVisible(window) != FALSE; }));

    ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
    EXPECT_EQ(Ask(window, WM_NULL), std::optional<LRESULT>(0));
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(client.Running());

    const HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, client.pid());
    ASSERT_NE(process, nullptr);
    EXPECT_TRUE(TerminateProcess(process, 7));
    CloseHandle(process);
    EXPECT_EQ(client.WaitForExit(), std::optional<DWORD>(7));
}

// A test loads a DLL into the client by its path and has Toolbox freed until it is gone.
TEST_F(GameStandins, ClientLoadsAndFreesToolboxOnRequest) {
    const e2e::Child client = ReadyClient();
    const HWND window = e2e::TopLevelWindowOf(client.pid(), gw_standin::kWindowClass);
    ASSERT_NE(window, nullptr);
    const std::wstring dll = toolbox_ + L"\\GWToolboxdll.dll";

    EXPECT_EQ(AskToLoad(window, toolbox_ + L"\\missing.dll"), std::optional<LRESULT>(0));
    EXPECT_EQ(AskToLoad(window, dll), std::optional<LRESULT>(1));
    EXPECT_EQ(AskToLoad(window, dll), std::optional<LRESULT>(1));
    EXPECT_EQ(HasToolbox(client.pid()), std::optional<bool>(true));
    EXPECT_EQ(AskToUnload(client), std::optional<LRESULT>(2));
    EXPECT_EQ(HasToolbox(client.pid()), std::optional<bool>(false));
    EXPECT_EQ(AskToUnload(client), std::optional<LRESULT>(0));
    EXPECT_EQ(LoadEventsOf(client.pid()), (std::vector<std::string>{"loaded", "unloaded"}));
}

class LauncherIntoClient : public GameStandins,
                           public ::testing::WithParamInterface<const wchar_t*> {};

// /pid of a client puts Toolbox in once: a second run finds it there and leaves it; after the
// player closes Toolbox in the game, a run puts it in again.
TEST_P(LauncherIntoClient, PutsToolboxInOnceAndAgainAfterItClosed) {
    const e2e::Child client = ReadyClient(GetParam());
    ASSERT_EQ(HasToolbox(client.pid()), std::optional<bool>(false));

    EXPECT_EQ(RunLauncher(PidArguments(client.pid())), std::optional<DWORD>(0));
    EXPECT_EQ(HasToolbox(client.pid()), std::optional<bool>(true));
    const std::vector<JournalLine> starts = LauncherStarts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].command_line,
              "\"" + Narrow(launcher_) + "\" " + Narrow(PidArguments(client.pid())));

    EXPECT_EQ(RunLauncher(PidArguments(client.pid()) + L" /update 2"), std::optional<DWORD>(0));
    // Loaded once: one FreeLibrary is all it takes.
    EXPECT_EQ(AskToUnload(client), std::optional<LRESULT>(1));
    EXPECT_EQ(HasToolbox(client.pid()), std::optional<bool>(false));

    EXPECT_EQ(RunLauncher(PidArguments(client.pid())), std::optional<DWORD>(0));
    EXPECT_EQ(HasToolbox(client.pid()), std::optional<bool>(true));
    EXPECT_EQ(LoadEventsOf(client.pid()),
              (std::vector<std::string>{"loaded", "unloaded", "loaded"}));
    EXPECT_EQ(LauncherStarts().size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(ClientNames, LauncherIntoClient,
                         ::testing::Values(L"Gw.exe", L"gw.exe", L"GW.EXE"));

// Exit code 1, and no Toolbox anywhere, for a /pid that names no client; the one client that
// does run is not taken instead.
TEST_F(GameStandins, LauncherRefusesWhatIsNotAClient) {
    const e2e::Child client = ReadyClient();
    const e2e::Child other_game = ReadyClient(L"Gw2.exe");
    DWORD ended_pid = 0;
    {
        const e2e::Child ended = StartClient(L"Gw3.exe", "-1");
        ended_pid = ended.pid();
        ended.Terminate();
        ASSERT_EQ(ended.WaitForExit(), std::optional<DWORD>(1));
    }
    const std::wstring cases[] = {
        PidArguments(other_game.pid()),
        PidArguments(ended_pid),
        L"/pid",
        L"/pid abc /quiet",
        L"/pid -5",
    };
    for (const std::wstring& arguments : cases) {
        SCOPED_TRACE(Narrow(arguments));
        EXPECT_EQ(RunLauncher(arguments), std::optional<DWORD>(1));
        EXPECT_EQ(HasToolbox(client.pid()), std::optional<bool>(false));
        EXPECT_EQ(HasToolbox(other_game.pid()), std::optional<bool>(false));
    }
}

// GWToolbox.behaviour beside the launcher: fail, hang and slow, and text that means nothing.
TEST_F(GameStandins, LauncherFollowsItsBehaviourFile) {
    struct Case {
        std::string behaviour;
        bool with_pid;
        std::optional<DWORD> exit_code;  // nothing: it must still run after kQuietSpell
        bool loads;
        std::chrono::milliseconds takes_at_least;
    };
    const Case cases[] = {
        {"fail", true, 1, false, 0ms},
        {"fail\r\n", false, 1, false, 0ms},
        {"hang", true, std::nullopt, false, 0ms},
        {"hang", false, 0, true, 0ms},  // hang holds only with /pid
        {"slow 1500", true, 0, true, 1500ms},
        {"slow", true, 0, true, 0ms},  // no time given: as without the file
        {"stall", true, 0, true, 0ms},
    };
    const e2e::Child client = ReadyClient();
    const std::wstring file = toolbox_ + L"\\GWToolbox.behaviour";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour + (c.with_pid ? " with /pid" : " without /pid"));
        e2e::WriteBytes(file, c.behaviour);
        const auto began = std::chrono::steady_clock::now();
        const e2e::Child launcher =
            e2e::Child::Start(launcher_, c.with_pid ? PidArguments(client.pid()) : L"/quiet");
        ASSERT_TRUE(launcher.started()) << launcher.start_error();
        if (c.exit_code) {
            EXPECT_EQ(launcher.WaitForExit(), c.exit_code) << e2e::PrefixState();
            EXPECT_GE(std::chrono::steady_clock::now() - began, c.takes_at_least);
        } else {
            EXPECT_EQ(launcher.WaitForExit(kQuietSpell), std::nullopt);
            launcher.Terminate();
            EXPECT_EQ(launcher.WaitForExit(), std::optional<DWORD>(1));
        }
        EXPECT_EQ(HasToolbox(client.pid()), std::optional<bool>(c.loads));
        if (c.loads) {
            EXPECT_EQ(AskToUnload(client), std::optional<LRESULT>(1));
        }
    }
    DeleteFileW(file.c_str());
}

// Without /pid and no client: the box; Cancel ends the launcher with 1, Retry starts it again
// with the same command line and ends the first with 0.
TEST_F(GameStandins, LauncherWithoutClientAsksAndRetryStartsItAgain) {
    const e2e::Child launcher = e2e::Child::Start(launcher_, L"/quiet /update");
    ASSERT_TRUE(launcher.started()) << launcher.start_error();
    const std::optional<e2e::SeenBox> box = WaitForLauncherBox(launcher.pid());
    ASSERT_TRUE(box.has_value()) << e2e::PrefixState();
    EXPECT_EQ(box->text, Narrow(gwtoolbox_standin::kNoClientText));
    EXPECT_NE(GetDlgItem(box->window, IDRETRY), nullptr);
    EXPECT_NE(GetDlgItem(box->window, IDCANCEL), nullptr);
    EXPECT_EQ(GetDlgItem(box->window, IDOK), nullptr);

    SendMessageW(box->window, WM_COMMAND, IDRETRY, 0);
    EXPECT_EQ(launcher.WaitForExit(), std::optional<DWORD>(0));
    ASSERT_TRUE(e2e::WaitFor([&] { return LauncherStarts().size() == 2; })) << e2e::PrefixState();
    const std::vector<JournalLine> starts = LauncherStarts();
    EXPECT_EQ(starts[1].command_line, starts[0].command_line);
    EXPECT_EQ(starts[0].command_line, "\"" + Narrow(launcher_) + "\" /quiet /update");
    const Adopted again(starts[1].pid);
    ASSERT_TRUE(again.opened()) << GetLastError();

    const std::optional<e2e::SeenBox> second = WaitForLauncherBox(again.pid());
    ASSERT_TRUE(second.has_value()) << e2e::PrefixState();
    SendMessageW(second->window, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(again.WaitForExit(), std::optional<DWORD>(1));
}

// Without /pid and one client: Toolbox goes into it.
TEST_F(GameStandins, LauncherWithoutPidTakesTheOnlyClient) {
    const e2e::Child client = ReadyClient();
    EXPECT_EQ(RunLauncher(L"/quiet"), std::optional<DWORD>(0));
    EXPECT_EQ(HasToolbox(client.pid()), std::optional<bool>(true));
}

// Without /pid and two clients: the chooser, until it is closed, and no Toolbox in either.
TEST_F(GameStandins, LauncherWithoutPidBeforeTwoClientsShowsTheChooser) {
    // A second installation of the game: names differ only in case, and Windows file names
    // ignore case, so one folder holds one Gw.exe.
    const std::wstring second_game = home_.File(L"Guild Wars 2nd");
    ASSERT_TRUE(CreateDirectoryW(second_game.c_str(), nullptr));
    const e2e::Child first = ReadyClient();
    const e2e::Child second = ReadyClient(L"gw.exe", second_game);
    const e2e::Child launcher = e2e::Child::Start(launcher_);
    ASSERT_TRUE(launcher.started()) << launcher.start_error();
    HWND chooser = nullptr;
    e2e::WaitFor([&] {
        chooser = e2e::TopLevelWindowOf(launcher.pid(), gwtoolbox_standin::kChooserClass, true,
                                        std::wstring_view(gwtoolbox_standin::kChooserTitle));
        return chooser != nullptr || !launcher.Running();
    });
    ASSERT_NE(chooser, nullptr) << e2e::PrefixState();
    EXPECT_EQ(launcher.WaitForExit(kQuietSpell), std::nullopt);
    EXPECT_EQ(HasToolbox(first.pid()), std::optional<bool>(false));
    EXPECT_EQ(HasToolbox(second.pid()), std::optional<bool>(false));

    PostMessageW(chooser, WM_CLOSE, 0, 0);
    EXPECT_EQ(launcher.WaitForExit(), std::optional<DWORD>(1));
}

}  // namespace
