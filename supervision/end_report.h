#pragma once
// An end of a tool's process changes four records at once: it is told to the player, the
// status shows the tool gone, the watch lets the process go, and the loop hears of it. This is
// the one place that does all of it, in that order: the end is told before the loop can start
// the tool again, so the events read in order. Each record is changed on its own, no lock held
// across another.

#include <cstdint>
#include <optional>

#include "supervision/end_queue.h"
#include "supervision/event_log.h"
#include "supervision/game_clients.h"
#include "supervision/keep_alive_pause.h"
#include "supervision/player_news.h"
#include "supervision/settings_in_force.h"
#include "supervision/status_board.h"
#include "supervision/texture_news.h"
#include "supervision/tool_exit.h"
#include "supervision/watched_tools.h"

namespace supervision {

// A texture tool's news (see texture_news.h), told: its event and its balloon.
void TellTextureNews(PlayerNews& news, TimeOfDay at, const std::optional<TextureNews>& told);

class EndReport {
  public:
    EndReport(SettingsInForce& settings, KeepAlivePause& pause, PlayerNews& news, EndQueue& ends,
              StatusBoard& board, WatchedTools& watched, const GameClients& clients,
              TextureNotices& textures)
        : settings_(settings),
          pause_(pause),
          news_(news),
          ends_(ends),
          board_(board),
          watched_(watched),
          clients_(clients),
          textures_(textures) {}
    EndReport(const EndReport&) = delete;
    EndReport& operator=(const EndReport&) = delete;

    // A process that the exit watch held has ended by itself, seen at `at`: its event (and a
    // balloon when the end calls for one, as keep-alive's settings and pause say what happens
    // next), the tool shown not running, and the loop woken. A texture tool's end while the
    // game runs is told as well: the clients have lost its textures.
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
    const GameClients& clients_;
    TextureNotices& textures_;
};

}  // namespace supervision
