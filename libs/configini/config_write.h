#pragma once
// Writing config.ini when the player saves settings. The program never writes the file by
// itself; when it does write, a player must never be left with a half-written or lost file, nor
// lose a change that another program (an editor) made since the file was read.

#include <optional>
#include <string_view>

#include "refusal.h"

namespace configini {

// Writes `new_bytes` to the file at `path` (UTF-8, WTF-8 on Windows), but only when the file
// still holds exactly `read_bytes`, the bytes the change was made from. The new bytes go to a
// temporary file in the same folder, flushed to the disk, which then takes the file's place in
// one step; the file as it was is kept beside it as `<name>.bak` (one generation). Nothing when
// written; otherwise why not, in a player's words, with the file left byte for byte as it was,
// no temporary file left behind and an older `<name>.bak` untouched.
std::optional<Refusal> WriteConfigSafely(std::string_view path, std::string_view read_bytes,
                                         std::string_view new_bytes);

}  // namespace configini
