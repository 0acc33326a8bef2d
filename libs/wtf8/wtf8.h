#pragma once
// Text inside the program is UTF-8 in std::string. Settings escapes can name any code point,
// lone surrogates included, and Windows file names may hold those, so the encoding is WTF-8:
// UTF-8 that also carries unpaired surrogates, three bytes each. A paired surrogate is never
// stored as two halves: appending a low half right after a high one joins them.

#include <string>
#include <string_view>

namespace wtf8 {

// Appends one code point (0 to 0x10FFFF, surrogates allowed) to `out`.
void Append(std::string& out, char32_t code_point);

// UTF-16 (as Windows' wide text) to WTF-8 and back. Unpaired surrogates round-trip. Bytes that
// are not WTF-8 become U+FFFD, one per bad byte, so a conversion never fails.
std::string FromUtf16(std::u16string_view text);
std::u16string ToUtf16(std::string_view text);

// Decodes the code point at `at` and advances `at`; returns U+FFFD for a bad byte.
char32_t Next(std::string_view text, std::size_t& at);

}  // namespace wtf8
