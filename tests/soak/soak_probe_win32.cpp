/*
 * Measures another process's memory, handles and threads from outside. Memory and handle readings
 * fall back to a rougher source when the preferred counter reads 0, and each carries a label
 * naming its source, since values from different sources can't be compared. The thread count has
 * no fallback and no label.
 */
#include "soak_probe_win32.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <vector>

namespace soak {
namespace {

constexpr int kProbes = 256;

// Copies one event into the process up to 256 times and returns the largest handle value received,
// or 0 if none could be placed. The copies stay open until the placing loop ends, because closing
// each at once could let the same slot be handed out again. The process handle needs
// PROCESS_DUP_HANDLE access.
std::uint64_t HighestPlacedHandle(HANDLE process) {
    const HANDLE source = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (source == nullptr) {
        return 0;
    }
    std::vector<HANDLE> placed;
    for (int i = 0; i < kProbes; ++i) {
        HANDLE copy = nullptr;
        if (DuplicateHandle(GetCurrentProcess(), source, process, &copy, 0, FALSE,
                            DUPLICATE_SAME_ACCESS)) {
            placed.push_back(copy);
        }
    }
    std::uint64_t highest = 0;
    for (HANDLE copy : placed) {
        highest = std::max<std::uint64_t>(highest, reinterpret_cast<std::uintptr_t>(copy));
        // Closes the copy inside the other process by taking it back here.
        HANDLE back = nullptr;
        if (DuplicateHandle(process, copy, GetCurrentProcess(), &back, 0, FALSE,
                            DUPLICATE_CLOSE_SOURCE | DUPLICATE_SAME_ACCESS)) {
            CloseHandle(back);
        }
    }
    CloseHandle(source);
    return highest;
}

}  // namespace

Figure HandleFigure(HANDLE process) {
    DWORD count = 0;
    if (GetProcessHandleCount(process, &count) && count != 0) {
        return {count, "handle count"};
    }
    return {HighestPlacedHandle(process),
            "highest handle value placed into it (handle count reads 0)"};
}

Figure MemoryFigure(HANDLE process) {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    // The size tells the call that the extended structure, which holds PrivateUsage, is passed
    // through the base pointer type.
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                              sizeof counters)) {
        return {0, "no memory figure"};
    }
    if (counters.PrivateUsage != 0) {
        return {counters.PrivateUsage, "private bytes"};
    }
    if (counters.PagefileUsage != 0) {
        return {counters.PagefileUsage, "page-file usage (private bytes read 0)"};
    }
    return {counters.WorkingSetSize, "working set (private bytes and page-file usage read 0)"};
}

std::uint64_t ThreadCount(DWORD pid) {
    // A thread snapshot covers the whole system whatever process id is given, hence the owner
    // check in the loop.
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return 0;
    }
    std::uint64_t count = 0;
    THREADENTRY32 entry{};
    // Thread32First fails unless the size is set beforehand, and the count would then stay 0.
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        count += entry.th32OwnerProcessID == pid ? 1 : 0;
    }
    CloseHandle(snapshot);
    return count;
}

Figures TakeFigures(HANDLE process, DWORD pid) {
    return {MemoryFigure(process), HandleFigure(process), ThreadCount(pid)};
}

}  // namespace soak
