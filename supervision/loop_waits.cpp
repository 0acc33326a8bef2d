#include "supervision/loop_waits.h"

#include <chrono>

namespace supervision {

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
