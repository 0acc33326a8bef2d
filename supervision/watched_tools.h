#pragma once
// The process the exit watch holds for each tool, the one whose end was seen last, and whether
// its windows stopped answering the hang checks. One record, since "not responding" holds only
// while its process is still the watched one: an end seen meanwhile has the last word.

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>

#include "supervision/status_signal.h"
#include "supervision/tool_exit.h"

namespace supervision {

using WatchedPids = std::array<std::optional<std::uint32_t>, kSlotCount>;

class WatchedTools {
  public:
    // `status` is told of each change: the status shows "not responding", and the hang checks
    // wake for a tool that is watched now.
    explicit WatchedTools(StatusSignal& status) : status_(status) {}
    WatchedTools(const WatchedTools&) = delete;
    WatchedTools& operator=(const WatchedTools&) = delete;

    void SetWatched(Slot slot, std::optional<std::uint32_t> pid);
    WatchedPids Watched() const;
    // The tool's process whose end was seen last (reported, or ended as hung).
    std::optional<std::uint32_t> LastEnded(Slot slot) const;

    // Only while `pid` is still the tool's watched process.
    void SetNotResponding(Slot slot, std::uint32_t pid, bool not_responding);
    std::array<bool, kSlotCount> NotResponding() const;

    // The tool is not running (any more): no watch, nothing to judge.
    void Drop(Slot slot);
    // Process `pid` of the tool has ended: dropped, and remembered as the last one ended.
    void Ended(Slot slot, std::uint32_t pid);
    // The same for a process ended as hung, only while it is still the watched one; false
    // when another end was seen first.
    bool EndedIfWatched(Slot slot, std::uint32_t pid);

  private:
    struct Watch {
        std::optional<std::uint32_t> pid;
        std::optional<std::uint32_t> last_ended;
        bool not_responding = false;
    };
    // The watch's process has ended: dropped, and remembered as the last one ended.
    static void EndWatch(Watch& watch, std::uint32_t pid);
    // Runs `change` on the slot's watch under the lock; tells the status when it returns true.
    template <typename Change>
    void Update(Slot slot, Change&& change);

    StatusSignal& status_;
    mutable std::mutex mutex_;
    std::array<Watch, kSlotCount> watches_{};
};

}  // namespace supervision
