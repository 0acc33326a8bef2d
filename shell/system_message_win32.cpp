/*
 * Turns Win32 codes and HRESULTs into the system's message text, falling back to the bare number.
 */
#include "system_message_win32.h"

#include <cstdio>

#include "wide_text_win32.h"

namespace shell {
namespace {

std::string LookUp(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring_view text;
    if (length != 0 && buffer != nullptr) {
        text = std::wstring_view(buffer, length);
    }
    // "Access is denied.\r\n" becomes "Access is denied".
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' ||
                             text.back() == L' ' || text.back() == L'.')) {
        text.remove_suffix(1);
    }
    // `text` only views the buffer, so it is converted before LocalFree.
    std::string message = FromWide(text);
    if (buffer != nullptr) {
        LocalFree(buffer);
    }
    return message;
}

}  // namespace

std::string SystemMessage(DWORD code) {
    std::string message = LookUp(code);
    return message.empty() ? "Error " + std::to_string(code) : message;
}

std::string SystemMessageForResult(HRESULT result) {
    // 0x80070005 has the Win32 facility and is looked up as 5; 0x80004005 does not and is looked
    // up whole.
    if (HRESULT_FACILITY(result) == FACILITY_WIN32) {
        return SystemMessage(HRESULT_CODE(result));
    }
    std::string message = LookUp(static_cast<DWORD>(result));
    if (message.empty()) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
        message = std::string("Error ") + code;
    }
    return message;
}

}  // namespace shell
