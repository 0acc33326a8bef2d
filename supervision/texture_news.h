#pragma once
// uMod and OpenTexMod change a client's textures only when they ran before the client started:
// a client that runs while one of them ends, or that was started before one of them, stays
// without its textures until Guild Wars is restarted, and starting the tool again does not
// reach it. The player is told once for each such end, and for a start while a client runs.

#include <array>
#include <atomic>
#include <optional>
#include <string>

#include "supervision/tool_ends.h"
#include "supervision/tool_exit.h"

namespace supervision {

bool IsTextureTool(Slot slot);

std::string TexturesLostEvent(Slot slot);
Balloon TexturesLostBalloon(Slot slot);
std::string TexturesNotInClientsEvent(Slot slot);
Balloon TexturesNotInClientsBalloon(Slot slot);

// What the player is told: an event and a balloon.
struct TextureNews {
    std::string event;
    Balloon balloon;
};

// Whether the player has been told of a texture tool's end that its next start follows: that
// start is the same news, told once.
class TextureNotices {
  public:
    TextureNotices() = default;
    TextureNotices(const TextureNotices&) = delete;
    TextureNotices& operator=(const TextureNotices&) = delete;

    // A texture tool has ended (by itself, or ended by the program): news when the game runs,
    // unless this end was told already.
    std::optional<TextureNews> ToolEnded(Slot slot, bool game_runs);
    // A texture tool was started: news when the game runs, unless its end just was told.
    std::optional<TextureNews> ToolStarted(Slot slot, bool game_runs);

  private:
    std::array<std::atomic<bool>, kSlotCount> end_told_{};
};

}  // namespace supervision
