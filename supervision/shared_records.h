#pragma once
// What the program's threads share (the loop on the main thread, the tray on its own, the hang
// checks on theirs, and on Windows the exit watch that reports the tools' ends), as small
// records, each guarding one thing with its own lock or atomics. Each part of the program is
// handed only the records it reads or writes:
//
//   state     the image names, the latest listing, INITIALIZED, FORCE, EXITED
//             written: loop, starts, restarts, quit    read: loop, starts, restarts, hang checks
//   settings  the settings in force and config.ini's path
//             written: reload, first start             read: loop, starts, tray, hang checks
//   pause     PAUSED, and RESUME (a pass at once)
//             written: tray, reload                    read: loop, hang checks, status
//   gate      the player's actions that hold the loop's starts, the loop's starts under way
//             written: restarts, quit, loop starts     read: loop, starts
//   ends      the tool exits and hang ends not taken yet
//             written: end report                      read: loop
//   news      the recent events, the balloons, the judge of tools' ends
//             written: everyone                        read: tray
//   board     running, restart counts, declined
//             written: loop, starts, restarts, ends    read: tray, loop, starts
//   watched   the watched process, the last one ended, not responding
//             written: starts, hang checks, ends       read: hang checks, starts, tray
//   status    the status's generation and the tray's listener
//             written: the records the tray shows      read: tray, hang checks
//   clients   the game's clients: ready or not, Toolbox in them, the launches into them
//             written: clients' watch, passes, restarts read: passes, restarts, tray, ends
//   textures  whether a texture tool's end was told, so that its next start is not again
//             written: ends, starts, restarts          read: ends, starts (TellTextureNews,
//             end_report.h, tells what it hands back)
//   wake      the one wait that the loop and the hang checks sleep in
//
// Where records change together, one function does it: EndReport (an end told, shown and
// queued at once), TakeListedTool and ShowNotRunning (start_procedure.h), PutSettingsInForce
// (player_actions.h), TakeStatus (status_view.h).
//
// Locks: each record takes only its own lock, and lets it go before it tells the status
// signal, wakes the wait, or calls any other record, so no two of the records' locks are ever
// held together. The one nesting there is: a wait holds the wake's lock while its condition
// reads other records' atomics, which take no lock. No lock is held across a notice, a
// listing, a start, a kill or a wait.

#include "supervision/end_queue.h"
#include "supervision/end_report.h"
#include "supervision/game_clients.h"
#include "supervision/keep_alive_pause.h"
#include "supervision/player_news.h"
#include "supervision/settings_in_force.h"
#include "supervision/start_gate.h"
#include "supervision/status_board.h"
#include "supervision/status_signal.h"
#include "supervision/status_view.h"
#include "supervision/supervisor_state.h"
#include "supervision/texture_news.h"
#include "supervision/wake.h"
#include "supervision/watched_tools.h"

namespace supervision {

// Owns the records, made once before the threads start and never moved.
struct SharedRecords {
    Wake wake;
    StatusSignal status{wake};
    SupervisorState state{wake};
    SettingsInForce settings{status};
    KeepAlivePause pause{wake, status};
    StartGate gate{wake};
    EndQueue ends{wake};
    PlayerNews news{status};
    StatusBoard board{status};
    WatchedTools watched{status};
    GameClients clients{wake, status};
    TextureNotices textures;
    EndReport end_report{settings, pause, news, ends, board, watched, clients, textures};

    StatusSources Status() { return {status, settings, pause, board, watched, clients}; }
};

}  // namespace supervision
