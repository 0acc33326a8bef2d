// Bench-only stand-in for the program's wait: wakes once a second and looks at the flags before
// each tick, the way a plain one-second-tick wait does. Built only into tarrowind_tickwait, to
// set its idle cost beside the condition-variable wait of the real program.

#include <chrono>
#include <thread>

#include "supervision/supervisor_state.h"

namespace supervision {

void SupervisorState::WaitForRequest(std::optional<std::chrono::milliseconds> length,
                                     WakeOn wake_on) {
    const std::int64_t seconds = length ? (length->count() + 999) / 1000 : -1;
    for (std::int64_t left = seconds; left != 0; --left) {
        if (Requested(wake_on)) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}

}  // namespace supervision
