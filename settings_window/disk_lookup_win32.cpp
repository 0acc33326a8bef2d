#include "settings_window/disk_lookup_win32.h"

#include <windows.h>

#include "shell/wide_text_win32.h"

namespace settings_window {
namespace {

std::optional<std::string> StoredFileName(std::string_view path) {
    const std::wstring wide = shell::ToWide(path);
    // FindFirstFileW takes * and ? as wildcards: a path holding them names no one file.
    if (wide.find_first_of(L"*?") != std::wstring::npos) {
        return std::nullopt;
    }
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(wide.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    FindClose(search);
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::nullopt;
    }
    return shell::FromWide(found.cFileName);
}

}  // namespace

DiskLookup Win32DiskLookup() {
    return {&StoredFileName};
}

}  // namespace settings_window
