/*
 * Decides whether the end or start of a texture tool is news for the player, and words the event
 * and the balloon for it. ToolEnded and ToolStarted share one atomic flag per slot: a told end
 * sets it and the next start clears it, so an end with its restart gives one notice. The exchange
 * lets callers race without telling one end twice.
 */
#include "supervision/texture_news.h"

#include "supervision/tool_profile.h"

namespace supervision {

bool IsTextureTool(Slot slot) {
    return slot == Slot::OPENTEXMOD_EXE || slot == Slot::UMOD_EXE;
}

std::string TexturesLostEvent(Slot slot) {
    const std::string tool(ToolName(slot));
    return tool + " ended while Guild Wars runs: the running clients have lost its textures "
                  "until Guild Wars is restarted.";
}

Balloon TexturesLostBalloon(Slot slot) {
    const std::string tool(ToolName(slot));
    return {tool + " ended while Guild Wars runs",
            "The running Guild Wars clients have lost " + tool +
                "'s textures until Guild Wars is restarted."};
}

std::string TexturesNotInClientsEvent(Slot slot) {
    const std::string tool(ToolName(slot));
    return tool + " started while Guild Wars runs: the running clients get no textures from it "
                  "until Guild Wars is restarted.";
}

Balloon TexturesNotInClientsBalloon(Slot slot) {
    const std::string tool(ToolName(slot));
    return {tool + " started while Guild Wars runs",
            "The running Guild Wars clients get no textures from " + tool +
                " until Guild Wars is restarted."};
}

std::optional<TextureNews> TextureNotices::ToolEnded(Slot slot, bool game_runs) {
    // An end with no game running returns before the flag is touched, so it cannot silence a later
    // start.
    if (!IsTextureTool(slot) || !game_runs) {
        return std::nullopt;
    }
    // One end, one notice: a kill that the exit watch also reports is told by whoever is first.
    if (end_told_[static_cast<std::size_t>(slot)].exchange(true)) {
        return std::nullopt;
    }
    return TextureNews{TexturesLostEvent(slot), TexturesLostBalloon(slot)};
}

std::optional<TextureNews> TextureNotices::ToolStarted(Slot slot, bool game_runs) {
    if (!IsTextureTool(slot)) {
        return std::nullopt;
    }
    // The exchange stands first so that a start clears the flag even when no game runs. Behind the
    // other test it could be skipped, and the next end would pass as told already.
    if (end_told_[static_cast<std::size_t>(slot)].exchange(false) || !game_runs) {
        return std::nullopt;
    }
    return TextureNews{TexturesNotInClientsEvent(slot), TexturesNotInClientsBalloon(slot)};
}

}  // namespace supervision
