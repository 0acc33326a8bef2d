#include <windows.h>

#include <climits>
#include <string>

#include "ansi_text.h"
#include "wtf8.h"

namespace configini {

std::string DecodeAnsi(std::string_view bytes) {
    // The call counts in int; the file layer refuses anything larger before it gets here.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        return {};
    }
    const int length = static_cast<int>(bytes.size());
    // Without MB_ERR_INVALID_CHARS the call never fails on content: undecodable bytes become
    // the code page's default character, the way every other Windows program reads the file.
    const int wide_length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
    if (wide_length <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, wide.data(), wide_length);
    return wtf8::FromUtf16(
        std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

void AppendDecodedAnsi(std::string& out, std::string_view bytes) {
    out += DecodeAnsi(bytes);
}

std::optional<std::string> EncodeAnsi(std::string_view utf8) {
    if (utf8.empty()) {
        return std::string();
    }
    const std::u16string wide16 = wtf8::ToUtf16(utf8);
    // A byte that is not WTF-8 came back as U+FFFD: refused, whatever the code page makes of it.
    if (wtf8::FromUtf16(wide16) != utf8 || wide16.size() > static_cast<std::size_t>(INT_MAX)) {
        return std::nullopt;
    }
    const auto* wide = reinterpret_cast<const wchar_t*>(wide16.data());
    const int length = static_cast<int>(wide16.size());
    const UINT code_page = GetACP();
    // With UTF-8 as the system code page (an option of Windows 10 and later) both the flag and
    // the default-character report are invalid parameters; the call then fails on a lone
    // surrogate instead, given WC_ERR_INVALID_CHARS.
    const bool utf8_page = code_page == CP_UTF8;
    const DWORD flags = utf8_page ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL used_default = FALSE;
    BOOL* const report = utf8_page ? nullptr : &used_default;
    const int size =
        WideCharToMultiByte(code_page, flags, wide, length, nullptr, 0, nullptr, report);
    if (size <= 0 || used_default) {
        return std::nullopt;
    }
    std::string out(static_cast<std::size_t>(size), '\0');
    if (WideCharToMultiByte(code_page, flags, wide, length, out.data(), size, nullptr, report) !=
            size ||
        used_default) {
        return std::nullopt;
    }
    return out;
}

}  // namespace configini
