#pragma once
// Cuts a configured tool path into its folder and its image name.

#include <optional>
#include <string>
#include <string_view>

namespace supervision {

struct PathParts {
    std::string folder;
    std::string image_name;
    bool operator==(const PathParts&) const = default;
};

// Splits at the last backslash or, when there is none, at the last forward slash; either part
// may be the empty text ("C:\tools\" has no image name). A path without any separator gives
// nothing: both parts are the empty value.
std::optional<PathParts> SplitPathExe(std::string_view path);

}  // namespace supervision
