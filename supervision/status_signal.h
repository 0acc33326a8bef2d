#pragma once
// Tells that what the status shows has changed: the records whose content the tray shows (the
// board, the watched tools, the pause, the settings, the balloons) call Changed after each
// change, with no lock of theirs held. It counts the changes, wakes the hang checks' wait, and
// calls the tray's listener.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "supervision/wake.h"

namespace supervision {

class StatusSignal {
  public:
    explicit StatusSignal(Wake& wake) : wake_(wake) {}
    StatusSignal(const StatusSignal&) = delete;
    StatusSignal& operator=(const StatusSignal&) = delete;

    // On the thread that made the change: counts it, wakes the waits, then calls the listener
    // without a lock held.
    void Changed();
    // Counts the changes: two views with the same generation show the same status.
    std::uint64_t Generation() const { return generation_.load(); }
    // Called after every change; the tray wakes its thread there (see tray::StatusFeed). Set
    // once, before the threads start, and cleared when the tray ends.
    void SetListener(std::function<void()> listener);

  private:
    Wake& wake_;
    std::atomic<std::uint64_t> generation_{0};
    std::mutex listener_mutex_;
    std::function<void()> listener_;
};

}  // namespace supervision
