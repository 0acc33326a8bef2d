#pragma once
// The start procedure shared by the four tools: read the tool's path from the settings, split
// it, remember the image name for the loop and the tray, check the path on disk, and start the
// tool unless the latest listing already shows it. Every failure ends in exactly one notice.

#include <cstdint>
#include <string_view>

#include "supervision/events.h"
#include "supervision/platform.h"
#include "supervision/settings.h"
#include "supervision/supervisor_state.h"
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

// Takes the tool's path from `settings`. Blocks while a notice is open. A start, and a failure,
// is recorded in the recent events as `cause` says.
StartOutcome RunStartProcedure(const ToolProfile& profile, const Settings& settings,
                               SupervisorState& state, Platform& platform, ListingSource source,
                               Starter starter, StartCause cause);

// The same with the settings in force, for the player's restart entries.
StartOutcome RunStartProcedure(const ToolProfile& profile, SupervisorState& state,
                               Platform& platform, ListingSource source = ListingSource::Latest);

// A process of the tool that a listing shows: watched from now on, and shown running. The
// loop's listings and the player's restarts all take what they find this way.
void TakeListedTool(Slot slot, std::string_view name, std::uint32_t pid, SupervisorState& state,
                    Platform& platform);

// Takes the image names that the paths in `settings` give into the slots: after new settings,
// passes and restarts look for the new programs, not the old ones.
void TakeImageNames(const Settings& settings, SupervisorState& state);

StartOutcome RunGuildWarsLauncher(SupervisorState& state, Platform& platform);
StartOutcome RunGWToolBox(SupervisorState& state, Platform& platform);
StartOutcome RunOpenTexMod(SupervisorState& state, Platform& platform);
StartOutcome RunUmod(SupervisorState& state, Platform& platform);

}  // namespace supervision
