#pragma once
// Drives tarrowind.exe (or a test-only program) from a Windows-side test under Wine: a home
// folder of its own for each test, the program copied into it, settings written as bytes, the
// program started, its notice boxes found, read and dismissed, and everything left over ended.
//
// Notice text read back: MessageBoxW shows "\n" as a line break, and GetDlgItemTextW on the
// box's text control returns the text exactly as it was passed, "\n" and all (checked under
// Wine: "a\nb\r\nc" reads back unchanged). NoticeText returns that text converted to UTF-8
// with any "\r\n" folded to "\n", so tests compare against the program's own texts whichever
// form a system hands back.

#include <windows.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;

// How long a test waits for something that should happen promptly (a box, an exit). Generous:
// a cold Wine prefix is slow on its first start.
inline constexpr std::chrono::milliseconds kPatience = 30s;

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);
// `wide` in code page `code_page`; config.ini is read in the ANSI code page, 1252 in the prefixes.
std::string Encoded(std::wstring_view wide, unsigned code_page);

// A fresh folder under the system's temporary folder, removed with all it holds at the end.
class TempHome {
  public:
    explicit TempHome(std::wstring_view label = L"home");
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;
    ~TempHome();

    const std::wstring& path() const { return path_; }
    std::wstring File(std::wstring_view name) const { return path_ + L"\\" + std::wstring(name); }

  private:
    std::wstring path_;
};

// The folder that holds this test program and everything it runs: the build's kit folder, or
// the unpacked test kit on a Windows machine. Tests find their helpers here and nowhere else,
// so that the kit works wherever it is unpacked.
std::wstring KitFolder();
// A file in the kit folder: a helper program, a probe library or a fixture.
std::wstring KitFile(std::wstring_view name);
// The tarrowind.exe under test, in the kit folder.
std::wstring ProgramUnderTest();

// Copies `source` into `folder` under `name`; returns the new path. Fails the test on error.
std::wstring CopyProgram(const std::wstring& source, const std::wstring& folder,
                         std::wstring_view name = L"tarrowind.exe");

void WriteBytes(const std::wstring& path, std::string_view bytes);
// Every byte of the file, or nothing when it cannot be read.
std::optional<std::string> ReadBytes(const std::wstring& path);

// A started program. Ended by force on destruction if it still runs.
class Child {
  public:
    // Starts `exe` with `arguments` (appended to the quoted path) in `working_folder` (its own
    // folder when empty).
    static Child Start(const std::wstring& exe, std::wstring_view arguments = {},
                       std::wstring_view working_folder = {});
    // Full control: `application` goes to lpApplicationName as it is (a relative one is
    // resolved against this process's current folder).
    static Child StartByCommandLine(std::wstring command_line, const std::wstring& application,
                                    const std::wstring& working_folder);

    Child(Child&& other) noexcept;
    Child& operator=(Child&&) = delete;
    Child(const Child&) = delete;
    ~Child();

    bool started() const { return process_ != nullptr; }
    DWORD pid() const { return pid_; }
    DWORD start_error() const { return start_error_; }
    // The exit code once it has ended within `timeout`, else nothing.
    std::optional<DWORD> WaitForExit(std::chrono::milliseconds timeout = kPatience) const;
    bool Running() const;
    void Terminate() const;

  private:
    Child() = default;
    HANDLE process_ = nullptr;
    DWORD pid_ = 0;
    DWORD start_error_ = 0;
};

// The first top-level window of process `pid` whose class is `class_name`, or null. With
// `visible_only`, hidden windows are passed over; with a `title`, only a window of exactly that
// title counts.
HWND TopLevelWindowOf(DWORD pid, std::wstring_view class_name, bool visible_only = false,
                      std::optional<std::wstring_view> title = std::nullopt);
// A window's text (UTF-8): a top-level window's title, the program's status on its tray window.
std::string WindowText(HWND window);

// Top-level message boxes of process `pid` with the program's notice title.
std::vector<HWND> NoticeBoxes(DWORD pid);
// Waits for the first such box; nothing when none appeared in time or the process ended.
std::optional<HWND> WaitForNoticeBox(const Child& child,
                                     std::chrono::milliseconds timeout = kPatience);
// The box's text (UTF-8, line breaks as "\n").
std::string NoticeText(HWND box);
// Presses OK.
void PressOk(HWND box);

// A box (class #32770) as the test program first saw it. Its title and text are read the first
// time the harness finds it (NoticeBoxes, BoxesOf), because they may not read back later: OK
// hides a box at once, but its thread destroys it only a moment later, and meanwhile its text
// can read back empty. A failure that finds such a box still says which one it was.
struct SeenBox {
    HWND window = nullptr;
    std::string title;      // UTF-8
    std::string text;       // UTF-8, line breaks as "\n"
    bool visible = false;   // now, when BoxesOf looked
    bool answered = false;  // PressOk was sent to it
};
// Every top-level box of process `pid` that exists now, whatever its title, shown or hidden.
std::vector<SeenBox> BoxesOf(DWORD pid);
// One line per box, for a failure message: title, text as first read, shown or hidden, and
// whether the test had answered it.
std::string Describe(const std::vector<SeenBox>& boxes);
// Waits for the next notice of `child`, reads it, presses OK and waits for the box to go, so
// that the next look finds the notice after it; its text. Fails the test, with what the prefix
// shows, when no notice came.
std::string ReadAndDismissNotice(const Child& child);

// What the prefix shows and runs right now, one line each: every open notice of any process
// (its title and text, also boxes of another title such as a system error), then every process
// with its id. Printed when a test gives up waiting, so that the failure names what held it.
std::string PrefixState();

// Image names of all processes in the prefix (explorer.exe, winedbg.exe, ...).
std::vector<std::wstring> RunningImageNames();
// Every process in the prefix by image name (UTF-8), and the ids of one image name.
std::map<std::string, std::vector<DWORD>> ProcessesByImage();
std::vector<DWORD> ProcessIdsOf(const std::string& image);
// When the process was created (FILETIME ticks), or 0 when it is gone.
ULONGLONG CreationTime(DWORD pid);

// A process as a test knows it: its id together with its creation time. Wine hands an id out
// again once its process has gone, so an id alone may name a later process.
struct ProcessIdentity {
    DWORD pid = 0;
    ULONGLONG created = 0;  // 0: the process had gone before it was looked at

    bool operator==(const ProcessIdentity&) const = default;
};
// The process that has the id `pid` now.
ProcessIdentity IdentityOf(DWORD pid);
// Whether that very process still runs; a later process with the same id does not count.
bool StillRuns(const ProcessIdentity& process);
// Ends that very process by force, if it still runs, and waits for it to go.
void EndProcess(const ProcessIdentity& process);

// Polls `condition` every 50 ms until it holds or `patience` has passed; its last answer.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds patience = kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

}  // namespace e2e
