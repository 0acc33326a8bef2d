#include "supervision/soft_sleep.h"

#include <chrono>

namespace supervision {
namespace {

// A quit wins over a restart requested at the same time.
bool TakeOutcome(SupervisorState& state) {
    if (state.EXITED.load()) {
        return false;
    }
    state.TakeForce();
    return true;
}

}  // namespace

bool SoftSleep(std::int64_t seconds, SupervisorState& state, Platform& platform) {
    if (seconds < 1) {
        seconds = 1;
    }
    platform.Wait(state, std::chrono::seconds(seconds), WakeOn::ExitOrPass);
    return TakeOutcome(state);
}

bool WaitForPassRequest(SupervisorState& state, Platform& platform) {
    for (;;) {
        platform.Wait(state, std::nullopt, WakeOn::ExitOrPass);
        if (state.EXITED.load()) {
            return false;
        }
        if (state.TakeForce() || state.TakeResume()) {
            return true;
        }
        // With keep-alive off a tool that ends is not started again.
        state.TakeToolExits();
    }
}

bool PauseOneSecond(SupervisorState& state, Platform& platform) {
    platform.Wait(state, std::chrono::seconds(1), WakeOn::Exit);
    return !state.EXITED.load();
}

}  // namespace supervision
