#include "supervision/split_path.h"

namespace supervision {

std::optional<PathParts> SplitPathExe(std::string_view path) {
    // A backslash wins over any forward slash, even one that comes after it. Both separators
    // are ASCII, so a byte search never cuts a multi-byte character.
    std::size_t at = path.rfind('\\');
    if (at == std::string_view::npos) {
        at = path.rfind('/');
    }
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    return PathParts{std::string(path.substr(0, at)), std::string(path.substr(at + 1))};
}

}  // namespace supervision
