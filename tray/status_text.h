#pragma once
// What the tray tells at a glance: a title line, then one line per tool in supervision order.
// The hidden tray window carries the whole text (scripts read it); the icon's hover text is
// the same, shortened to what a tooltip holds.

#include <cstddef>
#include <string>

#include "supervision/status_view.h"

namespace tray {

// A notification-area tooltip holds 127 characters (UTF-16 units) before its terminator.
inline constexpr std::size_t kTooltipLength = 127;

// E.g. "Tarrowind v2022.08.23 (keep-alive paused)\nGW Launcher: running\n...\nuMod: off";
// no line break after the last line.
std::string StatusText(const supervision::StatusView& status);

// The status made to fit kTooltipLength: the restart counts go first, then the line naming the
// game's clients; a text still too long is cut and ends in "...".
std::string TooltipText(const supervision::StatusView& status);

}  // namespace tray
