#include "supervision/loop_waits.h"

#include <chrono>

namespace supervision {

bool LoopRequests::Requested(WakeOn wake_on) const {
    if (state.EXITED.load()) {
        return true;
    }
    switch (wake_on) {
        case WakeOn::Exit:
            return false;
        case WakeOn::ExitOrPass:
            return state.FORCE.load() || pause.PassAsked() || ends.Pending() ||
                   clients.NewlyReady();
        case WakeOn::ExitOrFree:
            return !gate.StartsHeld();
    }
    return false;
}

void LoopRequests::Wait(Platform& platform, std::optional<std::chrono::milliseconds> length,
                        WakeOn wake_on) const {
    platform.Wait(wake, length, [this, wake_on] { return Requested(wake_on); });
}

TrayRequest WaitForPassRequest(const LoopRequests& requests, Platform& platform) {
    for (;;) {
        requests.Wait(platform, std::nullopt, WakeOn::ExitOrPass);
        if (requests.state.EXITED.load()) {
            return TrayRequest::Quit;
        }
        // Both may be set: the player's restart decides how the pass tells its starts.
        const bool force = requests.state.TakeForce();
        const bool resume = requests.pause.TakeResume();
        if (force) {
            return TrayRequest::RestartAll;
        }
        if (resume) {
            return TrayRequest::Resume;
        }
        // With keep-alive off a tool that ends is not started again, and a client that starts
        // gets Toolbox only from the player's restarts.
        requests.ends.TakeExits();
        requests.ends.TakeHangEnds();
        requests.clients.TakeNewlyReady();
    }
}

bool PauseOneSecond(const LoopRequests& requests, Platform& platform) {
    // Nothing here takes FORCE or RESUME, so a wait that named them would return at once.
    requests.Wait(platform, std::chrono::seconds(1), WakeOn::Exit);
    return !requests.state.EXITED.load();
}

}  // namespace supervision
