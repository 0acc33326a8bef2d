/*
 * Carries one process end through the shared records by two paths. An exit is told with what
 * keep-alive will do next and passes through every record; a hang end arrives already told, so it
 * touches only the watch, the board and the queue. On both, the queue comes last.
 */
#include "supervision/end_report.h"

#include <algorithm>

#include "supervision/loop_settings.h"

namespace supervision {

void TellTextureNews(PlayerNews& news, TimeOfDay at, const std::optional<TextureNews>& told) {
    if (told) {
        news.RecordEvent(at, told->event);
        news.ShowBalloon(told->balloon);
    }
}

void EndReport::ToolExited(const ToolExit& exit, TimeOfDay at) {
    // One copy serves both the mode and the interval, so a reload in between cannot mix old and
    // new settings. Keep-alive switched off outranks a pause: with both, the mode is Off.
    const LoopSettings loop = settings_.Current()->Loop();
    const KeepAliveMode mode = !loop.keep_alive  ? KeepAliveMode::Off
                               : pause_.Paused() ? KeepAliveMode::Paused
                                                 : KeepAliveMode::On;
    const std::int64_t interval = loop.WaitSeconds();
    news_.TellToolEnd(exit, mode, interval, at);
    TellTextureNews(news_, at, textures_.ToolEnded(exit.slot, clients_.AnyRunning()));
    watched_.Ended(exit.slot, exit.pid);
    board_.SetRunning(exit.slot, false);
    ends_.AddExit(exit);
}

void EndReport::HungEnded(Slot slot, std::uint32_t pid) {
    // The board changes only if the watch still held this pid for the slot; the end is queued
    // either way.
    if (watched_.EndedIfWatched(slot, pid)) {
        board_.SetRunning(slot, false);
    }
    ends_.AddHangEnd(pid);
}

}  // namespace supervision
