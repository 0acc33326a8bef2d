#pragma once
// "Recent events…" read the way a player reads it: the tray's entry picked, its notice read and
// answered with OK, and the list split into its events. Every line of the list is "HH:MM:SS "
// and then the event. Shared by the tests that check what the list tells.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"

namespace e2e_events {

inline const std::string kHeader = "INFO: Recent events, newest last:";

// The list as one notice showed it.
struct EventList {
    std::string notice;               // the whole text, for failure messages
    std::vector<std::string> events;  // each line after its time stamp, oldest first
    std::vector<int> stamps;          // each line's time of day in seconds
};

inline std::ostream& operator<<(std::ostream& out, const EventList& list) {
    return out << "the list reads:\n" << list.notice;
}

// The time of day of a line that begins "HH:MM:SS ", in seconds; nothing for any other line.
inline std::optional<int> StampOf(std::string_view line) {
    if (line.size() < 9 || line[2] != ':' || line[5] != ':' || line[8] != ' ') {
        return std::nullopt;
    }
    for (const std::size_t at : {0, 1, 3, 4, 6, 7}) {
        if (line[at] < '0' || line[at] > '9') {
            return std::nullopt;
        }
    }
    const auto two = [&](std::size_t at) { return (line[at] - '0') * 10 + (line[at + 1] - '0'); };
    if (two(0) > 23 || two(3) > 59 || two(6) > 59) {
        return std::nullopt;
    }
    return two(0) * 3600 + two(3) * 60 + two(6);
}

// Splits the notice into its events; fails the test on a text that is not the list, or on a
// line without its time stamp.
inline EventList ParseList(const std::string& notice) {
    EventList list{notice, {}, {}};
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = notice.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(notice.substr(start, end - start));
    }
    lines.push_back(notice.substr(start));
    EXPECT_EQ(lines[0], kHeader) << list;
    if (lines.size() == 2 && lines[1] == "No events yet.") {
        return list;
    }
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::optional<int> stamp = StampOf(lines[i]);
        EXPECT_TRUE(stamp.has_value()) << "line " << i << " has no time stamp\n" << list;
        list.stamps.push_back(stamp.value_or(-1));
        list.events.push_back(stamp ? lines[i].substr(9) : lines[i]);
    }
    return list;
}

// How often `event` stands in the list.
inline std::size_t Count(const EventList& list, const std::string& event) {
    return static_cast<std::size_t>(std::count(list.events.begin(), list.events.end(), event));
}

// Reads the list through `read` (nothing: no notice showed) again and again until `done` holds
// for it; the list read last.
template <typename Read, typename Done>
EventList EventsOnce(Read read, Done done, std::chrono::milliseconds patience = e2e::kPatience) {
    std::optional<EventList> list;
    const bool held = e2e::WaitFor(
        [&] {
            list = read();
            return !list || done(*list);
        },
        patience);
    if (!list) {
        return {};
    }
    EXPECT_TRUE(held) << "waited in vain; " << *list;
    return *list;
}

}  // namespace e2e_events
