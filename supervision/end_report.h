#pragma once
// An end of a tool's process changes four records at once: it is told to the player, the
// status shows the tool gone, the watch lets the process go, and the loop hears of it. This is
// the one place that does all of it, in that order: the end is told before the loop can start
// the tool again, so the events read in order. Each record is changed on its own, no lock held
// across another.

#include <cstdint>

#include "supervision/end_queue.h"
#include "supervision/event_log.h"
#include "supervision/keep_alive_pause.h"
#include "supervision/player_news.h"
#include "supervision/settings_in_force.h"
#include "supervision/status_board.h"
#include "supervision/tool_exit.h"
#include "supervision/watched_tools.h"

namespace supervision {

class EndReport {
  public:
    EndReport(SettingsInForce& settings, KeepAlivePause& pause, PlayerNews& news, EndQueue& ends,
              StatusBoard& board, WatchedTools& watched)
        : settings_(settings),
          pause_(pause),
          news_(news),
          ends_(ends),
          board_(board),
          watched_(watched) {}
    EndReport(const EndReport&) = delete;
    EndReport& operator=(const EndReport&) = delete;

    // A process that the exit watch held has ended by itself, seen at `at`: its event (and a
    // balloon when the end calls for one, as keep-alive's settings and pause say what happens
    // next), the tool shown not running, and the loop woken.
    void ToolExited(const ToolExit& exit, TimeOfDay at);

    // The hang checks have ended process `pid` of the tool (its event and balloon are theirs):
    // counted as gone even while a listing still shows it, and a pass asked for, which starts
    // it again.
    void HungEnded(Slot slot, std::uint32_t pid);

  private:
    SettingsInForce& settings_;
    KeepAlivePause& pause_;
    PlayerNews& news_;
    EndQueue& ends_;
    StatusBoard& board_;
    WatchedTools& watched_;
};

}  // namespace supervision
