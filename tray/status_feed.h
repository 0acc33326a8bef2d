#pragma once
// How the status reaches the tray's window. A change, on whichever thread made it, asks for one
// wake-up of the tray's thread (a posted message: a burst of changes costs one redraw), and the
// tray takes the status at each wake-up and on a steady tick besides.
//
// The tick is what keeps the status true. A posted message can be lost: a notice box that is
// closing drops a message its loop has already fetched (seen under Wine), and without the tick
// that one lost wake-up would freeze the status for good, since no later change asks for
// another while one is thought to be on its way.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

#include "supervision/player_actions.h"

namespace tray {

class StatusFeed {
  public:
    // How often the tray takes the status when no wake-up came.
    static constexpr std::chrono::milliseconds kTick{1000};

    // After a change, on the thread that made it: whether to wake the tray's thread now; false
    // while an earlier wake-up is still on its way. Any thread.
    bool WakeUpDue();

    // On the tray's thread, at a wake-up or a tick: the status, when it changed since the one
    // taken last (always, the first time).
    std::optional<supervision::StatusView> Take(supervision::PlayerActions& actions);

  private:
    std::atomic<bool> wake_pending_{false};
    std::optional<std::uint64_t> taken_;
};

}  // namespace tray
