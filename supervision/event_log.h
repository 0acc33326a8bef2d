#pragma once
// The program's recent events: what it started, what ended and how, what the player changed.
// Kept in memory only (the program writes no file for them), the newest kCapacity of them, so
// that weeks of running cost no more than the first hour.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace supervision {

// A moment of the local day, as the events show it.
struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool operator==(const TimeOfDay&) const = default;
};

// "HH:MM:SS", two digits each, 24-hour.
std::string FormatTimeOfDay(TimeOfDay at);

class EventLog {
  public:
    static constexpr std::size_t kCapacity = 100;

    // Adds "HH:MM:SS text"; the oldest event goes once kCapacity are kept.
    void Add(TimeOfDay at, std::string_view text);

    // The newest `count` events (all of them when there are fewer), oldest first.
    std::vector<std::string> Last(std::size_t count) const;

  private:
    std::deque<std::string> lines_;
};

}  // namespace supervision
