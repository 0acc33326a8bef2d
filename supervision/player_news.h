#pragma once
// What the player is told without being asked: the recent events, the balloons the tray has not
// shown yet, and the judge of tools' ends that decides when an end calls for a balloon.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "supervision/event_log.h"
#include "supervision/status_signal.h"
#include "supervision/tool_ends.h"
#include "supervision/tool_exit.h"

namespace supervision {

class PlayerNews {
  public:
    // `status` is told of a new balloon: the tray takes balloons when it takes the status.
    explicit PlayerNews(StatusSignal& status) : status_(status) {}
    PlayerNews(const PlayerNews&) = delete;
    PlayerNews& operator=(const PlayerNews&) = delete;

    // Adds one line to the recent events.
    void RecordEvent(TimeOfDay at, std::string_view text);
    // The newest `count` events, oldest first, each "HH:MM:SS text".
    std::vector<std::string> RecentEvents(std::size_t count) const;

    // Tells the end of a tool's process: its event, and a balloon when the end calls for one.
    // `mode` and `interval` say what keep-alive does next.
    void TellToolEnd(const ToolExit& exit, KeepAliveMode mode, std::int64_t interval, TimeOfDay at);

    // Adds a balloon for the tray to show.
    void ShowBalloon(Balloon balloon);
    // The balloons not shown yet, oldest first. A tray that cannot show them lets them go: the
    // events hold the same news.
    std::vector<Balloon> TakeBalloons();

  private:
    // With the lock held.
    void PushBalloon(Balloon balloon);

    StatusSignal& status_;
    mutable std::mutex mutex_;
    EventLog events_;
    ToolEndJudge end_judge_;
    std::vector<Balloon> balloons_;
};

}  // namespace supervision
