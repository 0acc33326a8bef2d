#include "supervision/end_queue.h"

#include <utility>

namespace supervision {

// The flag is raised after the report is in and lowered before the reports are taken: a
// report is never left behind a lowered flag (at worst the loop wakes once for nothing).

void EndQueue::AddExit(ToolExit exit) {
    {
        std::lock_guard lock(mutex_);
        exits_.push_back(exit);
    }
    exits_pending_.store(true);
    wake_.Notify();
}

std::vector<ToolExit> EndQueue::TakeExits() {
    std::lock_guard lock(mutex_);
    exits_pending_.store(false);
    return std::exchange(exits_, {});
}

void EndQueue::AddHangEnd(std::uint32_t pid) {
    {
        std::lock_guard lock(mutex_);
        hang_ends_.push_back(pid);
    }
    hang_pending_.store(true);
    wake_.Notify();
}

std::vector<std::uint32_t> EndQueue::TakeHangEnds() {
    std::lock_guard lock(mutex_);
    hang_pending_.store(false);
    return std::exchange(hang_ends_, {});
}

}  // namespace supervision
