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

}  // namespace configini
