/*
 * Splits paths at their last backslash or slash, which is how MakeInfo derives the home folder
 * from the executable's path.
 */
#include "info.h"

#include <utility>

namespace shell {

namespace {

std::size_t LastSeparator(std::string_view path) {
    return path.find_last_of("\\/");
}

}  // namespace

std::string FolderOf(std::string_view path) {
    const std::size_t at = LastSeparator(path);
    if (at == std::string_view::npos) {
        return {};
    }
    return std::string(path.substr(0, at));
}

std::string FileNameOf(std::string_view path) {
    const std::size_t at = LastSeparator(path);
    if (at == std::string_view::npos) {
        return std::string(path);
    }
    return std::string(path.substr(at + 1));
}

Info MakeInfo(std::string this_path) {
    Info info;
    // Must come before the next line moves this_path away; "C:\Games\a.exe" gives "C:\Games" here.
    info.here = FolderOf(this_path);
    info.this_path = std::move(this_path);
    return info;
}

}  // namespace shell
