#pragma once
// What must hold for every edit of config.ini's text, checked by the unit tests over a corpus
// of files and by the fuzzer over arbitrary ones.

#include <optional>
#include <string>
#include <string_view>

namespace editcheck {

// Sets `option` of `section` to `literal` (UTF-8, a literal that the ANSI code page holds) in
// `bytes`, a text that loads, and checks the result:
// - the edit is not refused, and the new text loads;
// - the reader makes of it what it made of `bytes`, with only that option's raw text changed
//   (or the option added at the end of its section, or the section added at the end);
// - the lines before and after the edited ones are byte for byte those of `bytes`, no new line
//   end appears that the file did not use, and the lines between are kept comments or the
//   option's own (its line, its continuation lines and the empty lines among them);
// - setting the option to the raw text it already has gives back `bytes` exactly.
// Nothing when all of it holds, else what did not.
std::optional<std::string> CheckEdit(std::string_view bytes, std::string_view section,
                                     std::string_view option, std::string_view literal);

}  // namespace editcheck
