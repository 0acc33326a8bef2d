#include "supervision/player_news.h"

#include <utility>

namespace supervision {
namespace {

// Balloons wait for the tray's next look, a second at most; a tray that never looks (it could
// not be made) keeps no more than these.
constexpr std::size_t kBalloonsKept = 8;

}  // namespace

void PlayerNews::RecordEvent(TimeOfDay at, std::string_view text) {
    std::lock_guard lock(mutex_);
    events_.Add(at, text);
}

std::vector<std::string> PlayerNews::RecentEvents(std::size_t count) const {
    std::lock_guard lock(mutex_);
    return events_.Last(count);
}

void PlayerNews::TellToolEnd(const ToolExit& exit, KeepAliveMode mode, std::int64_t interval,
                             TimeOfDay at) {
    bool balloon = false;
    {
        std::lock_guard lock(mutex_);
        ToolEndNews news = end_judge_.Judge(exit, mode, interval);
        events_.Add(at, news.event);
        if (news.balloon) {
            PushBalloon(std::move(*news.balloon));
            balloon = true;
        }
    }
    if (balloon) {
        status_.Changed();
    }
}

void PlayerNews::PushBalloon(Balloon balloon) {
    if (balloons_.size() == kBalloonsKept) {
        balloons_.erase(balloons_.begin());
    }
    balloons_.push_back(std::move(balloon));
}

void PlayerNews::ShowBalloon(Balloon balloon) {
    {
        std::lock_guard lock(mutex_);
        PushBalloon(std::move(balloon));
    }
    status_.Changed();
}

std::vector<Balloon> PlayerNews::TakeBalloons() {
    std::lock_guard lock(mutex_);
    return std::exchange(balloons_, {});
}

}  // namespace supervision
