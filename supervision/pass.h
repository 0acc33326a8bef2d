#pragma once
// One pass of the loop over the four tools: it lists the running programs, takes what the
// listing shows for the status and the watches, and starts in order every tool that is not
// running, waiting for each to show before the next.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "supervision/loop_settings.h"
#include "supervision/loop_waits.h"
#include "supervision/platform.h"
#include "supervision/settings.h"
#include "supervision/shared_records.h"
#include "supervision/tool_profile.h"

namespace supervision {

// How many one-second listings the loop waits for a started tool to show before it goes on
// with the next tool; the tool is tried again on the next pass.
inline constexpr int kToolAppearListings = 60;

// The notices of a pass.
std::string UnableToStartInLoopNotice(const ToolProfile& profile);
std::string ProcessListNotice(const ToolProfile& profile, std::string_view failure);

// Why a pass runs.
enum class PassKind {
    First,      // the first one, at start-up
    KeepAlive,  // the interval is over, a watched tool ended, or keep-alive resumed
    Forced,     // the player's "Restart all": runs even while keep-alive is paused
    Settings,   // new settings were put in force
    Resumed,    // keep-alive is off, and the player resumed it from a pause
};

// What a pass came to.
enum class PassEnd {
    Complete,
    Again,    // the uMod workaround ended uMod: the launcher is started on a later pass
    Restart,  // an action of the player's held the starts: run again from a fresh listing
    Quit,
    LauncherFailed,
    ListingFailed,
};

// A pass's end, and for an end of supervision by itself the notice that says why. That notice
// is not shown inside the pass: the loop first lets the start-up code know that it is ending.
struct PassResult {
    PassEnd end;
    std::string last_notice;
};

// One pass against the listing taken at its start. While keep-alive is paused a pass only
// looks (for the status), unless the player forced it. `ended` names processes whose end was
// just reported: they count as gone even while a listing still shows them.
PassResult RunPass(const Settings& settings, const LoopSettings& loop, PassKind kind,
                   const std::vector<std::uint32_t>& ended, SharedRecords& records,
                   const LoopRequests& requests, Platform& platform);

}  // namespace supervision
