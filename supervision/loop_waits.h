#pragma once
// What ends the loop's waits, read from the records that hold it, and two of the loop's waits:
// the wait for the tray while keep-alive is off, and the pause inside a pass. Each is one wait
// that a quit ends at once.

#include "supervision/end_queue.h"
#include "supervision/game_clients.h"
#include "supervision/keep_alive_pause.h"
#include "supervision/platform.h"
#include "supervision/shared_records.h"
#include "supervision/start_gate.h"
#include "supervision/supervisor_state.h"
#include "supervision/wake.h"

namespace supervision {

// What ends a wait early:
//   Exit         a quit alone (the short pauses inside a pass, which leave everything else for
//                the wait between passes);
//   ExitOrPass   a quit, a pass asked for (restart all, resume, reload), a tool that ended, or
//                a game client that has become ready;
//   ExitOrFree   a quit, or the end of every action of the player's that holds the loop's starts.
enum class WakeOn { Exit, ExitOrPass, ExitOrFree };

// The records whose requests end the loop's waits, and the wait they wake.
struct LoopRequests {
    SupervisorState& state;
    KeepAlivePause& pause;
    EndQueue& ends;
    StartGate& gate;
    GameClients& clients;
    Wake& wake;

    static LoopRequests Of(SharedRecords& records) {
        return {records.state, records.pause, records.ends, records.gate, records.clients,
                records.wake};
    }

    // True when a request that `wake_on` names is set. Atomics only: a wait looks at it with
    // the wake's lock held.
    bool Requested(WakeOn wake_on) const;
    // Waits on `platform` until `length` has passed or a request that `wake_on` names is set;
    // flags are left as they are: the caller looks at them.
    void Wait(Platform& platform, std::optional<std::chrono::milliseconds> length,
              WakeOn wake_on) const;
};

// What ends the wait for the tray.
enum class TrayRequest {
    Quit,
    RestartAll,  // "Restart all"
    Resume,      // new settings, or keep-alive resumed from a pause
};

// After one pass with keep-alive off: waits without end for a pass request (taken) or a quit.
// Tools that end meanwhile are let go.
TrayRequest WaitForPassRequest(const LoopRequests& requests, Platform& platform);

// One second inside a pass. False when the user has quit; a restart request is left for the
// wait between passes.
bool PauseOneSecond(const LoopRequests& requests, Platform& platform);

}  // namespace supervision
