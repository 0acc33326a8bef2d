/*
 * Ties a process id to one particular process and compares image file names. OpenIdentified opens
 * by id first and then reads the creation time through that same handle, so the check and the
 * handle it returns concern one process. ImageFileNameIs cuts the image path to its last part and
 * leaves the comparison to SameFileName.
 */
#include "process/process_identity_win32.h"

#include <string>

namespace process {

bool SameFileName(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::uint64_t CreationTime(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) {
        return 0;
    }
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined; high 1 and low 5
    // give 4294967301.
    return (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

bool ImageFileNameIs(HANDLE process, std::wstring_view name) {
    // An image path may be longer than MAX_PATH (a game installed deep in a library folder).
    std::wstring path(MAX_PATH * 2, L'\0');
    DWORD length = static_cast<DWORD>(path.size());
    if (!QueryFullProcessImageNameW(process, 0, path.data(), &length)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
            return false;
        }
        path.assign(32768, L'\0');
        // The call reads the buffer's size from `length` and writes the path's length back, so it
        // is set anew for the second try.
        length = static_cast<DWORD>(path.size());
        if (!QueryFullProcessImageNameW(process, 0, path.data(), &length)) {
            return false;
        }
    }
    path.resize(length);
    // In C:\Games\Gw.exe the last slash is at 8, so the name starts at 9.
    const std::size_t slash = path.find_last_of(L"\\/");
    const std::wstring_view file = slash == std::wstring::npos
                                       ? std::wstring_view(path)
                                       : std::wstring_view(path).substr(slash + 1);
    return SameFileName(file, name);
}

OwnedHandle OpenIdentified(const ProcessIdentity& identity, DWORD access) {
    if (identity.pid == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return {};
    }
    OwnedHandle process(OpenProcess(access | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                    static_cast<DWORD>(identity.pid)));
    if (!process.valid()) {
        return {};
    }
    if (identity.created != 0 && CreationTime(process.get()) != identity.created) {
        // The id names a later process: to the caller, as good as gone.
        process.Close();
        // Set after Close, because CloseHandle may change the last error itself.
        SetLastError(ERROR_INVALID_PARAMETER);
        return {};
    }
    return process;
}

}  // namespace process
