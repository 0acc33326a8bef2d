/*
 * Turns a status into the tray's text. Compose builds the title line and the tool lines;
 * StatusText returns its result whole, while TooltipText tries ever shorter forms until one fits.
 */
#include "tray/status_text.h"

#include "shell/info.h"
#include "supervision/settings.h"
#include "supervision/tool_profile.h"

namespace tray {
namespace {

std::string Compose(const supervision::StatusView& status, bool with_restarts) {
    const supervision::Settings& settings = *status.settings;
    std::string text(shell::kNoticeTitle);
    // Pause is tested first, so with keep-alive both paused and off in the settings the title says
    // only "paused".
    if (status.paused) {
        text += " (keep-alive paused)";
    } else if (!settings.Loop().keep_alive) {
        text += " (keep-alive off)";
    }
    for (std::size_t i = 0; i < supervision::kSlotCount; ++i) {
        text += '\n';
        text += supervision::ToolName(static_cast<supervision::Slot>(i));
        // The setting outranks the live flags: a tool switched off shows neither its state nor its
        // restart count.
        if (settings.ToolOff(static_cast<supervision::Slot>(i))) {
            text += ": off";
            continue;
        }
        // A declined tool usually isn't running either, so this test must precede the next one or
        // the reason would be hidden.
        if (status.declined[i]) {
            text += ": needs administrator rights";
        } else if (!status.running[i]) {
            text += ": not running";
        } else {
            text += status.not_responding[i] ? ": not responding" : ": running";
        }
        if (with_restarts && status.restarts[i] > 0) {
            text += ", restarted " + std::to_string(status.restarts[i]) +
                    (status.restarts[i] == 1 ? " time" : " times");
        }
    }
    return text;
}

}  // namespace

std::string StatusText(const supervision::StatusView& status) {
    return Compose(status, true);
}

std::string TooltipText(const supervision::StatusView& status) {
    std::string text = Compose(status, true);
    if (text.size() <= kTooltipLength) {
        return text;
    }
    text = Compose(status, false);
    if (text.size() <= kTooltipLength) {
        return text;
    }
    // Every part is ASCII, so bytes are characters here.
    text.resize(kTooltipLength - 3);
    // 124 characters kept plus three dots give exactly 127.
    return text + "...";
}

}  // namespace tray
