#pragma once
// Two of the loop's waits: the wait for the tray while keep-alive is off, and the pause inside
// a pass. Each is one wait that a quit ends at once.

#include "supervision/platform.h"
#include "supervision/supervisor_state.h"

namespace supervision {

// After one pass with keep-alive off: waits without end for a pass request, "Restart all" or
// new settings (taken; true), or a quit (false). Tools that end meanwhile are let go.
bool WaitForPassRequest(SupervisorState& state, Platform& platform);

// One second inside a pass. False when the user has quit; a restart request is left for the
// wait between passes.
bool PauseOneSecond(SupervisorState& state, Platform& platform);

}  // namespace supervision
