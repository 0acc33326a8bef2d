#pragma once
// Two of the loop's waits: the wait for the tray while keep-alive is off, and the pause inside
// a pass. Each is one wait that a quit ends at once.

#include "supervision/platform.h"
#include "supervision/supervisor_state.h"

namespace supervision {

// What ends the wait for the tray.
enum class TrayRequest {
    Quit,
    RestartAll,  // "Restart all"
    Resume,      // new settings, or keep-alive resumed from a pause
};

// After one pass with keep-alive off: waits without end for a pass request (taken) or a quit.
// Tools that end meanwhile are let go.
TrayRequest WaitForPassRequest(SupervisorState& state, Platform& platform);

// One second inside a pass. False when the user has quit; a restart request is left for the
// wait between passes.
bool PauseOneSecond(SupervisorState& state, Platform& platform);

}  // namespace supervision
