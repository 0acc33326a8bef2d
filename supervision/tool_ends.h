#pragma once
// What the player is told when a tool's process ends by itself: one line in the recent events
// always, and now and then a balloon, which is news that needs no answer. A balloon tells of a
// crash of a tool that had been running, or of a tool that keeps ending right after its start;
// a tool the player closed, and an end the program caused, bring none.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "supervision/tool_exit.h"

namespace supervision {

// What keep-alive does at the moment of an end: what happens next, as a balloon tells it.
enum class KeepAliveMode { On, Paused, Off };

// A process that ends sooner than this after its start did not get going: the crash balloon
// leaves it out, and three such ends in a row make the "keeps ending" balloon.
inline constexpr std::chrono::seconds kQuickEnd{10};
inline constexpr int kQuickEndsInARow = 3;

// A notification beside the tray icon: it never waits for an answer.
struct Balloon {
    std::string title;
    std::string text;
    bool operator==(const Balloon&) const = default;
};

struct ToolEndNews {
    std::string event;               // without the time, e.g. "uMod ended after 7 s: exit code 3."
    std::optional<Balloon> balloon;  // nothing: no balloon
};

// Remembers, per tool, the quick ends in a row and whether the player has been told of them.
class ToolEndJudge {
  public:
    // `interval` is the wait between passes in seconds, as the loop keeps it.
    ToolEndNews Judge(const ToolExit& exit, KeepAliveMode mode, std::int64_t interval);

  private:
    std::array<int, kSlotCount> quick_ends_{};
    std::array<bool, kSlotCount> told_{};
};

}  // namespace supervision
