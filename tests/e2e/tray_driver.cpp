/*
 * Starts the program under test, works its tray icon and menu through window messages, and checks
 * which tools it launched. Waiting for a window polls by process id and class; the handle found is
 * what the message-posting functions take. Menu contents come back from the other process through
 * a hook library and a temporary file. Launched tools are tracked through their shared journal,
 * whose process ids are turned into identities that later waits and ordering rely on. Posted
 * messages return before they are handled, so a caller has to wait for their effect.
 */
#include "tray_driver.h"

#include <shellapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>
#include <utility>

namespace e2e_tray {
namespace {

using namespace std::chrono_literals;

// The predicate stores each lookup in `found`, so after a timeout it holds the null of the last
// try and the result of WaitFor is not needed.
std::optional<HWND> WaitForWindow(DWORD pid, const wchar_t* class_name, bool visible_only,
                                  std::chrono::milliseconds timeout) {
    HWND found = nullptr;
    e2e::WaitFor(
        [&] { return (found = e2e::TopLevelWindowOf(pid, class_name, visible_only)) != nullptr; },
        timeout);
    return found != nullptr ? std::optional<HWND>(found) : std::nullopt;
}

// The shell knows an icon by its window and identifier together. uFlags stays 0, so a modify with
// this data changes nothing and only tells whether the icon exists.
NOTIFYICONDATAW IconOf(HWND tray) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = tray;
    data.uID = kIconId;
    return data;
}

}  // namespace

std::optional<HWND> WaitForTrayWindow(DWORD pid, std::chrono::milliseconds timeout) {
    return WaitForWindow(pid, L"TarrowindTray", false, timeout);
}

Running StartWithTray(const std::wstring& exe) {
    Running running{e2e::Child::Start(exe)};
    // EXPECT rather than ASSERT, since gtest's ASSERT macros cannot be used in a function that
    // returns a value. After a failure the caller still gets a Running, with a null tray.
    EXPECT_TRUE(running.child.started())
        << "CreateProcessW failed: " << running.child.start_error();
    const std::optional<HWND> tray = WaitForTrayWindow(running.child.pid());
    EXPECT_TRUE(tray.has_value()) << "no TarrowindTray window";
    running.tray = tray.value_or(nullptr);
    return running;
}

void OpenMenuThroughIcon(HWND tray, int x, int y) {
    // This is the layout of notification icon version 4: the screen point in wparam, the event in
    // the low word of lparam and the icon identifier in the high word. Each coordinate is cut to
    // 16 bits.
    PostMessageW(tray, kCallbackMessage, MAKEWPARAM(x, y), MAKELPARAM(WM_CONTEXTMENU, kIconId));
}

std::optional<HWND> WaitForPopupMenu(DWORD pid, std::chrono::milliseconds timeout) {
    return WaitForWindow(pid, L"#32768", true, timeout);
}

std::optional<std::vector<MenuItem>> MenuItems(HWND popup) {
    // The menu belongs to the program's process, so a hook library reads it there.
    const HMODULE probe = LoadLibraryW(e2e::KitFile(L"tray_menu_probe.dll").c_str());
    if (probe == nullptr) {
        ADD_FAILURE() << "the menu probe library did not load";
        return std::nullopt;
    }
    const auto hook =
        reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(probe, "ProbeHook")));
    // The hook is limited to the thread that owns the popup, so no other thread gets the probe.
    const DWORD thread = GetWindowThreadProcessId(popup, nullptr);
    const HHOOK installed =
        hook != nullptr ? SetWindowsHookExW(WH_CALLWNDPROC, hook, probe, thread) : nullptr;
    if (installed == nullptr) {
        ADD_FAILURE() << "the menu probe could not be hooked in: " << GetLastError();
        FreeLibrary(probe);
        return std::nullopt;
    }
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring file =
        std::wstring(temp) + L"tarrowind-menu-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    // A file left by an earlier read would otherwise pass for this answer if the probe wrote
    // nothing.
    DeleteFileW(file.c_str());
    // A pointer to the path would mean nothing in the other process; a global atom carries the
    // text across as a number.
    const ATOM atom = GlobalAddAtomW(file.c_str());
    DWORD_PTR ignored = 0;
    // Sent, not posted: a WH_CALLWNDPROC hook sees only sent messages, and the call waits for the
    // reply before the atom and the hook are removed. Its result is ignored, as a missing file
    // below shows the failure.
    SendMessageTimeoutW(popup, RegisterWindowMessageW(L"TarrowindTestReadMenu"), atom, 0,
                        SMTO_ABORTIFHUNG, 10000, &ignored);
    GlobalDeleteAtom(atom);
    UnhookWindowsHookEx(installed);
    FreeLibrary(probe);

    const std::optional<std::string> bytes = e2e::ReadBytes(file);
    DeleteFileW(file.c_str());
    if (!bytes) {
        return std::nullopt;
    }
    std::vector<MenuItem> items;
    std::istringstream lines(*bytes);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            ADD_FAILURE() << "the menu probe wrote a line without its check state: " << line;
            return std::nullopt;
        }
        // A line "1", tab, "Exit" gives the label "Exit", checked. Only the first tab splits, so a
        // tab inside the label stays in it.
        items.push_back(MenuItem{line.substr(tab + 1), line.substr(0, tab) == "1"});
    }
    return items;
}

std::optional<std::vector<std::string>> MenuLabels(HWND popup) {
    const std::optional<std::vector<MenuItem>> items = MenuItems(popup);
    if (!items) {
        return std::nullopt;
    }
    std::vector<std::string> labels;
    for (const MenuItem& item : *items) {
        labels.push_back(item.label);
    }
    return labels;
}

void CloseMenu(HWND popup) {
    PostMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);
}

void PostCommand(HWND tray, int id) {
    PostMessageW(tray, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

bool IconPresent(HWND tray) {
    NOTIFYICONDATAW data = IconOf(tray);
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

void RemoveIconBehindItsBack(HWND tray) {
    NOTIFYICONDATAW data = IconOf(tray);
    Shell_NotifyIconW(NIM_DELETE, &data);
}

Tools LayOutTools(const std::wstring& folder) {
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring standin = e2e::KitFile(L"standin.exe");
    for (const wchar_t* name : {L"Launcher.exe", L"Toolbox.exe", L"TexMod.exe", L"uMod.exe"}) {
        e2e::CopyProgram(standin, folder, name);
    }
    return Tools{folder, folder + L"\\standin.journal"};
}

std::vector<JournalStart> ReadJournal(const Tools& tools) {
    std::vector<JournalStart> starts;
    const std::optional<std::string> bytes = e2e::ReadBytes(tools.journal);
    if (!bytes) {
        // No journal yet means no start yet, so this is an empty list and not a failure.
        return starts;
    }
    std::istringstream lines(*bytes);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            continue;
        }
        const std::size_t second = line.find('\t', tab + 1);
        JournalStart start;
        start.image_name = line.substr(0, tab);
        // For "Toolbox.exe", tab, "1234", tab, the tabs are at 11 and 16, so four characters from
        // 12 are taken. The identity is looked up now, not taken from the journal's creation time.
        start.process =
            e2e::IdentityOf(static_cast<DWORD>(std::stoul(line.substr(tab + 1, second - tab - 1))));
        starts.push_back(start);
    }
    return starts;
}

std::vector<JournalStart> WaitForStarts(const Tools& tools, std::size_t count,
                                        std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The journal is read before the deadline is checked, so even a zero timeout gets one
        // read. On timeout the short list is returned, so check its size before indexing.
        std::vector<JournalStart> starts = ReadJournal(tools);
        if (starts.size() >= count) {
            return starts;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << starts.size() << " of " << count << " starts in the journal\n"
                          << e2e::PrefixState();
            return starts;
        }
        std::this_thread::sleep_for(100ms);
    }
}

std::vector<std::string> CreationOrder(const std::vector<JournalStart>& starts) {
    std::vector<std::pair<ULONGLONG, std::string>> created;
    for (const JournalStart& start : starts) {
        // A creation time of 0 becomes the largest value: times 0, 50, 20 for A, B, C give C, B,
        // A. The stable sort keeps equal times in journal order.
        const ULONGLONG when = start.process.created != 0 ? start.process.created : ~0ULL;
        created.emplace_back(when, start.image_name);
    }
    std::stable_sort(created.begin(), created.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    for (const auto& entry : created) {
        names.push_back(entry.second);
    }
    return names;
}

bool ProcessRunning(const JournalStart& start) {
    return e2e::StillRuns(start.process);
}

bool WaitUntilEnded(const std::vector<JournalStart>& starts, std::chrono::milliseconds timeout) {
    return e2e::WaitFor(
        [&] {
            // An empty list counts as ended.
            return std::none_of(starts.begin(), starts.end(),
                                [](const JournalStart& start) { return ProcessRunning(start); });
        },
        timeout);
}

namespace {

// The full path of the process's executable, or nothing.
std::wstring ImagePath(DWORD pid) {
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr) {
        return {};
    }
    wchar_t path[MAX_PATH * 4] = {};
    DWORD size = MAX_PATH * 4;
    const BOOL ok = QueryFullProcessImageNameW(process, 0, path, &size);
    CloseHandle(process);
    return ok ? std::wstring(path, size) : std::wstring();
}

}  // namespace

void EndStandIns(const Tools& tools) {
    // The closing backslash keeps a folder "tools" from matching programs in "tools2".
    const std::wstring prefix = tools.folder + L"\\";
    // The list is taken once, so a tool started after this point is not ended; end the program
    // that starts them first.
    for (const auto& [image, pids] : e2e::ProcessesByImage()) {
        for (DWORD pid : pids) {
            // Taken before the path is read: should the id pass to another process meanwhile,
            // EndProcess leaves that one alone.
            const e2e::ProcessIdentity process = e2e::IdentityOf(pid);
            const std::wstring path = ImagePath(pid);
            // The length check comes first because the comparison reads prefix.size() characters
            // of the path. Case is ignored, as Windows paths do.
            if (path.size() > prefix.size() &&
                CompareStringOrdinal(path.c_str(), static_cast<int>(prefix.size()), prefix.c_str(),
                                     static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL) {
                e2e::EndProcess(process);
            }
        }
    }
}

}  // namespace e2e_tray
