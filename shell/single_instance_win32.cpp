#include <windows.h>

#include <string>

#include "single_instance.h"
#include "wide_text_win32.h"

namespace shell {

bool ClaimSingleInstance(std::string_view here) {
    std::wstring folder = ToWide(here);
    // Full Unicode upper-casing, as the file system folds names ("ä" and "Ä" are one folder).
    if (!folder.empty()) {
        CharUpperBuffW(folder.data(), static_cast<DWORD>(folder.size()));
    }
    const std::u16string name = SingleInstanceName(
        std::u16string_view(reinterpret_cast<const char16_t*>(folder.data()), folder.size()));
    // The handle is deliberately never closed: the mutex marks this copy for as long as the
    // process lives, and the system releases it when the process ends, however it ends.
    const HANDLE mutex =
        CreateMutexW(nullptr, FALSE, reinterpret_cast<const wchar_t*>(name.c_str()));
    const DWORD error = GetLastError();
    if (mutex != nullptr && error == ERROR_ALREADY_EXISTS) {
        return false;
    }
    // Access denied means the object exists but belongs to another security context: a copy
    // in this folder runs under another account on the same session. Let this one run: the
    // guard is for a user's double start, not a lock across accounts.
    return true;
}

}  // namespace shell
