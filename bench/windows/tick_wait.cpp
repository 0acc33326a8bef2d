// Bench-only stand-in for the program's wait: wakes once a second and looks at the condition
// before each tick, the way a plain one-second-tick wait does. Built only into
// tarrowind_tickwait, to set its idle cost beside the condition-variable wait of the real
// program.

#include <chrono>
#include <thread>

#include "supervision/wake.h"

namespace supervision {

void Wake::Notify() {}

void Wake::Wait(std::optional<std::chrono::milliseconds> length,
                const std::function<bool()>& done) {
    const std::int64_t seconds = length ? (length->count() + 999) / 1000 : -1;
    for (std::int64_t left = seconds; left != 0; --left) {
        if (done()) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}

}  // namespace supervision
