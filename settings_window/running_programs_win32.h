#pragma once
// The programs running now, by their full paths, for the settings window's Running programs…

#include <string>
#include <vector>

namespace settings_window {

// Every distinct program file that a running process was started from, sorted by file name;
// processes whose path this program may not read (the system's, another user's) are left out.
std::vector<std::wstring> RunningProgramPaths();

}  // namespace settings_window
