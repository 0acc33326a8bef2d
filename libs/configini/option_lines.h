#pragma once
// Where one option of config.ini lies in the file's bytes, found by the same line rules as the
// INI reader (ini_reader.h) but on the bytes as they are, so that an edit can change exactly
// those bytes and keep the rest. Only for a text that loads: lines that the reader would refuse
// are not looked at closely.
//
// The bytes are in the ANSI code page. Everything that decides what a line is (line ends,
// blanks below 0x40, '=', ':', '#', ';', '[') is a single byte that no code page uses as the
// second byte of a character; names are decoded before they are compared.

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace configini {

struct ByteRange {
    std::size_t begin = 0;
    std::size_t end = 0;
};

struct OptionLines {
    bool section_found = false;
    bool option_found = false;
    // With option_found: the value's bytes on the option's line, without the blanks around it
    // (an empty value: the place after the blanks that follow the delimiter), and the lines
    // that continue it, with the empty lines among them, each with its line end.
    ByteRange value;
    std::vector<ByteRange> continuation;
    // With section_found and not option_found: where a new option's line goes (after the
    // section's last option line and its continuations, or after the header when it has none)
    // and the blanks the new line begins with: those of the line before it, so that the lines
    // after it read as before (or of the next header, when that is indented deeper than an
    // empty section's own). The line before it may be the file's last, without a line end.
    std::size_t insert_at = 0;
    std::string_view indent;
};

// `section` exactly as written in its header ("DEFAULT" for the DEFAULT section), `option` in
// any case (UTF-8 both).
OptionLines FindOptionLines(std::string_view bytes, std::string_view section,
                            std::string_view option);

// The first line end of `bytes` ("\r\n", "\n" or "\r"), or "\n" when it has none.
std::string_view FirstLineBreak(std::string_view bytes);

// The text of the file's last line is empty or only blanks; true for an empty file.
bool LastLineIsBlank(std::string_view bytes);

}  // namespace configini
