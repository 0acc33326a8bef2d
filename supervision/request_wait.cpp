// The wait between passes and inside them. The bench builds a ticking variant in place of this
// file.

#include "supervision/wake.h"

namespace supervision {

void Wake::Notify() {
    // Empty on purpose: a waiter holds the lock from its look at the condition until it sleeps,
    // so a change made before this cannot be missed.
    { std::lock_guard lock(mutex_); }
    changed_.notify_all();
}

void Wake::Wait(std::optional<std::chrono::milliseconds> length,
                const std::function<bool()>& done) {
    std::unique_lock lock(mutex_);
    // Far beyond any real interval, and far from where a deadline would overflow the clock.
    constexpr std::chrono::milliseconds kWithoutEnd = std::chrono::hours(24 * 365 * 50);
    if (!length || *length >= kWithoutEnd) {
        changed_.wait(lock, done);
        return;
    }
    // The predicate covers spurious wake-ups and changes made before the wait began; the
    // deadline is fixed once, so wake-ups do not stretch the wait.
    const auto deadline = std::chrono::steady_clock::now() + *length;
    changed_.wait_until(lock, deadline, done);
}

}  // namespace supervision
