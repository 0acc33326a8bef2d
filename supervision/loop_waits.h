#pragma once
// The loop's waits. Each is one wait that a quit ends at once; the wait between passes also
// ends at once on a restart request.

#include <cstdint>

#include "supervision/platform.h"
#include "supervision/supervisor_state.h"

namespace supervision {

// The wait between two passes. False when the user has quit (the loop ends); true when the
// time is up or a pass was requested, in which case the request has been taken. A length of
// zero or less waits one second, so passes never follow each other without a pause and a quit
// is always seen.
bool SoftSleep(std::int64_t seconds, SupervisorState& state, Platform& platform);

// After one pass with keep-alive off: waits without end for a pass request, "Restart all" or
// new settings (taken; true), or a quit (false). Tools that end meanwhile are let go.
bool WaitForPassRequest(SupervisorState& state, Platform& platform);

// One second inside a pass. False when the user has quit; a restart request is left for the
// wait between passes.
bool PauseOneSecond(SupervisorState& state, Platform& platform);

}  // namespace supervision
