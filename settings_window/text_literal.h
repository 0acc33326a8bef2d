#pragma once
// A text as the settings window writes it into config.ini when it is not a path: raw (r'...'),
// as the README writes texts, when the raw form holds it exactly; else an escaped text ('...'
// with Python's escapes), which holds any text on one line, characters that the ANSI code page
// has no place for included.

#include <optional>
#include <string>
#include <string_view>

namespace settings_window {

// The literal for `text` (UTF-8, WTF-8 for lone surrogates), which reads back as `text` itself;
// nothing for a text with a line break (CR or LF), which no line of config.ini can hold in a
// literal of one line, or one that is not WTF-8.
std::optional<std::string> TextLiteral(std::string_view text);

}  // namespace settings_window
