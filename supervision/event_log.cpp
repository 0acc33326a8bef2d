/*
 * Keeps event lines in a queue, each formatted once when added.
 */
#include "supervision/event_log.h"

#include <algorithm>
#include <cstdio>

namespace supervision {

std::string FormatTimeOfDay(TimeOfDay at) {
    char text[16];
    // Clamping keeps each part to two digits, so the text always fits the buffer.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", std::clamp(at.hour, 0, 99),
                  std::clamp(at.minute, 0, 99), std::clamp(at.second, 0, 99));
    return text;
}

void EventLog::Add(TimeOfDay at, std::string_view text) {
    // Dropped before the new line goes in, so the size never passes kCapacity.
    if (lines_.size() == kCapacity) {
        lines_.pop_front();
    }
    std::string line = FormatTimeOfDay(at);
    line += ' ';
    line += text;
    lines_.push_back(std::move(line));
}

std::vector<std::string> EventLog::Last(std::size_t count) const {
    const std::size_t taken = std::min(count, lines_.size());
    return {lines_.end() - static_cast<std::ptrdiff_t>(taken), lines_.end()};
}

}  // namespace supervision
