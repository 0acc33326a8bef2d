#pragma once
// The lines of the recent events that the loop, the start procedure and the tray record, and
// how they record them: stamped with the platform's local time. The ends of tools are told as
// the exit watch reports them (see end_report.h and tool_ends.h).

#include <string>
#include <string_view>

#include "supervision/platform.h"
#include "supervision/player_news.h"
#include "supervision/tool_exit.h"

namespace supervision {

// Why a tool was started, as its event says it.
enum class StartCause {
    Start,      // the first pass at start-up, or the pass after new settings: "started."
    KeepAlive,  // any other pass of the loop's (the starts the status counts as restarts)
    Menu,       // "Restart all" or the tool's own restart entry
};

std::string StartedEvent(Slot slot, StartCause cause);
std::string CouldNotStartEvent(Slot slot);

inline constexpr std::string_view kWorkaroundEvent =
    "uMod ended by Tarrowind so that GW Launcher can start.";
inline constexpr std::string_view kPausedEvent = "Keep-alive paused.";
inline constexpr std::string_view kResumedEvent = "Keep-alive resumed.";
inline constexpr std::string_view kReloadedEvent = "Settings reloaded from 'config.ini'.";
inline constexpr std::string_view kNotReloadedEvent =
    "Settings not reloaded: 'config.ini' has a mistake; the settings in use are kept.";

// Adds `text` to the recent events, at the platform's time of day.
void RecordEvent(PlayerNews& news, Platform& platform, std::string_view text);

}  // namespace supervision
