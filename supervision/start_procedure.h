#pragma once
// The start procedure shared by the four tools: read the tool's path from the settings, split
// it, remember the image name for the loop and the tray, check the path on disk, and start the
// tool unless the latest listing already shows it. Every failure ends in exactly one notice.

#include <cstdint>
#include <string_view>

#include "supervision/events.h"
#include "supervision/platform.h"
#include "supervision/settings.h"
#include "supervision/shared_records.h"
#include "supervision/tool_profile.h"

namespace supervision {

enum class StartOutcome {
    Started,   // started now, or already running
    Failed,    // cannot be started; its notice has been shown
    Declined,  // needs administrator rights, which the player declined; its notice has been shown
    Disabled,  // an optional tool switched off by an empty path; nothing shown
    Held,      // the loop's start, held back by an action of the player's; nothing shown
};

// Who starts: the loop's starts give way to the player's own actions (see StartsHeld).
enum class Starter { Loop, Player };

// Which listing tells whether the tool runs already.
enum class ListingSource {
    Latest,  // the loop's latest full listing (a narrow one when there is none yet)
    Fresh,   // a narrow listing taken now: for a restart that has just ended the tool
};

// Where a running tool is shown, and where its watch reports its end.
struct Tracking {
    StatusBoard& board;
    WatchedTools& watched;
    EndReport& end_report;
};

// The records a start reads and writes.
struct StartRecords {
    SupervisorState& state;  // the image names and the latest listing
    StartGate& gate;         // the loop's starts give way to the player's actions
    PlayerNews& news;        // the start's event, or its failure's
    Tracking tracking;
    GameClients& clients;      // whether the game runs, and Toolbox in its clients
    TextureNotices& textures;  // a texture tool started while the game runs is told
};

inline Tracking TrackingOf(SharedRecords& records) {
    return {records.board, records.watched, records.end_report};
}
inline StartRecords StartRecordsOf(SharedRecords& records) {
    return {records.state, records.gate, records.news, TrackingOf(records), records.clients,
            records.textures};
}

// Takes the tool's path from `settings`. Blocks while a notice is open. A start, and a failure,
// is recorded in the recent events as `cause` says.
StartOutcome RunStartProcedure(const ToolProfile& profile, const Settings& settings,
                               const StartRecords& records, Platform& platform,
                               ListingSource source, Starter starter, StartCause cause);

// The same with the settings in force, for the player's restart entries.
StartOutcome RunStartProcedure(const ToolProfile& profile, SettingsInForce& settings,
                               const StartRecords& records, Platform& platform,
                               ListingSource source = ListingSource::Latest);

// A process of the tool that a listing shows: watched from now on, and shown running. The
// loop's listings and the player's restarts all take what they find this way.
void TakeListedTool(Slot slot, std::string_view name, std::uint32_t pid, const Tracking& tracking,
                    Platform& platform);

// The tool is not running (any more): shown so, and no longer watched.
void ShowNotRunning(Slot slot, const Tracking& tracking);

StartOutcome RunGuildWarsLauncher(SettingsInForce& settings, const StartRecords& records,
                                  Platform& platform);
StartOutcome RunGWToolBox(SettingsInForce& settings, const StartRecords& records,
                          Platform& platform);
StartOutcome RunOpenTexMod(SettingsInForce& settings, const StartRecords& records,
                           Platform& platform);
StartOutcome RunUmod(SettingsInForce& settings, const StartRecords& records, Platform& platform);

}  // namespace supervision
