/*
 * Counts each change before waking or calling anyone, so whoever reacts already reads the new
 * generation.
 */
#include "supervision/status_signal.h"

#include <utility>

namespace supervision {

void StatusSignal::Changed() {
    generation_.fetch_add(1);
    wake_.Notify();
    std::function<void()> listener;
    {
        std::lock_guard lock(listener_mutex_);
        // The copy lets the listener call SetListener itself, but a copied listener can still run
        // after being cleared.
        listener = listener_;
    }
    if (listener) {
        listener();
    }
}

void StatusSignal::SetListener(std::function<void()> listener) {
    std::lock_guard lock(listener_mutex_);
    listener_ = std::move(listener);
}

}  // namespace supervision
