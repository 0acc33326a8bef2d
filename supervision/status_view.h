#pragma once
// What the status line of each tool and the title are made of, at one moment, gathered from
// the records that hold it.

#include <array>
#include <cstdint>
#include <vector>

#include "supervision/game_clients.h"
#include "supervision/keep_alive_pause.h"
#include "supervision/settings_in_force.h"
#include "supervision/status_board.h"
#include "supervision/status_signal.h"
#include "supervision/watched_tools.h"

namespace supervision {

struct StatusView {
    SettingsPtr settings;
    std::array<bool, kSlotCount> running{};
    std::array<int, kSlotCount> restarts{};
    // Waiting for the player after a declined request for administrator rights.
    std::array<bool, kSlotCount> declined{};
    // Running, but its windows did not answer the last check.
    std::array<bool, kSlotCount> not_responding{};
    bool paused = false;
    // The game's clients, in the order they were found.
    std::vector<GameClient> clients;
    // Counts the changes: two views with the same generation show the same status.
    std::uint64_t generation = 0;
};

// The records the status is read from.
struct StatusSources {
    const StatusSignal& signal;
    SettingsInForce& settings;
    const KeepAlivePause& pause;
    const StatusBoard& board;
    const WatchedTools& watched;
    const GameClients& clients;
};

StatusView TakeStatus(const StatusSources& sources);

}  // namespace supervision
