#pragma once
// The checks that come before any start of a tool: its path read from the settings, split, the
// image name remembered for the loop and the tray, and the path tested on disk. Every failure
// ends in exactly one notice, and in the recent events.

#include <string>
#include <variant>

#include "supervision/platform.h"
#include "supervision/player_news.h"
#include "supervision/settings.h"
#include "supervision/split_path.h"
#include "supervision/supervisor_state.h"
#include "supervision/tool_profile.h"

namespace supervision {

// Why a tool's path gives nothing to start.
enum class PathRefusal {
    Failed,    // its notice has been shown
    Disabled,  // an optional tool switched off by an empty path; nothing shown
};

// The folder and image name to start, or why not.
std::variant<PathParts, PathRefusal> CheckToolPath(const ToolProfile& profile,
                                                   const Settings& settings,
                                                   SupervisorState& state, PlayerNews& news,
                                                   Platform& platform);

// A failure of a start: told in the events, which stay, and in its notice.
void TellStartFailure(const ToolProfile& profile, const std::string& notice, PlayerNews& news,
                      Platform& platform);

}  // namespace supervision
