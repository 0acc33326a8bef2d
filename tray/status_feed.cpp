#include "tray/status_feed.h"

namespace tray {

bool StatusFeed::WakeUpDue() {
    return !wake_pending_.exchange(true);
}

std::optional<supervision::StatusView> StatusFeed::Take(supervision::PlayerActions& actions) {
    // Cleared before the look: a change after this point asks for a wake-up of its own.
    wake_pending_.store(false);
    supervision::StatusView status = actions.Status();
    if (taken_ == status.generation) {
        return std::nullopt;
    }
    taken_ = status.generation;
    return status;
}

}  // namespace tray
