#pragma once
// Figures of another process that show a leak over a long run: how many handles it holds and
// how much memory it keeps. Wine leaves some of the usual counters at 0, so each figure says
// which measure it is.

#include <windows.h>

#include <cstdint>
#include <string>

namespace soak {

struct Figure {
    std::uint64_t value = 0;
    std::string measure;  // what `value` counts, for the report
};

// The handle count when the system gives one; otherwise the highest handle value that new
// handles placed into the process get (free slots fill from the bottom, so it rises with every
// handle kept). `process` needs PROCESS_QUERY_INFORMATION and PROCESS_DUP_HANDLE.
Figure HandleFigure(HANDLE process);

// Private bytes when the system gives them; otherwise the page-file usage, otherwise the
// working set.
Figure MemoryFigure(HANDLE process);

// How many threads process `pid` has.
std::uint64_t ThreadCount(DWORD pid);

// The three figures at one moment.
struct Figures {
    Figure memory;
    Figure handles;
    std::uint64_t threads = 0;
};
Figures TakeFigures(HANDLE process, DWORD pid);

}  // namespace soak
