#pragma once
// What CreateProcessW is given to start folder\name: the program's full path as the
// application name (so the search path never picks another program), the working folder
// fully qualified, and the command line of the quoted path and the arguments.

#include <string>
#include <string_view>

namespace process {

struct ProgramPaths {
    std::wstring application;
    std::wstring working_folder;  // empty for none: CreateProcessW wants nullptr, not ""
    std::wstring command_line;
};

// Relative paths are taken against the program's current folder.
ProgramPaths ProgramPathsOf(std::string_view folder, std::string_view name,
                            std::string_view arguments);

}  // namespace process
