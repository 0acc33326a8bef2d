#include "supervision/loop_waits.h"

#include <chrono>

namespace supervision {

TrayRequest WaitForPassRequest(SupervisorState& state, Platform& platform) {
    for (;;) {
        platform.Wait(state, std::nullopt, WakeOn::ExitOrPass);
        if (state.EXITED.load()) {
            return TrayRequest::Quit;
        }
        // Both may be set: the player's restart decides how the pass tells its starts.
        const bool force = state.TakeForce();
        const bool resume = state.TakeResume();
        if (force) {
            return TrayRequest::RestartAll;
        }
        if (resume) {
            return TrayRequest::Resume;
        }
        // With keep-alive off a tool that ends is not started again.
        state.TakeToolExits();
        state.TakeHangEnds();
    }
}

bool PauseOneSecond(SupervisorState& state, Platform& platform) {
    platform.Wait(state, std::chrono::seconds(1), WakeOn::Exit);
    return !state.EXITED.load();
}

}  // namespace supervision
