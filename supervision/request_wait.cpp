// The wait between passes and inside them: one wait on a condition variable with one deadline,
// so an idle program sleeps until the interval is over or the tray asks for something, and a
// restart or a quit is seen at once. The bench builds a ticking variant in place of this file.

#include "supervision/supervisor_state.h"

namespace supervision {

void SupervisorState::WaitForRequest(std::optional<std::chrono::milliseconds> length,
                                     WakeOn wake_on) {
    std::unique_lock lock(wake_mutex_);
    auto requested = [this, wake_on] { return Requested(wake_on); };
    // Far beyond any real interval, and far from where a deadline would overflow the clock.
    constexpr std::chrono::milliseconds kWithoutEnd = std::chrono::hours(24 * 365 * 50);
    if (!length || *length >= kWithoutEnd) {
        wake_.wait(lock, requested);
        return;
    }
    // The predicate covers spurious wake-ups and requests set before the wait began; the
    // deadline is fixed once, so wake-ups do not stretch the wait.
    const auto deadline = std::chrono::steady_clock::now() + *length;
    wake_.wait_until(lock, deadline, requested);
}

}  // namespace supervision
