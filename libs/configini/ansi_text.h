#pragma once
// config.ini is text in the system's ANSI code page. Decoding it is the only place where that
// code page matters: everything after works on UTF-8.

#include <optional>
#include <string>
#include <string_view>

namespace configini {

// Bytes in the ANSI code page to UTF-8 (WTF-8 on Windows). Never fails: every byte decodes to
// some character, as Windows itself decodes it.
std::string DecodeAnsi(std::string_view bytes);

// The same, added to the end of `out`. Outside Windows the code page has one byte per
// character, so a file may be decoded piece by piece as it is read; on Windows, where it may
// have two, give whole texts only.
void AppendDecodedAnsi(std::string& out, std::string_view bytes);

// UTF-8 text in the ANSI code page, for writing into config.ini; nothing when a character has
// no place in that code page (or the text is not UTF-8). Never a '?' or a look-alike in its
// place: a path written so would name another file.
std::optional<std::string> EncodeAnsi(std::string_view utf8);

}  // namespace configini
