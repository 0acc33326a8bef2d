#pragma once
// UTF-8/WTF-8 inside, UTF-16 at the Win32 call. On Windows wchar_t is 16-bit, so the
// conversions of libs/wtf8 serve directly.

#include <string>
#include <string_view>

#include "wtf8.h"

namespace shell {

inline std::wstring ToWide(std::string_view text) {
    const std::u16string wide = wtf8::ToUtf16(text);
    return std::wstring(reinterpret_cast<const wchar_t*>(wide.data()), wide.size());
}

inline std::string FromWide(std::wstring_view text) {
    return wtf8::FromUtf16(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

}  // namespace shell
