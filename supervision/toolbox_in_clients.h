#pragma once
// Toolbox in every client of the game: GWToolbox.exe is a launcher that puts Toolbox into one
// running client and exits, so with the switch on it is not kept running like the other
// tools. Each ready client without Toolbox gets one launch of it, `/pid N /quiet` first, and
// the launcher's end is only the answer for that client, never the end of a tool.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "supervision/game_clients.h"
#include "supervision/platform.h"
#include "supervision/player_news.h"
#include "supervision/settings.h"
#include "supervision/shared_records.h"
#include "supervision/supervisor_state.h"

namespace supervision {

// A launcher still running after this long has failed for its client (the real one waits for
// the player in a box of its own when something is wrong); it is left alone.
inline constexpr std::chrono::seconds kLauncherPatience{30};
// After this many failed launches in a row a client waits for the player.
inline constexpr int kLaunchFailuresInARow = 3;

// Why Toolbox is put into the clients now.
enum class ToolboxTrigger {
    Pass,       // an ordinary check: a client that failed is tried once per interval at most
    NewClient,  // a client has just shown its window: only clients never tried yet
    Player,     // a restart entry, Restart all, a reload: every ready client without Toolbox
};

// The records the clients' part of a pass reads and writes.
struct ClientRecords {
    GameClients& clients;
    SupervisorState& state;  // GWToolbox's image name, and EXITED
    PlayerNews& news;
};

inline ClientRecords ClientRecordsOf(SharedRecords& records) {
    return {records.clients, records.state, records.news};
}

// Brings the clients' record up to what runs: a client that no watch reported is taken in
// (and handed to the watch), one not ready yet is looked at for its window; with
// `look_inside`, every ready client is looked into for Toolbox. A client no longer listed and
// no longer running is taken as ended (the watch reports ends, but a listing can take in one
// just after the watch told its end).
void LookAtClients(const ClientRecords& records, Platform& platform, bool look_inside);

// The clients that get a launch now, in the order they were found.
std::vector<std::uint32_t> ClientsDue(const std::vector<GameClient>& clients,
                                      ToolboxTrigger trigger, std::chrono::milliseconds now,
                                      std::chrono::seconds interval);

// What putting Toolbox into the clients came to.
enum class ClientsOutcome {
    Nothing,   // no client wanted it
    Launched,  // at least one launch ran; each client's answer is in the events
    Failed,    // GWToolbox's path or start failed: its notice has been shown
    Disabled,  // GWToolbox is switched off
    Quit,      // the user quit meanwhile
};

// Runs the launcher for every client due, one at a time and each at most once, after the
// start procedure's own checks of GWToolbox's path (with their notices).
ClientsOutcome PutToolboxIntoClients(const Settings& settings, const ClientRecords& records,
                                     Platform& platform, ToolboxTrigger trigger,
                                     std::chrono::seconds interval);

// The arguments of a launch into client `pid`: "/pid N /quiet", then GWToolbox's own.
std::string LaunchArguments(std::uint32_t pid, const std::string& tool_arguments);

// The recent events and balloon of the clients' part.
std::string ToolboxPutEvent(std::uint32_t pid);
std::string ToolboxNotPutEvent(std::uint32_t pid, const process::LaunchResult& result);
std::string CannotLookEvent(std::uint32_t pid);
Balloon ToolboxGaveUpBalloon(std::uint32_t pid);

}  // namespace supervision
