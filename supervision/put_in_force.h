#pragma once
// New settings put in force: the slots take the image names of the new paths (so that the
// next pass does not judge a tool by the program an old path named), every tool declined
// before is tried again, every game client that Toolbox could not be put into too, and the
// settings are replaced whole. Five records change together here, each on its own.

#include "supervision/game_clients.h"
#include "supervision/keep_alive_pause.h"
#include "supervision/settings_in_force.h"
#include "supervision/status_board.h"
#include "supervision/supervisor_state.h"

namespace supervision {

struct SettingsRecords {
    SupervisorState& state;
    SettingsInForce& settings;
    StatusBoard& board;
    KeepAlivePause& pause;
    GameClients& clients;
};

// Takes the image names that the paths in `settings` give into the slots: after new settings,
// passes and restarts look for the new programs, not the old ones.
void TakeImageNames(const Settings& settings, SupervisorState& state);

// With `pass`, the loop runs a pass at once with them; without, it takes them at its next one.
void PutSettingsInForce(SettingsPtr settings, const SettingsRecords& records, bool pass);

}  // namespace supervision
