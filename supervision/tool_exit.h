#pragma once
// The tools' slots, and the end of a tool's process as the exit watch sees it.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace supervision {

// The image-name slot of each tool, in supervision order.
enum class Slot : std::size_t { GW_LAUNCHER_EXE, GW_TOOLBOX_EXE, OPENTEXMOD_EXE, UMOD_EXE };
inline constexpr std::size_t kSlotCount = 4;

// A tool's process that ended by itself, as the watcher saw it: how long it had run, and the
// code it ended with.
struct ToolExit {
    Slot slot;
    std::uint32_t pid = 0;
    std::chrono::milliseconds lived{0};
    std::uint32_t exit_code = 0;
};

}  // namespace supervision
