/*
 * Words the events about starting tools and stamps events with the platform's time before handing
 * them to the news.
 */
#include "supervision/events.h"

#include "supervision/tool_profile.h"

namespace supervision {

std::string StartedEvent(Slot slot, StartCause cause) {
    std::string text(ToolName(slot));
    switch (cause) {
        case StartCause::Start:
            return text + " started.";
        case StartCause::KeepAlive:
            return text + " started again by keep-alive.";
        case StartCause::Menu:
            return text + " restarted from the menu.";
    }
    // Reached only by a value outside the enumerators; the switch has no default.
    return text;
}

std::string CouldNotStartEvent(Slot slot) {
    return std::string(ToolName(slot)) + " could not be started.";
}

void RecordEvent(PlayerNews& news, Platform& platform, std::string_view text) {
    news.RecordEvent(platform.LocalTime(), text);
}

}  // namespace supervision
