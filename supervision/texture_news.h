#pragma once
// uMod and OpenTexMod change a client's textures only when they ran before the client started:
// a client that runs while one of them ends, or that was started before one of them, stays
// without its textures until Guild Wars is restarted, and starting the tool again does not
// reach it. The player is told once for each such end, and for a start while a client runs.

#include <array>
#include <atomic>
#include <string>

#include "supervision/game_clients.h"
#include "supervision/local_time.h"
#include "supervision/player_news.h"
#include "supervision/tool_exit.h"

namespace supervision {

bool IsTextureTool(Slot slot);

std::string TexturesLostEvent(Slot slot);
Balloon TexturesLostBalloon(Slot slot);
std::string TexturesNotInClientsEvent(Slot slot);
Balloon TexturesNotInClientsBalloon(Slot slot);

// Whether the player has been told of a texture tool's end that its next start follows: that
// start is the same news, told once.
class TextureNotices {
  public:
    TextureNotices() = default;
    TextureNotices(const TextureNotices&) = delete;
    TextureNotices& operator=(const TextureNotices&) = delete;

    // A texture tool has ended (by itself or ended by the program) at `at`: told when a client
    // runs.
    void ToolEnded(Slot slot, const GameClients& clients, PlayerNews& news, TimeOfDay at);
    // A texture tool was started at `at`: told when a client runs, unless its end just was.
    void ToolStarted(Slot slot, const GameClients& clients, PlayerNews& news, TimeOfDay at);

  private:
    std::array<std::atomic<bool>, kSlotCount> end_told_{};
};

}  // namespace supervision
