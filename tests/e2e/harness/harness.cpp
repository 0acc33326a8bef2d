/*
 * Runs programs as child processes for the tests, finds and answers their message boxes, and
 * manages the temporary folders and files they use. A child's process id leads through EnumWindows
 * to its dialogs, whose title and text are remembered in one mutex-guarded table, so that a later
 * look gives the box as it first read and tells whether the test answered it. A bare process id
 * may be reused, so checks that outlive a process pair it with its creation time. Most failures
 * here are reported to GoogleTest without stopping the test, so callers still get a value back and
 * must cope with an empty one.
 */
#include "harness.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace e2e {

namespace {

// Compared for exact equality in NoticeBoxes: a dialog with another title is not taken for a
// notice, though BoxesOf still lists it.
constexpr std::wstring_view kNoticeTitle = L"Tarrowind v2022.08.23";
constexpr auto kPoll = 50ms;

// Works depth first, because RemoveDirectoryW removes only an empty folder. Errors are ignored, so
// a file that is still in use stays behind together with the folders above it.
void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            // Following these two entries would recurse into the folder itself without end, or
            // climb into its parent and delete what lies outside the tree.
            if (name == L"." || name == L"..") {
                continue;
            }
            const std::wstring path = folder + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path);
            } else {
                // DeleteFileW refuses a read-only file, so the attribute is cleared first.
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(search, &found));
        // Closed before the folder is removed, as an open search handle can keep the folder from
        // going away.
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

std::wstring ClassName(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

std::wstring WindowTitle(HWND window) {
    std::wstring title(2048, L'\0');
    // For a window of another process GetWindowTextW reads the stored caption and sends no
    // message, so a window that has stopped responding does not block this. A length of 0 gives an
    // empty title.
    const int length = GetWindowTextW(window, title.data(), static_cast<int>(title.size()));
    title.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return title;
}

// The string views are not copies: the caller's strings must live until EnumWindows returns. An
// unset title matches any title, and `found` stays null when nothing matches.
struct WindowSearch {
    DWORD pid;
    std::wstring_view class_name;
    bool visible_only;
    std::optional<std::wstring_view> title;
    HWND found = nullptr;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<WindowSearch*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->pid && (!search->visible_only || IsWindowVisible(window)) &&
        ClassName(window) == search->class_name &&
        (!search->title || WindowTitle(window) == *search->title)) {
        search->found = window;
        // FALSE stops the enumeration, so the first match in EnumWindows order is the one
        // returned.
        return FALSE;
    }
    return TRUE;
}

// Every box this test program has found, as it read the first time. A handle names one window
// for as long as it lives, and Wine hands the same value out again only after many thousands of
// windows: a box under a known handle but of another title is a new one.
struct Sightings {
    std::mutex mutex;
    std::map<HWND, SeenBox> boxes;
};

// One table for the whole test process, made on first use. Nothing removes entries, so a box's
// record stays after its window has closed.
Sightings& AllSightings() {
    static Sightings sightings;
    return sightings;
}

// The box as first seen: its title and text are read now unless they are known already (a box
// still being made may show its title before its text). The text is read outside the lock, as
// reading it waits on the box's thread.
SeenBox Sight(HWND box) {
    std::string title = Narrow(WindowTitle(box));
    Sightings& sightings = AllSightings();
    {
        const std::lock_guard lock(sightings.mutex);
        const auto known = sightings.boxes.find(box);
        // An entry without text does not count as known: the box may have been caught before its
        // text was set, so it is read again.
        if (known != sightings.boxes.end() && known->second.title == title &&
            !known->second.text.empty()) {
            return known->second;
        }
    }
    std::string text = NoticeText(box);
    const std::lock_guard lock(sightings.mutex);
    SeenBox& known = sightings.boxes[box];
    // The lock was released while the text was read, so the entry is checked again. A newly made
    // entry, or one left by an earlier box with another title, is replaced whole, which also drops
    // the old text and answered mark.
    if (known.window != box || known.title != title) {
        known = SeenBox{box, std::move(title), {}};
    }
    // The first text that is not empty stays. If another thread stored one in the meantime, the
    // text read here is dropped.
    if (known.text.empty()) {
        known.text = std::move(text);
    }
    return known;
}

struct DialogSearch {
    DWORD pid;
    std::vector<HWND> dialogs;
};

// Every window of class #32770 (message boxes and dialogs alike) of process `pid`, shown or not.
BOOL CALLBACK CollectDialog(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<DialogSearch*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->pid && ClassName(window) == L"#32770") {
        search->dialogs.push_back(window);
    }
    return TRUE;
}

std::vector<HWND> DialogsOf(DWORD pid) {
    DialogSearch search{pid, {}};
    EnumWindows(CollectDialog, reinterpret_cast<LPARAM>(&search));
    return search.dialogs;
}

struct AnyBoxSearch {
    std::vector<std::pair<DWORD, HWND>> boxes;
};

// Unlike CollectDialog this takes boxes of every process, but only visible ones, and keeps the
// owner's id beside each window for PrefixState.
BOOL CALLBACK CollectAnyBox(HWND window, LPARAM data) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (ClassName(window) == L"#32770" && IsWindowVisible(window)) {
        reinterpret_cast<AnyBoxSearch*>(data)->boxes.emplace_back(owner, window);
    }
    return TRUE;
}

}  // namespace

std::wstring Widen(std::string_view utf8) {
    // MultiByteToWideChar fails on a length of 0, so empty input is answered here. The lengths
    // below are passed explicitly, so no terminator is counted in the size.
    if (utf8.empty()) {
        return {};
    }
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

std::string Narrow(std::wstring_view wide) {
    return Encoded(wide, CP_UTF8);
}

// The first call measures and the second converts: L"é" is one wide character but two bytes in
// UTF-8. A character that a legacy code page lacks becomes that page's default character, without
// an error.
std::string Encoded(std::wstring_view wide, unsigned code_page) {
    if (wide.empty()) {
        return {};
    }
    const int size = WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(),
                        size, nullptr, nullptr);
    return bytes;
}

// The process id keeps test programs running side by side apart, and the counter keeps homes
// within one program apart: the third attempt in process 412 with label "hang" gives
// e2e-412-3-hang. CreateDirectoryW fails on an existing name, so a leftover folder is passed over,
// not shared. After 1000 failed attempts the path stays empty.
TempHome::TempHome(std::wstring_view label) {
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    std::wstring base = temp;
    // GetTempPathW ends its path with a backslash, which would be doubled when the folder name is
    // joined on.
    if (!base.empty() && base.back() == L'\\') {
        base.pop_back();
    }
    static int counter = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::wstring candidate = base + L"\\e2e-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                 std::to_wstring(++counter) + L"-" + std::wstring(label);
        if (CreateDirectoryW(candidate.c_str(), nullptr)) {
            path_ = std::move(candidate);
            return;
        }
    }
    ADD_FAILURE() << "could not make a temporary home folder";
}

TempHome::~TempHome() {
    // An empty path means no folder was made. RemoveTree must not run on it: its search pattern
    // would become "\*", the root of the current drive.
    if (!path_.empty()) {
        RemoveTree(path_);
    }
}

// Gives the folder of the running test executable, not the current directory, so the files beside
// it are found wherever the tests are started from.
std::wstring KitFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            ADD_FAILURE() << "GetModuleFileNameW failed: " << GetLastError();
            return {};
        }
        // A path that fills the buffer may have been cut short: try again with more room.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of(L'\\'));
}

std::wstring KitFile(std::wstring_view name) {
    return KitFolder() + L"\\" + std::wstring(name);
}

std::wstring ProgramUnderTest() {
    return KitFile(L"tarrowind.exe");
}

// Overwrites a file already at the target. The target path is returned even when the copy failed,
// and the failure is then in the test's result.
std::wstring CopyProgram(const std::wstring& source, const std::wstring& folder,
                         std::wstring_view name) {
    const std::wstring target = folder + L"\\" + std::wstring(name);
    if (!CopyFileW(source.c_str(), target.c_str(), FALSE)) {
        ADD_FAILURE() << "CopyFileW " << Narrow(source) << " failed: " << GetLastError();
    }
    return target;
}

void WriteBytes(const std::wstring& path, std::string_view bytes) {
    // CREATE_ALWAYS empties an existing file, so the bytes replace its content. The share mode of
    // 0 makes the open fail while another process holds the file open for reading or writing.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "CreateFileW " << Narrow(path) << " failed: " << GetLastError();
        return;
    }
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    EXPECT_EQ(written, bytes.size());
}

std::optional<std::string> ReadBytes(const std::wstring& path) {
    // Sharing write access lets a file be read while a running program still has it open for
    // writing. A file that cannot be opened gives nullopt, which differs from the empty string of
    // an empty file.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        bytes.append(buffer, got);
    }
    CloseHandle(file);
    return bytes;
}

Child Child::Start(const std::wstring& exe, std::wstring_view arguments,
                   std::wstring_view working_folder) {
    // The quotes keep a path with spaces together as the first argument. `arguments` is appended
    // as it stands, so the caller must quote within it.
    std::wstring command_line = L"\"" + exe + L"\"";
    if (!arguments.empty()) {
        command_line += L" ";
        command_line += arguments;
    }
    std::wstring folder(working_folder);
    // Without a working folder the program starts in the one that holds its executable, not in the
    // test's own.
    if (folder.empty()) {
        folder = exe.substr(0, exe.find_last_of(L'\\'));
    }
    return StartByCommandLine(std::move(command_line), exe, folder);
}

Child Child::StartByCommandLine(std::wstring command_line, const std::wstring& application,
                                const std::wstring& working_folder) {
    Child child;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer.
    if (!CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0,
                        nullptr, working_folder.empty() ? nullptr : working_folder.c_str(),
                        &startup, &process)) {
        // A failed start gives a Child with no process: Running() is then false, WaitForExit()
        // gives nullopt, and the error code is kept for the test to look at.
        child.start_error_ = GetLastError();
        return child;
    }
    // Only the process handle is kept. While it is open Windows does not give the process id to
    // another process, so pid() stays unambiguous for the life of the Child.
    CloseHandle(process.hThread);
    child.process_ = process.hProcess;
    child.pid_ = process.dwProcessId;
    return child;
}

// The source loses its handle, as its destructor would otherwise terminate the process that the
// new object now owns.
Child::Child(Child&& other) noexcept
    : process_(std::exchange(other.process_, nullptr)),
      pid_(other.pid_),
      start_error_(other.start_error_) {}

// A child still running is ended here, so a test that returns early on a failed assertion leaves
// no process behind.
Child::~Child() {
    if (process_ == nullptr) {
        return;
    }
    Terminate();
    CloseHandle(process_);
}

// nullopt stands both for a process that never started and for one still running at the timeout.
// The count is cast to DWORD, so the timeout must not be negative.
std::optional<DWORD> Child::WaitForExit(std::chrono::milliseconds timeout) const {
    if (process_ == nullptr) {
        return std::nullopt;
    }
    if (WaitForSingleObject(process_, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) {
        return std::nullopt;
    }
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return code;
}

bool Child::Running() const {
    return process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

void Child::Terminate() const {
    if (Running()) {
        TerminateProcess(process_, 1);
        // TerminateProcess returns before the process is gone, so this waits up to 10 s for the
        // end itself.
        WaitForSingleObject(process_, 10000);
    }
}

HWND TopLevelWindowOf(DWORD pid, std::wstring_view class_name, bool visible_only,
                      std::optional<std::wstring_view> title) {
    WindowSearch search{pid, class_name, visible_only, title};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string WindowText(HWND window) {
    return Narrow(WindowTitle(window));
}

std::vector<HWND> NoticeBoxes(DWORD pid) {
    std::vector<HWND> boxes;
    for (HWND window : DialogsOf(pid)) {
        if (WindowTitle(window) == kNoticeTitle) {
            // Called for its side effect: the text is recorded now, so a later BoxesOf can give it
            // as it first read.
            Sight(window);
            boxes.push_back(window);
        }
    }
    return boxes;
}

std::optional<HWND> WaitForNoticeBox(const Child& child, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::vector<HWND> boxes = NoticeBoxes(child.pid());
        // Boxes are looked for before the process is checked, so one that is found counts even if
        // the child is just ending. A child that has ended can show no more boxes, so the wait
        // stops early.
        if (!boxes.empty()) {
            return boxes.front();
        }
        if (!child.Running()) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(kPoll);
    }
    return std::nullopt;
}

std::string NoticeText(HWND box) {
    // The static control that holds a message box's text has the id 0xFFFF.
    std::wstring text(4096, L'\0');
    const UINT length = GetDlgItemTextW(box, 0xFFFF, text.data(), static_cast<int>(text.size()));
    text.resize(length);
    std::string utf8 = Narrow(text);
    std::string folded;
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        // Drops the \r of each \r\n pair, so "a\r\nb" becomes "a\nb" and tests can compare with
        // plain \n. A \r on its own is kept.
        if (utf8[at] == '\r' && at + 1 < utf8.size() && utf8[at + 1] == '\n') {
            continue;
        }
        folded += utf8[at];
    }
    return folded;
}

// The answer is recorded before the click, because SendMessageW returns only after the box has
// handled it and the window may be gone by then. The lock is released first, so other threads are
// not held up while the box's thread works. A box that was never sighted gets no mark.
void PressOk(HWND box) {
    {
        Sightings& sightings = AllSightings();
        const std::lock_guard lock(sightings.mutex);
        if (const auto known = sightings.boxes.find(box); known != sightings.boxes.end()) {
            known->second.answered = true;
        }
    }
    SendMessageW(box, WM_COMMAND, IDOK, 0);
}

std::vector<SeenBox> BoxesOf(DWORD pid) {
    std::vector<SeenBox> boxes;
    for (HWND window : DialogsOf(pid)) {
        SeenBox box = Sight(window);
        // Visibility can change, so it is asked anew on each call and set on the returned copy,
        // not in the table.
        box.visible = IsWindowVisible(window) != FALSE;
        boxes.push_back(std::move(box));
    }
    return boxes;
}

std::string Describe(const std::vector<SeenBox>& boxes) {
    std::string lines;
    for (const SeenBox& box : boxes) {
        std::string text = box.text;
        std::replace(text.begin(), text.end(), '\n', '|');
        lines += "box \"" + box.title + "\" \"" + text + "\", " +
                 (box.visible ? "shown" : "hidden") +
                 (box.answered ? ", answered by the test" : "") + "\n";
    }
    return lines;
}

std::string ReadAndDismissNotice(const Child& child) {
    const std::optional<HWND> box = WaitForNoticeBox(child);
    if (!box) {
        ADD_FAILURE() << "no notice box appeared\n" << PrefixState();
        return {};
    }
    std::string text = NoticeText(*box);
    PressOk(*box);
    // Waits for the window to go, as the next search could otherwise find this same box and take
    // it for a new notice.
    WaitFor([&] { return !IsWindow(*box); });
    return text;
}

// Describes the desktop for failure messages: every visible dialog of any process, with line
// breaks shown as '|' to keep one line per box, then the running processes as name(id).
std::string PrefixState() {
    std::string state;
    AnyBoxSearch search;
    EnumWindows(CollectAnyBox, reinterpret_cast<LPARAM>(&search));
    for (const auto& [pid, box] : search.boxes) {
        std::string text = NoticeText(box);
        for (char& c : text) {
            c = c == '\n' ? '|' : c;
        }
        state += "box of process " + std::to_string(pid) + ": \"" + Narrow(WindowTitle(box)) +
                 "\" \"" + text + "\"\n";
    }
    if (search.boxes.empty()) {
        state += "no box open\n";
    }
    state += "processes:";
    for (const auto& [image, pids] : ProcessesByImage()) {
        for (DWORD pid : pids) {
            state += " " + image + "(" + std::to_string(pid) + ")";
        }
    }
    return state + "\n";
}

std::map<std::string, std::vector<DWORD>> ProcessesByImage() {
    std::map<std::string, std::vector<DWORD>> found;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return found;
    }
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the structure's size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        found[Narrow(entry.szExeFile)].push_back(entry.th32ProcessID);
    }
    CloseHandle(snapshot);
    return found;
}

// The name must match the process listing exactly, including case, as the map compares strings
// byte by byte.
std::vector<DWORD> ProcessIdsOf(const std::string& image) {
    auto all = ProcessesByImage();
    auto it = all.find(image);
    return it == all.end() ? std::vector<DWORD>{} : std::move(it->second);
}

// Joins the two 32-bit halves of the FILETIME into one number. 0 means the process could not be
// opened, and OpenIfSame treats an identity with that value as no process.
ULONGLONG CreationTime(DWORD pid) {
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr) {
        return 0;
    }
    FILETIME created{}, exited{}, kernel{}, user{};
    GetProcessTimes(process, &created, &exited, &kernel, &user);
    CloseHandle(process);
    return (ULONGLONG{created.dwHighDateTime} << 32) | created.dwLowDateTime;
}

// Must be taken while the process is known to run. Later the same id may belong to another
// process, but its creation time will differ.
ProcessIdentity IdentityOf(DWORD pid) {
    return {pid, CreationTime(pid)};
}

namespace {

// Opens the process with `access` only when it is still the one `process` names.
HANDLE OpenIfSame(const ProcessIdentity& process, DWORD access) {
    if (process.created == 0) {
        return nullptr;
    }
    // The query right is added because GetProcessTimes needs it. The time is read through this
    // same handle, not by calling CreationTime, since the id could pass to another process between
    // two opens. The caller closes the returned handle.
    const HANDLE handle =
        OpenProcess(access | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process.pid);
    if (handle == nullptr) {
        return nullptr;
    }
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(handle, &created, &exited, &kernel, &user) ||
        ((ULONGLONG{created.dwHighDateTime} << 32) | created.dwLowDateTime) != process.created) {
        CloseHandle(handle);
        return nullptr;
    }
    return handle;
}

}  // namespace

bool StillRuns(const ProcessIdentity& process) {
    const HANDLE handle = OpenIfSame(process, SYNCHRONIZE);
    if (handle == nullptr) {
        return false;
    }
    // Opening is not proof of life: an ended process can still be opened while someone holds a
    // handle to it, so the wait with timeout 0 decides.
    const bool running = WaitForSingleObject(handle, 0) == WAIT_TIMEOUT;
    CloseHandle(handle);
    return running;
}

void EndProcess(const ProcessIdentity& process) {
    const HANDLE handle = OpenIfSame(process, PROCESS_TERMINATE | SYNCHRONIZE);
    if (handle == nullptr) {
        return;
    }
    TerminateProcess(handle, 1);
    // Gives the process up to 5 s to be gone, so that a StillRuns call right after this does not
    // normally see it still dying.
    WaitForSingleObject(handle, 5000);
    CloseHandle(handle);
}

std::vector<std::wstring> RunningImageNames() {
    std::vector<std::wstring> names;
    for (const auto& [name, ids] : ProcessesByImage()) {
        // Adds the name once per process, so an image with three running copies appears three
        // times.
        names.insert(names.end(), ids.size(), Widen(name));
    }
    return names;
}

}  // namespace e2e
