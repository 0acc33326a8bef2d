/*
 * Keeps one watch record per tool and tells the status when a record changes. Every write goes
 * through Update, which runs a small change function under the mutex and signals only if it
 * returns true. Readers take the same mutex and return copies.
 */
#include "supervision/watched_tools.h"

namespace supervision {

// Runs inside an Update callback, so the mutex is already held; locking it again here would
// deadlock.
void WatchedTools::EndWatch(Watch& watch, std::uint32_t pid) {
    watch.pid.reset();
    watch.not_responding = false;
    watch.last_ended = pid;
}

template <typename Change>
void WatchedTools::Update(Slot slot, Change&& change) {
    {
        std::lock_guard lock(mutex_);
        if (!change(watches_[static_cast<std::size_t>(slot)])) {
            return;
        }
    }
    // The inner block has released the mutex by now, so whatever Changed() does runs without it
    // held.
    status_.Changed();
}

void WatchedTools::SetWatched(Slot slot, std::optional<std::uint32_t> pid) {
    Update(slot, [&](Watch& watch) {
        if (watch.pid == pid) {
            return false;
        }
        watch.pid = pid;
        return true;
    });
}

WatchedPids WatchedTools::Watched() const {
    WatchedPids pids;
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < kSlotCount; ++i) {
        pids[i] = watches_[i].pid;
    }
    return pids;
}

std::optional<std::uint32_t> WatchedTools::LastEnded(Slot slot) const {
    std::lock_guard lock(mutex_);
    return watches_[static_cast<std::size_t>(slot)].last_ended;
}

void WatchedTools::SetNotResponding(Slot slot, std::uint32_t pid, bool not_responding) {
    Update(slot, [&](Watch& watch) {
        // An empty pid also differs from any number, so a late hang result for a dropped tool
        // changes nothing.
        if (watch.pid != pid || watch.not_responding == not_responding) {
            return false;
        }
        watch.not_responding = not_responding;
        return true;
    });
}

std::array<bool, kSlotCount> WatchedTools::NotResponding() const {
    std::array<bool, kSlotCount> flags{};
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < kSlotCount; ++i) {
        flags[i] = watches_[i].not_responding;
    }
    return flags;
}

void WatchedTools::Drop(Slot slot) {
    Update(slot, [](Watch& watch) {
        // Dropping an idle slot signals nothing, and last_ended stays as it was.
        const bool changed = watch.pid || watch.not_responding;
        watch.pid.reset();
        watch.not_responding = false;
        return changed;
    });
}

void WatchedTools::Ended(Slot slot, std::uint32_t pid) {
    Update(slot, [pid](Watch& watch) {
        EndWatch(watch, pid);
        return true;
    });
}

bool WatchedTools::EndedIfWatched(Slot slot, std::uint32_t pid) {
    bool ended = false;
    Update(slot, [&](Watch& watch) {
        // If 40 was found hung but the slot now watches 52, nothing changes and the caller gets
        // false.
        if (watch.pid != pid) {
            return false;
        }
        EndWatch(watch, pid);
        ended = true;
        return true;
    });
    return ended;
}

}  // namespace supervision
