/*
 * Walks a snapshot of the process table, asks the system for the image path of each process id in
 * it, and returns the paths sorted with repeats removed. A process that cannot be opened or read
 * is skipped, and a failed snapshot gives an empty list. Sorting and removing repeats share the
 * same case-blind comparison, which the second step relies on.
 */
#include "settings_window/running_programs_win32.h"

#include <windows.h>
// After windows.h, which it builds on.
#include <tlhelp32.h>

#include <algorithm>
#include <optional>

namespace settings_window {
namespace {

// The result is a view into `path` and must not outlive it. In C:\GW\a.exe the last separator is
// at 5, so a.exe is returned.
std::wstring_view FileNameOf(std::wstring_view path) {
    const std::size_t last = path.find_last_of(L"\\/");
    return last == std::wstring_view::npos ? path : path.substr(last + 1);
}

// Lengths are passed because a view need not end in a null.
bool SameIgnoringCase(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

bool LessIgnoringCase(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_LESS_THAN;
}

std::optional<std::wstring> ImagePath(DWORD process_id) {
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
    if (process == nullptr) {
        return std::nullopt;
    }
    std::wstring path(MAX_PATH, L'\0');
    DWORD size = 0;
    BOOL read = FALSE;
    // A path past MAX_PATH is told by ERROR_INSUFFICIENT_BUFFER: try once with room for any.
    for (const DWORD room : {static_cast<DWORD>(MAX_PATH), static_cast<DWORD>(32768)}) {
        path.resize(room);
        // In: the buffer's room; out: the length without the null. Hence it is set anew for each
        // try.
        size = room;
        read = QueryFullProcessImageNameW(process, 0, path.data(), &size);
        if (read || GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
            break;
        }
    }
    CloseHandle(process);
    if (!read) {
        return std::nullopt;
    }
    path.resize(size);
    return path;
}

}  // namespace

std::vector<std::wstring> RunningProgramPaths() {
    std::vector<std::wstring> paths;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return paths;
    }
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (std::optional<std::wstring> path = ImagePath(entry.th32ProcessID)) {
            paths.push_back(std::move(*path));
        }
    }
    CloseHandle(snapshot);
    std::sort(paths.begin(), paths.end(), [](const std::wstring& a, const std::wstring& b) {
        const std::wstring_view name_a = FileNameOf(a);
        const std::wstring_view name_b = FileNameOf(b);
        // The full path breaks ties between equal names, so repeats of one path end up adjacent,
        // as std::unique needs.
        if (!SameIgnoringCase(name_a, name_b)) {
            return LessIgnoringCase(name_a, name_b);
        }
        return LessIgnoringCase(a, b);
    });
    paths.erase(std::unique(paths.begin(), paths.end(),
                            [](const std::wstring& a, const std::wstring& b) {
                                return SameIgnoringCase(a, b);
                            }),
                paths.end());
    return paths;
}

}  // namespace settings_window
