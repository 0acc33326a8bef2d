// The game's clients against the real system, with the game's stand-ins: the client
// (gw_standin.exe copied as Gw.exe), Toolbox's library and its launcher (gwtoolbox_standin.exe
// copied as GWToolbox.exe beside GWToolboxdll.dll). Which processes are clients, when one is
// ready, whether Toolbox is in it, how a launch ends, and what the watch of the clients reports.
//
// Only 64-bit processes run under Wine here, so the look into a 32-bit client's modules (the
// real game's) is not tried; the same calls serve both on Windows.

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "process/client_watch_win32.h"
#include "process/game_clients_win32.h"
#include "shell/wide_text_win32.h"
#include "tool/gw_standin_messages.h"

namespace {

using namespace std::chrono_literals;
using process::LaunchResult;
using process::ModuleAnswer;
using process::ProcessIdentity;
using shell::FromWide;
using shell::ToWide;

// How long a test waits for what should happen promptly; a cold prefix is slow at first.
constexpr auto kPatience = 30s;
// How long a test watches for something that must not happen.
constexpr auto kQuietSpell = 1500ms;

// Polls `condition` every 20 ms until it holds or `patience` runs out. It may be called many
// times, so it must be repeatable, and it runs on the test's own thread. The result is only
// returned, so callers wrap it in ASSERT_TRUE or EXPECT_TRUE.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds patience = kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(20ms);
    }
    // One last look after the deadline: a condition that came true during the final sleep still
    // counts, and a patience of zero still asks once.
    return condition();
}

std::wstring KitFolder() {
    wchar_t path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    const std::wstring self(path, length);
    return self.substr(0, self.find_last_of(L'\\'));
}

std::wstring SystemFolder() {
    wchar_t folder[MAX_PATH + 1];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH + 1);
    // On success the returned length leaves out the terminating null, so it is the exact length of
    // the text.
    return std::wstring(folder, length);
}

// Joins the two 32-bit halves of the creation time into one number: high 1 and low 2 give
// 0x100000002. A process id can be used again after its process has gone, so id and creation time
// together name one process. Gives 0 when the time cannot be read.
std::uint64_t CreationTimeOf(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) {
        return 0;
    }
    return (std::uint64_t{created.dwHighDateTime} << 32) | created.dwLowDateTime;
}

// Replaces whatever the file held. The ASSERT leaves only this helper, so after a failure the
// caller goes on with the test already marked as failed.
void WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << FromWide(path);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

std::string ReadFileBytes(const std::wstring& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {};
    }
    std::string bytes;
    char buffer[8192];
    DWORD read = 0;
    // At the end of the file ReadFile succeeds with zero bytes read, so both the result and the
    // count are needed to end the loop.
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) {
        bytes.append(buffer, read);
    }
    CloseHandle(file);
    return bytes;
}

// Works depth first, because RemoveDirectoryW removes only an empty folder. Failures are passed
// over, so a file still in use stays behind together with the folders above it.
void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            // Each listing holds the folder itself and its parent. Following them would recurse
            // without end or delete outside the tree.
            if (name == L"." || name == L"..") {
                continue;
            }
            const std::wstring path = folder + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path);
            } else {
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(search, &found));
        // The search handle must be closed before the folder is removed, since an open one keeps
        // the folder in use.
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

// A process this test started or was handed, held by its handle and ended by force, if it still
// runs, when the test lets go of it: no stand-in outlives its test.
class Program {
  public:
    // Starts `exe` in its own folder, with no arguments.
    static Program Start(const std::wstring& exe) {
        const std::wstring folder = exe.substr(0, exe.find_last_of(L'\\'));
        // The path is quoted so that a blank in it does not split it. CreateProcessW may write
        // into the command line, so it is given the string's own buffer and not a constant.
        std::wstring command_line = L"\"" + exe + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        Program program;
        if (CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                           folder.c_str(), &startup, &info)) {
            // Only the process handle is kept. It stays open as long as the Program, and meanwhile
            // Windows does not give the process id to another process, so `identity_` keeps naming
            // this one.
            CloseHandle(info.hThread);
            program.process_ = info.hProcess;
            program.identity_ = {info.dwProcessId, CreationTimeOf(info.hProcess)};
        }
        // When the start failed, the Program comes back without a handle; callers find out through
        // valid().
        return program;
    }
    // The process of `identity`, when it still is that process.
    static Program Open(const ProcessIdentity& identity) {
        Program program;
        const HANDLE process =
            OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                        identity.pid);
        // The id may have passed to another process since `identity` was taken. The creation time
        // is read from the opened handle itself, so the process compared is the very one that
        // would be held, and a stranger is let go without being ended.
        if (process != nullptr && CreationTimeOf(process) == identity.created) {
            program.process_ = process;
            program.identity_ = identity;
        } else if (process != nullptr) {
            CloseHandle(process);
        }
        return program;
    }

    // Leaves the source without a handle, so its destructor neither ends the process nor closes
    // the handle. Moving is what lets a Program go from Start or Open into the fixture's list.
    Program(Program&& other) noexcept
        : process_(std::exchange(other.process_, nullptr)), identity_(other.identity_) {}
    // Assigning would have to end the process already held, so a Program is bound to one process
    // for life. Deleting the copy below keeps two objects from closing the same handle.
    Program& operator=(Program&&) = delete;
    Program(const Program&) = delete;
    ~Program() {
        // Must come before CloseHandle, because ending the process needs the handle. For a process
        // that has already ended, or none at all, End does nothing.
        End(1);
        if (process_ != nullptr) {
            CloseHandle(process_);
        }
    }

    bool valid() const { return process_ != nullptr; }
    const ProcessIdentity& identity() const { return identity_; }
    DWORD pid() const { return identity_.pid; }
    bool Running() const {
        // A wait of zero milliseconds only looks: a process handle is signalled once its process
        // has ended, so a timeout means it still runs.
        return process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
    }
    // Ends it by force with `code`, if it still runs, and waits until it is gone.
    void End(UINT code) const {
        if (Running()) {
            TerminateProcess(process_, code);
            // TerminateProcess returns before the process has gone, so the wait lets callers check
            // the outcome straight after End. `kPatience` counts seconds, so 30 becomes 30000
            // milliseconds.
            WaitForSingleObject(process_, static_cast<DWORD>(kPatience.count() * 1000));
        }
    }
    std::optional<DWORD> WaitForExit() const {
        if (process_ == nullptr ||
            WaitForSingleObject(process_, static_cast<DWORD>(kPatience.count() * 1000)) !=
                WAIT_OBJECT_0) {
            return std::nullopt;
        }
        DWORD code = 0;
        GetExitCodeProcess(process_, &code);
        return code;
    }

  private:
    // Private, so that a Program comes from Start or Open, or by a move from one that did.
    Program() = default;
    HANDLE process_ = nullptr;
    ProcessIdentity identity_;
};

// The stand-in client's window, hidden or shown; null before it is made.
HWND ClientWindow(DWORD pid) {
    // Carries the wanted id into the callback and the window found back out. A lambda used as a
    // Windows callback cannot capture, so the struct's address travels as the LPARAM.
    struct Search {
        DWORD pid;
        HWND found;
    } search{pid, nullptr};
    // EnumWindows goes through top-level windows whether shown or not, which is how a hidden
    // client window is found too.
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            wchar_t name[64];
            if (GetWindowThreadProcessId(window, &owner) != 0 && owner == s->pid &&
                GetClassNameW(window, name, 64) > 0 &&
                std::wstring_view(name) == gw_standin::kWindowClass) {
                s->found = window;
                // Returning FALSE stops the enumeration at the first match.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Asks the client's window for `message` and returns its answer; nothing when it gave none.
std::optional<LRESULT> Ask(HWND window, UINT message) {
    // The answer arrives apart from the return value, where 0 means failure or no reply within ten
    // seconds. An answer of 0 therefore stays distinct from none, and tests that expect 0 rely on
    // it: an empty optional does not equal 0.
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutW(window, message, 0, 0, SMTO_BLOCK, 10'000, &answer) == 0) {
        return std::nullopt;
    }
    return static_cast<LRESULT>(answer);
}

// Four of the six fields in a journal row; Journal() checks that the other two are there and drops
// them.
struct JournalLine {
    std::string image;
    DWORD pid = 0;
    std::string folder;
    std::string command_line;
};

class GameClients : public ::testing::Test {
  protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH + 1];
        const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
        ASSERT_GT(length, 0u);
        // The process id keeps test runs at the same time apart, and the counter keeps the tests
        // of one run apart: the second test of process 4100 gets a name ending in 4100-2.
        root_ = std::wstring(temp, length) + L"tarrowind-clients-" +
                std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter_);
        ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr)) << FromWide(root_);
        journal_ = root_ + L"\\journal.log";
    }

    void TearDown() override {
        // Ending the processes comes first, because Windows does not delete the executable of a
        // running process, and RemoveTree would leave the folder behind.
        programs_.clear();
        RemoveTree(root_);
    }

    // Makes one level below the test's root, since CreateDirectoryW does not create missing
    // parents. A folder that is there already is kept and its path returned.
    std::wstring Folder(const std::wstring& relative) {
        const std::wstring folder = root_ + L"\\" + relative;
        CreateDirectoryW(folder.c_str(), nullptr);
        return folder;
    }

    // Copies the kit's `program` to folder\name, its journal pointed at this test's; the path.
    std::wstring Place(const wchar_t* program, const std::wstring& folder,
                       const std::wstring& name) {
        const std::wstring target = folder + L"\\" + name;
        EXPECT_TRUE(CopyFileW((KitFolder() + L"\\" + program).c_str(), target.c_str(), FALSE))
            << FromWide(target);
        WriteFileBytes(folder + L"\\standin-journal.txt", FromWide(journal_) + "\r\n");
        return target;
    }

    // The launcher as GWToolbox.exe with Toolbox's library beside it, in `folder`; with a
    // `behaviour` for its .behaviour file.
    void PlaceLauncher(const std::wstring& folder, const std::string& behaviour = {}) {
        Place(L"gwtoolbox_standin.exe", folder, L"GWToolbox.exe");
        EXPECT_TRUE(CopyFileW((KitFolder() + L"\\GWToolboxdll.dll").c_str(),
                              (folder + L"\\GWToolboxdll.dll").c_str(), FALSE));
        // Without a behaviour no file is written. A file from an earlier call in the same folder
        // would stay, so tests that vary the behaviour use a folder for each case.
        if (!behaviour.empty()) {
            WriteFileBytes(folder + L"\\GWToolbox.behaviour", behaviour);
        }
    }

    // Starts a stand-in client as folder\name; its window shows after `window_delay`
    // milliseconds ("-1": only when asked). Held until the test ends.
    Program& StartClient(const std::wstring& folder, const std::wstring& name = L"Gw.exe",
                         const std::string& window_delay = "0") {
        const std::wstring exe = Place(L"gw_standin.exe", folder, name);
        // Cuts the extension off, so Gw.exe gets its delay from Gw.windowdelay beside it. The file
        // is written before the start, so it is in place when the client comes up.
        const std::wstring base = exe.substr(0, exe.find_last_of(L'.'));
        WriteFileBytes(base + L".windowdelay", window_delay);
        Program& program = programs_.emplace_back(Program::Start(exe));
        // An ASSERT cannot be used in a function that returns a value, so a failed start is only
        // recorded here and the caller receives a Program that is not valid.
        EXPECT_TRUE(program.valid()) << FromWide(exe);
        return program;
    }

    // A client whose window exists, shown or (with "-1") hidden.
    Program& StartClientWithWindow(const std::wstring& folder, const std::string& window_delay,
                                   bool visible) {
        Program& client = StartClient(folder, L"Gw.exe", window_delay);
        // Waits for the window to exist and to be in the wanted state. With `visible` false, a
        // window not yet made does not pass for a hidden one, so the caller can send it messages
        // at once.
        EXPECT_TRUE(WaitUntil([&] {
            const HWND window = ClientWindow(client.pid());
            return window != nullptr && (IsWindowVisible(window) != FALSE) == visible;
        })) << "the client's window did not come";
        return client;
    }

    // A process the code under test started and left running, ended when the test ends.
    Program& Hold(const ProcessIdentity& identity) {
        // If the process has gone, or its id names another one by now, the entry is not valid;
        // callers check that before they use it.
        return programs_.emplace_back(Program::Open(identity));
    }

    // The journal's lines, all of them or those of one image name.
    std::vector<JournalLine> Journal(std::optional<std::string> image = std::nullopt) const {
        std::vector<JournalLine> lines;
        const std::string bytes = ReadFileBytes(journal_);
        std::size_t start = 0;
        // Takes only rows closed by a line end, so a row still being written is left for a later
        // read. Callers that poll therefore see whole rows.
        for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos;
             start = end + 2) {
            std::vector<std::string> fields;
            const std::string row = bytes.substr(start, end - start);
            std::size_t from = 0;
            // Each tab closes a field and the rest of the row is the last one, so five tabs give
            // six fields. Empty fields are kept, which holds the positions steady.
            for (std::size_t tab; (tab = row.find('\t', from)) != std::string::npos;
                 from = tab + 1) {
                fields.push_back(row.substr(from, tab - from));
            }
            fields.push_back(row.substr(from));
            // Rows with another number of fields are passed over. The image name is compared
            // exactly, case included, unlike the process names the tests look up.
            if (fields.size() == 6 && (!image || fields[0] == *image)) {
                lines.push_back(
                    {fields[0], static_cast<DWORD>(std::stoul(fields[1])), fields[2], fields[3]});
            }
        }
        return lines;
    }

    std::wstring root_;
    std::wstring journal_;
    // A list, so that the references handed out stay good as more are added.
    std::list<Program> programs_;
    // Shared by the fixture objects: GoogleTest makes a new one for each test, so an ordinary
    // member would start at 0 again and the folder names would repeat.
    static inline int counter_ = 0;
};

// ---------------------------------------------------------------------------------------------
// ListClients

TEST_F(GameClients, ListClientsFindsEveryCopyNamedGwExeInAnyCaseAndNoOther) {
    struct Case {
        const wchar_t* name;
        bool client;
    };
    // The names that must not match hold the client's name with something before it, inside it or
    // after it, so a search for part of the name would fail here.
    const Case cases[] = {
        {L"Gw.exe", true},   {L"gw.exe", true},     {L"GW.EXE", true},
        {L"Gw2.exe", false}, {L"NotGw.exe", false}, {L"Gw.exe.exe", false},
    };
    // Pointers into `programs_`, which stay good because adding to a list does not move its
    // elements.
    std::vector<const Program*> started;
    int folder = 0;
    // A folder each: the file system ignores case, so Gw.exe and gw.exe cannot share one.
    for (const Case& c : cases) {
        started.push_back(&StartClient(Folder(L"c" + std::to_wstring(++folder)), c.name));
    }
    // Each copy is listed once it has come up far enough to write its journal line.
    ASSERT_TRUE(WaitUntil([&] { return Journal().size() == std::size(cases); }));
    const std::optional<std::vector<ProcessIdentity>> clients = process::ListClients();
    ASSERT_TRUE(clients.has_value());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(FromWide(cases[i].name));
        const ProcessIdentity& expected = started[i]->identity();
        // Zero is what CreationTimeOf gives on failure; without this check the comparison below
        // could match two times that were never read.
        ASSERT_NE(expected.created, 0u);
        // Looks by id alone and compares the creation time apart, so a wrong time shows as such
        // and not as a missing client.
        const auto found =
            std::find_if(clients->begin(), clients->end(),
                         [&](const ProcessIdentity& client) { return client.pid == expected.pid; });
        if (cases[i].client) {
            ASSERT_NE(found, clients->end());
            EXPECT_EQ(found->created, expected.created) << "the creation time tells it apart";
        } else {
            EXPECT_EQ(found, clients->end());
        }
    }
}

TEST_F(GameClients, ListClientsNoLongerHoldsAClientThatEnded) {
    Program& client = StartClientWithWindow(Folder(L"a"), "0", true);
    const ProcessIdentity identity = client.identity();
    // A failed listing counts as not listed, so the first assertion also shows that listing works
    // before the client is ended.
    auto listed = [&] {
        const auto clients = process::ListClients();
        return clients && std::find(clients->begin(), clients->end(), identity) != clients->end();
    };
    ASSERT_TRUE(listed());
    client.End(7);
    // End has waited for the process to go, so no polling is needed. The test still holds a handle
    // to it, so its id cannot name a new process here.
    EXPECT_FALSE(listed());
}

// ---------------------------------------------------------------------------------------------
// HasVisibleWindow

TEST_F(GameClients, HasVisibleWindowIsFalseWhileTheWindowIsHiddenAndTrueOnceItShows) {
    Program& client = StartClientWithWindow(Folder(L"a"), "-1", false);
    EXPECT_FALSE(process::HasVisibleWindow(client.identity()));
    // The message is sent, not posted, so the answer comes back only after the client's window has
    // handled it, and the next check needs no wait.
    ASSERT_EQ(Ask(ClientWindow(client.pid()), gw_standin::kShowWindowNow), 0);
    EXPECT_TRUE(process::HasVisibleWindow(client.identity()));
    // Without a creation time, the id alone.
    EXPECT_TRUE(process::HasVisibleWindow({client.pid(), 0}));
}

TEST_F(GameClients, HasVisibleWindowIsFalseForAnotherProcessUnderTheSameIdAndForOneGone) {
    Program& client = StartClientWithWindow(Folder(L"a"), "0", true);
    const ProcessIdentity identity = client.identity();
    ASSERT_TRUE(process::HasVisibleWindow(identity));
    // A creation time one unit off stands for a later process that was given the same id, a case
    // that could not be brought about at will.
    EXPECT_FALSE(process::HasVisibleWindow({identity.pid, identity.created + 1}))
        << "an id that came back names another process";
    client.End(1);
    EXPECT_FALSE(process::HasVisibleWindow(identity));
}

// ---------------------------------------------------------------------------------------------
// HasModule

TEST_F(GameClients, HasModuleSeesToolboxOnlyWhileTheLauncherHasPutItIn) {
    Program& client = StartClientWithWindow(Folder(L"game"), "0", true);
    const ProcessIdentity identity = client.identity();
    const std::wstring tools = Folder(L"toolbox");
    PlaceLauncher(tools);

    struct Case {
        const char* module;
        ModuleAnswer answer;
    };
    // Any case, and the file name alone whatever folder the module came from.
    const Case before[] = {
        {"GWToolboxdll.dll", ModuleAnswer::NotLoaded}, {"kernel32.dll", ModuleAnswer::Loaded},
        {"KERNEL32.DLL", ModuleAnswer::Loaded},        {"gW.ExE", ModuleAnswer::Loaded},
        {"kernel32", ModuleAnswer::NotLoaded},
    };
    // Taken before the launcher runs, which makes the later Loaded answer its doing. The table
    // also shows that the client's own executable counts among its modules, and that a name
    // without its extension does not match.
    for (const Case& c : before) {
        SCOPED_TRACE(c.module);
        EXPECT_EQ(process::HasModule(identity, c.module), c.answer);
    }

    // Launch returns once the launcher has ended. With exit code 0 asserted below, the library can
    // be looked for at once; the give-up callback stays false, so only the 30 seconds limit the
    // wait.
    const LaunchResult launched = process::Launch(
        FromWide(tools), "GWToolbox.exe", "/pid " + std::to_string(identity.pid) + " /quiet", 30s,
        [] { return false; });
    ASSERT_EQ(launched.kind, LaunchResult::Kind::Exited) << launched.message;
    ASSERT_EQ(launched.exit_code, 0u);
    EXPECT_EQ(process::HasModule(identity, process::kToolboxModuleName), ModuleAnswer::Loaded);
    EXPECT_EQ(process::HasModule(identity, "gwtoolboxDLL.DLL"), ModuleAnswer::Loaded);

    // The player closes Toolbox inside the game: it is gone from the client again.
    ASSERT_EQ(Ask(ClientWindow(identity.pid), gw_standin::kUnloadToolbox), 1);
    EXPECT_EQ(process::HasModule(identity, process::kToolboxModuleName), ModuleAnswer::NotLoaded);
}

TEST_F(GameClients, HasModuleHasNoAnswerYetForAProcessGoneOrAnotherUnderItsId) {
    Program& client = StartClientWithWindow(Folder(L"a"), "0", true);
    const ProcessIdentity identity = client.identity();
    ASSERT_EQ(process::HasModule(identity, "kernel32.dll"), ModuleAnswer::Loaded);
    // The process runs and has the module, so only the creation time can turn the answer from
    // Loaded to NotYet.
    EXPECT_EQ(process::HasModule({identity.pid, identity.created + 1}, "kernel32.dll"),
              ModuleAnswer::NotYet);
    client.End(1);
    // Gone is NotYet and not NotLoaded: a caller must not take a vanished client for one that
    // lacks the module.
    EXPECT_EQ(process::HasModule(identity, "kernel32.dll"), ModuleAnswer::NotYet);
    EXPECT_EQ(process::HasModule({0, 0}, "kernel32.dll"), ModuleAnswer::NotYet);
}

// ---------------------------------------------------------------------------------------------
// Launch

TEST_F(GameClients, LaunchWaitsForTheEndAndHandsTheLauncherItsCommandLineAsWritten) {
    Program& client = StartClientWithWindow(Folder(L"game"), "0", true);
    const std::string pid = std::to_string(client.pid());
    struct Case {
        const char* name;
        const wchar_t* folder;  // under the test's folder
        const char* behaviour;
        std::string arguments;
        DWORD exit_code;
    };
    // The last two cases use the `fail` behaviour, so their exit code is known to be 1 whatever
    // the launcher would make of the arguments; what they test is the command line.
    const Case cases[] = {
        {"puts Toolbox in", L"plain", "", "/pid " + pid + " /quiet", 0},
        {"a folder with a blank", L"Tool box", "", "/pid " + pid + " /quiet", 0},
        {"no client of that id", L"none", "", "/pid 4294967295 /quiet", 1},
        {"no arguments, no blank after the path", L"bare", "fail", "", 1},
        {"arguments with quotes and blanks as written", L"quoted", "fail",
         "/pid " + pid + "  \"a b\"  /quiet", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring folder = Folder(c.folder);
        PlaceLauncher(folder, c.behaviour);
        // The journal serves all cases of this test, so the rows are counted before each launch
        // and exactly one more is expected afterwards.
        const std::size_t before = Journal("GWToolbox.exe").size();
        const LaunchResult result = process::Launch(FromWide(folder), "GWToolbox.exe", c.arguments,
                                                    30s, [] { return false; });
        ASSERT_EQ(result.kind, LaunchResult::Kind::Exited) << result.message;
        EXPECT_EQ(result.exit_code, c.exit_code);
        const std::vector<JournalLine> lines = Journal("GWToolbox.exe");
        ASSERT_EQ(lines.size(), before + 1);
        const std::string path = FromWide(folder) + "\\GWToolbox.exe";
        // The path is in quotes whether or not it has a blank, and one blank follows only when
        // there are arguments. The double blank in the last case must come through unchanged.
        EXPECT_EQ(lines.back().command_line,
                  "\"" + path + "\"" + (c.arguments.empty() ? "" : " " + c.arguments));
        EXPECT_EQ(lines.back().folder, FromWide(folder));
        // Ties the row to the identity Launch returned, so the process reported is the one that
        // ran and not some helper in between.
        EXPECT_EQ(lines.back().pid, result.launcher.pid);
    }
}

TEST_F(GameClients, LaunchTellsTheExitCodeOfAnyProgram) {
    struct Case {
        const char* arguments;
        DWORD exit_code;
    };
    // Codes other than 0 and 1 show that the number itself is handed on, not just success or
    // failure.
    const Case cases[] = {{"/c exit 0", 0}, {"/c exit 3", 3}, {"/c exit 255", 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const LaunchResult result = process::Launch(FromWide(SystemFolder()), "cmd.exe",
                                                    c.arguments, 30s, [] { return false; });
        ASSERT_EQ(result.kind, LaunchResult::Kind::Exited) << result.message;
        EXPECT_EQ(result.exit_code, c.exit_code);
    }
}

TEST_F(GameClients, LaunchTakesARelativeFolderAgainstTheCurrentOne) {
    Program& client = StartClientWithWindow(Folder(L"game"), "0", true);
    const std::wstring folder = Folder(L"relative");
    PlaceLauncher(folder);
    wchar_t previous[MAX_PATH * 4];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH * 4, previous);
    // The current folder belongs to the whole process, so it is changed only around the launch.
    ASSERT_TRUE(SetCurrentDirectoryW(root_.c_str()));
    const LaunchResult result =
        process::Launch("relative", "GWToolbox.exe", "/pid " + std::to_string(client.pid()), 30s,
                        [] { return false; });
    // Put back before the assertions, because a failed ASSERT leaves the test at once. The test
    // would otherwise stay in `root_`, and Windows does not remove a folder that is some process's
    // current one.
    SetCurrentDirectoryW(std::wstring(previous, length).c_str());
    ASSERT_EQ(result.kind, LaunchResult::Kind::Exited) << result.message;
    EXPECT_EQ(result.exit_code, 0u);
    const std::vector<JournalLine> lines = Journal("GWToolbox.exe");
    ASSERT_EQ(lines.size(), 1u);
    // The launcher is named by its full path although Launch was given only "relative".
    EXPECT_EQ(lines.back().command_line,
              "\"" + FromWide(folder) + "\\GWToolbox.exe\" /pid " + std::to_string(client.pid()));
    EXPECT_EQ(lines.back().folder, FromWide(folder));
}

TEST_F(GameClients, LaunchLeavesALauncherThatOutlastsTheWaitOrTheGiveUpRunning) {
    Program& client = StartClientWithWindow(Folder(L"game"), "0", true);
    struct Case {
        const char* name;
        std::chrono::milliseconds max_wait;
        bool give_up;
        LaunchResult::Kind kind;
    };
    // The third case allows 600 seconds, far more than the test should take, so only giving up can
    // end its wait. The first two never give up, so only the time limit can end theirs.
    const Case cases[] = {
        {"the wait is over", 600ms, false, LaunchResult::Kind::StillRunning},
        {"no wait at all", 0ms, false, LaunchResult::Kind::StillRunning},
        {"the player quits", 600s, true, LaunchResult::Kind::GaveUp},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring folder = Folder(L"hang" + std::to_wstring(++round));
        PlaceLauncher(folder, "hang");
        // Given up once the launcher is seen to run, so the wait has begun for sure.
        std::atomic<int> asked{0};
        // The first call makes `asked` 1 and answers false, the second makes it 2 and answers
        // true. Where `give_up` is false, the count is never touched.
        const LaunchResult result = process::Launch(
            FromWide(folder), "GWToolbox.exe", "/pid " + std::to_string(client.pid()), c.max_wait,
            [&] { return c.give_up && ++asked > 1; });
        ASSERT_EQ(result.kind, c.kind) << result.message;
        ASSERT_NE(result.launcher.pid, 0u);
        EXPECT_NE(result.launcher.created, 0u);
        // Held from here on, so the hanging launcher is ended at TearDown even if a later
        // assertion leaves the test.
        Program& launcher = Hold(result.launcher);
        ASSERT_TRUE(launcher.valid()) << "the identity names the launcher";
        EXPECT_TRUE(launcher.Running()) << "it is left alone";
        EXPECT_TRUE(process::StillRunning(result.launcher));
        launcher.End(5);
        // The test's handle keeps the ended process's id open to lookup, so the answer must rest
        // on whether the process has ended and not on whether its id can be opened.
        EXPECT_FALSE(process::StillRunning(result.launcher));
    }
}

TEST_F(GameClients, LaunchOfAProgramThatCannotStartSaysWhy) {
    const std::wstring folder = Folder(L"empty");
    WriteFileBytes(folder + L"\\NotAProgram.exe", "this is text, not a program");
    struct Case {
        const char* name;
        std::string folder;
        const char* program;
    };
    const Case cases[] = {
        {"no such file", FromWide(folder), "GWToolbox.exe"},
        {"no such folder", FromWide(folder) + "\\missing", "GWToolbox.exe"},
        {"not a program", FromWide(folder), "NotAProgram.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool asked = false;
        // The callback records that it was asked and would also give up, so a wait begun by
        // mistake shows in `asked`.
        const LaunchResult result =
            process::Launch(c.folder, c.program, "/pid 1", 30s, [&] { return asked = true; });
        EXPECT_EQ(result.kind, LaunchResult::Kind::NotStarted);
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix.
        EXPECT_EQ(result.message.rfind("CreateProcessW failed (", 0), 0u) << result.message;
        // The prefix with a one-digit code is 27 characters long, so the message must go on beyond
        // that. A code of three digits makes the prefix itself two characters longer.
        EXPECT_GT(result.message.size(), std::string("CreateProcessW failed (2): ").size())
            << "the system's own words follow: " << result.message;
        EXPECT_FALSE(asked) << "nothing to give up";
        EXPECT_EQ(result.launcher.pid, 0u);
    }
}

// ---------------------------------------------------------------------------------------------
// StillRunning

TEST_F(GameClients, StillRunningOnlyForThatVeryProcessWhileItRuns) {
    Program& client = StartClientWithWindow(Folder(L"a"), "0", true);
    const ProcessIdentity identity = client.identity();
    struct Case {
        const char* name;
        ProcessIdentity process;
        bool running;
    };
    // A creation time of 0 means that the id alone decides, but an id of 0 names no process even
    // then.
    const Case running[] = {
        {"that process", identity, true},
        {"the id alone", {identity.pid, 0}, true},
        {"another process under its id", {identity.pid, identity.created + 1}, false},
        {"no id", {0, 0}, false},
    };
    for (const Case& c : running) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(process::StillRunning(c.process), c.running);
    }
    client.End(7);
    EXPECT_FALSE(process::StillRunning(identity));
}

// ---------------------------------------------------------------------------------------------
// ClientWatch

struct Told {
    // One report as the watch gave it. `lived` and `exit_code` are filled only for Ended and keep
    // their zeros otherwise.
    enum Kind { Started, Ready, Ended } kind;
    ProcessIdentity client;
    std::chrono::milliseconds lived{0};
    std::uint32_t exit_code = 0;
};

// What the watch told, from its thread.
class Reports : public process::ClientReport {
  public:
    void ClientStarted(ProcessIdentity client) override { Add({Told::Started, client}); }
    void ClientReady(ProcessIdentity client) override { Add({Told::Ready, client}); }
    void ClientEnded(ProcessIdentity client, std::chrono::milliseconds lived,
                     std::uint32_t exit_code) override {
        Add({Told::Ended, client, lived, exit_code});
    }

    // Every report about `client` (that very process: ids come back), in the order told.
    std::vector<Told> About(const ProcessIdentity& client) {
        // Returns a copy made under the lock, so the test can go through it while the watch's
        // thread adds more.
        std::lock_guard lock(mutex_);
        std::vector<Told> about;
        for (const Told& told : told_) {
            if (told.client == client) {
                about.push_back(told);
            }
        }
        return about;
    }

    // Waits until `client` has been told of `count` times; false when that did not come.
    bool WaitFor(const ProcessIdentity& client, std::size_t count) {
        std::unique_lock lock(mutex_);
        // Counts afresh at each wake-up, so reports that came before the call count as well. It is
        // satisfied by `count` or more; tests that need the exact sequence compare
        // Kinds(About(...)) afterwards.
        return changed_.wait_for(lock, kPatience, [&] {
            std::size_t about = 0;
            for (const Told& told : told_) {
                about += told.client == client ? 1 : 0;
            }
            return about >= count;
        });
    }

  private:
    void Add(const Told& told) {
        {
            // The inner block gives up the lock before the notification, so the woken test thread
            // does not run straight into a mutex still held.
            std::lock_guard lock(mutex_);
            told_.push_back(told);
        }
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Told> told_;
};

// Reduces reports to their order and number, so one comparison catches a missing, doubled or
// misplaced report.
std::vector<Told::Kind> Kinds(const std::vector<Told>& told) {
    std::vector<Told::Kind> kinds;
    for (const Told& t : told) {
        kinds.push_back(t.kind);
    }
    return kinds;
}

TEST_F(GameClients, TheWatchTellsOfAClientThatStartsOfItsReadinessAndOfItsEnd) {
    // Declared before the watch, and locals are destroyed in reverse order, so the watch is gone
    // before the object it reports to.
    Reports reports;
    process::ClientWatch watch;
    ASSERT_TRUE(watch.Start(reports));
    // The name in any case; and one whose window shows only a while after its start.
    struct Case {
        const wchar_t* name;
        const char* window_delay;
    };
    const Case cases[] = {{L"Gw.exe", "700"}, {L"gw.exe", "0"}, {L"GW.EXE", "1500"}};
    int folder = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(FromWide(c.name));
        // Read before the process exists, and the end is read after its exit was told, so the span
        // covers the client's whole life and can serve as an upper bound for `lived`.
        const auto began = std::chrono::steady_clock::now();
        Program& client =
            StartClient(Folder(L"c" + std::to_wstring(++folder)), c.name, c.window_delay);
        // Two reports are the start and the readiness. Ending the client before both had come
        // could leave out the readiness and break the sequence checked below.
        ASSERT_TRUE(reports.WaitFor(client.identity(), 2));
        client.End(7);
        ASSERT_TRUE(reports.WaitFor(client.identity(), 3));
        const auto lifetime = std::chrono::steady_clock::now() - began;

        // Told by its id and its creation time, as the reports are looked up.
        const std::vector<Told> told = reports.About(client.identity());
        ASSERT_EQ(Kinds(told), (std::vector{Told::Started, Told::Ready, Told::Ended}));
        EXPECT_EQ(told[2].exit_code, 7u);
        EXPECT_GT(told[2].lived.count(), 0);
        // In milliseconds: never more than the test saw it live, give or take a second.
        EXPECT_LT(told[2].lived, lifetime + 1s);
    }
}

TEST_F(GameClients, TheWatchTellsOfReadinessOnlyOnceTheWindowShows) {
    Reports reports;
    process::ClientWatch watch;
    ASSERT_TRUE(watch.Start(reports));
    Program& client = StartClient(Folder(L"a"), L"Gw.exe", "-1");
    ASSERT_TRUE(reports.WaitFor(client.identity(), 1));
    // The quiet spell begins only once the hidden window exists; before that, silence would prove
    // nothing about hidden windows.
    ASSERT_TRUE(WaitUntil([&] { return ClientWindow(client.pid()) != nullptr; }));
    std::this_thread::sleep_for(kQuietSpell);
    EXPECT_EQ(Kinds(reports.About(client.identity())), (std::vector{Told::Started}))
        << "a hidden window is no readiness";

    ASSERT_EQ(Ask(ClientWindow(client.pid()), gw_standin::kShowWindowNow), 0);
    ASSERT_TRUE(reports.WaitFor(client.identity(), 2));
    EXPECT_EQ(Kinds(reports.About(client.identity())), (std::vector{Told::Started, Told::Ready}));
}

TEST_F(GameClients, TheWatchTakesUpAClientAListingFoundWithoutTellingOfItsStart) {
    // Both run before the watch starts: one ready, one with its window hidden.
    Program& ready = StartClientWithWindow(Folder(L"ready"), "0", true);
    Program& hidden = StartClientWithWindow(Folder(L"hidden"), "-1", false);
    Reports reports;
    process::ClientWatch watch;
    ASSERT_TRUE(watch.Start(reports));

    const auto clients = process::ListClients();
    ASSERT_TRUE(clients.has_value());
    for (const Program* client : {&ready, &hidden}) {
        // Compares the whole identity, creation time included, so what is adopted is just what a
        // listing would hand over.
        ASSERT_NE(std::find(clients->begin(), clients->end(), client->identity()), clients->end());
        watch.Adopt(client->identity());
        // Twice is as once.
        watch.Adopt(client->identity());
    }
    // The first report must already be Ready: a Started told for an adopted client would come
    // first and fail the comparison below.
    ASSERT_TRUE(reports.WaitFor(ready.identity(), 1));
    EXPECT_EQ(Kinds(reports.About(ready.identity())), (std::vector{Told::Ready}));

    ASSERT_EQ(Ask(ClientWindow(hidden.pid()), gw_standin::kShowWindowNow), 0);
    ASSERT_TRUE(reports.WaitFor(hidden.identity(), 1));
    EXPECT_EQ(Kinds(reports.About(hidden.identity())), (std::vector{Told::Ready}));

    for (const Program* client : {&ready, &hidden}) {
        client->End(7);
        // The second report is the end, for the client that was ready when adopted and for the one
        // that became ready later alike.
        ASSERT_TRUE(reports.WaitFor(client->identity(), 2));
        const std::vector<Told> told = reports.About(client->identity());
        ASSERT_EQ(Kinds(told), (std::vector{Told::Ready, Told::Ended}));
        EXPECT_EQ(told[1].exit_code, 7u);
    }
}

TEST_F(GameClients, TheWatchTakesUpAClientAdoptedBeforeItStarted) {
    Program& client = StartClientWithWindow(Folder(L"a"), "0", true);
    Reports reports;
    process::ClientWatch watch;
    // Adopted while no watch runs and no receiver is known, so the identity has to be kept until
    // Start.
    watch.Adopt(client.identity());
    ASSERT_TRUE(watch.Start(reports));
    ASSERT_TRUE(reports.WaitFor(client.identity(), 1));
    EXPECT_EQ(Kinds(reports.About(client.identity())), (std::vector{Told::Ready}));
}

TEST_F(GameClients, TheWatchPassesOverWhatIsNoClient) {
    Reports reports;
    process::ClientWatch watch;
    ASSERT_TRUE(watch.Start(reports));
    // Another program that makes and shows windows, started after the watch.
    Program& other = StartClient(Folder(L"other"), L"NotGw.exe", "0");
    // Waits until the window shows, so that the program differs from a ready client in its name
    // alone.
    ASSERT_TRUE(WaitUntil([&] {
        const HWND window = ClientWindow(other.pid());
        return window != nullptr && IsWindowVisible(window);
    }));
    // A client that has gone, told by an identity that no longer holds.
    Program& gone = StartClientWithWindow(Folder(L"gone"), "0", true);
    // This client started under the watch, so its start and readiness come first and its end is
    // the third report.
    ASSERT_TRUE(reports.WaitFor(gone.identity(), 2));
    const ProcessIdentity gone_identity = gone.identity();
    gone.End(1);
    ASSERT_TRUE(reports.WaitFor(gone.identity(), 3));
    // The count to hold against later: adopting the ended client again must add nothing to it.
    const std::size_t told_of_gone = reports.About(gone.identity()).size();

    watch.Adopt(other.identity());
    watch.Adopt(gone_identity);
    // Once a real client adopted after them is taken up, they have been looked at.
    Program& client = StartClientWithWindow(Folder(L"client"), "0", true);
    watch.Adopt(client.identity());
    ASSERT_TRUE(reports.WaitFor(client.identity(), 1));

    // Had the other program been taken up, its end would be told now; the quiet spell gives such a
    // report time to come.
    other.End(7);
    std::this_thread::sleep_for(kQuietSpell);
    EXPECT_TRUE(reports.About(other.identity()).empty());
    EXPECT_EQ(reports.About(gone.identity()).size(), told_of_gone);
}

TEST_F(GameClients, TheWatchStartsOnceAndStopsWhetherStartedOrNot) {
    {
        // Goes out of scope without Start, so its destructor runs with an adopted identity waiting
        // and no reports ever asked for.
        process::ClientWatch never_started;
        never_started.Adopt({GetCurrentProcessId(), 0});
    }
    Reports reports;
    process::ClientWatch watch;
    ASSERT_TRUE(watch.Start(reports));
    EXPECT_FALSE(watch.Start(reports));
    // Still the one watch: a client is told of once.
    Program& client = StartClient(Folder(L"a"), L"Gw.exe", "0");
    ASSERT_TRUE(reports.WaitFor(client.identity(), 2));
    // A second watch thread would tell the same start and readiness again. The spell leaves time
    // for that, and the exact comparison would then fail.
    std::this_thread::sleep_for(kQuietSpell);
    EXPECT_EQ(Kinds(reports.About(client.identity())), (std::vector{Told::Started, Told::Ready}));
}

}  // namespace
