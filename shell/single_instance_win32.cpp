#include "single_instance_win32.h"

#include <string>
#include <utility>

#include "single_instance.h"
#include "wide_text_win32.h"

namespace shell {

std::optional<SingleInstance> SingleInstance::Claim(std::string_view here) {
    std::wstring folder = ToWide(here);
    // Full Unicode upper-casing, as the file system folds names ("ä" and "Ä" are one folder).
    if (!folder.empty()) {
        CharUpperBuffW(folder.data(), static_cast<DWORD>(folder.size()));
    }
    const std::u16string name = SingleInstanceName(
        std::u16string_view(reinterpret_cast<const char16_t*>(folder.data()), folder.size()));
    // The object itself is the mark, not its ownership: it lives for as long as a handle to it
    // is open, and the system closes the handle when the process ends, however it ends.
    const HANDLE mutex =
        CreateMutexW(nullptr, FALSE, reinterpret_cast<const wchar_t*>(name.c_str()));
    const DWORD error = GetLastError();
    if (mutex != nullptr && error == ERROR_ALREADY_EXISTS) {
        // Closed at once: held until this copy has ended, the handle would keep the mark alive
        // after the supervising copy has given it up, and refuse a corrected copy started then.
        CloseHandle(mutex);
        return std::nullopt;
    }
    // A null handle with access denied means the object exists but belongs to another security
    // context: a copy in this folder runs under another account on the same session. Let this
    // one run: the guard is for a user's double start, not a lock across accounts.
    return SingleInstance(mutex);
}

SingleInstance::SingleInstance(SingleInstance&& other) noexcept
    : mutex_(std::exchange(other.mutex_, nullptr)) {}

SingleInstance::~SingleInstance() {
    Release();
}

void SingleInstance::Release() {
    if (mutex_ != nullptr) {
        CloseHandle(std::exchange(mutex_, nullptr));
    }
}

}  // namespace shell
