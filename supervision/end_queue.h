#pragma once
// The ends of tools' processes as they are reported, waiting for the loop: exits seen by the
// exit watch, and processes the hang checks ended. Each kind is taken whole; a report wakes the
// loop's wait.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "supervision/tool_exit.h"
#include "supervision/wake.h"

namespace supervision {

class EndQueue {
  public:
    explicit EndQueue(Wake& wake) : wake_(wake) {}
    EndQueue(const EndQueue&) = delete;
    EndQueue& operator=(const EndQueue&) = delete;

    void AddExit(ToolExit exit);
    std::vector<ToolExit> TakeExits();
    // A hung tool's process was ended: the loop runs a pass at once, which starts it again,
    // and counts `pid` as gone even while a listing still shows it.
    void AddHangEnd(std::uint32_t pid);
    // The processes ended as hung since the last call; empty: no pass asked for.
    std::vector<std::uint32_t> TakeHangEnds();
    // Something reported and not taken yet. Atomics only: the loop's wait looks at it.
    bool Pending() const { return exits_pending_.load() || hang_pending_.load(); }

  private:
    Wake& wake_;
    std::atomic<bool> exits_pending_{false};
    std::atomic<bool> hang_pending_{false};
    std::mutex mutex_;
    std::vector<ToolExit> exits_;
    std::vector<std::uint32_t> hang_ends_;
};

}  // namespace supervision
