#include "supervision/supervisor_state.h"

#include <algorithm>
#include <utility>

#include "supervision/settings.h"

namespace supervision {
namespace {

// Balloons wait for the tray's next look, a second at most; a tray that never looks (it could
// not be made) keeps no more than these.
constexpr std::size_t kBalloonsKept = 8;

}  // namespace

std::optional<std::string> SupervisorState::ImageName(Slot slot) const {
    std::lock_guard lock(mutex_);
    return image_names_[static_cast<std::size_t>(slot)];
}

void SupervisorState::SetImageName(Slot slot, std::optional<std::string> name) {
    std::lock_guard lock(mutex_);
    image_names_[static_cast<std::size_t>(slot)] = std::move(name);
}

std::optional<process::Listing> SupervisorState::ProcessNameList() const {
    std::lock_guard lock(mutex_);
    return process_name_list_;
}

void SupervisorState::SetProcessNameList(process::Listing listing) {
    // The old listing is destroyed outside the lock; it can be large.
    std::optional<process::Listing> previous(std::move(listing));
    {
        std::lock_guard lock(mutex_);
        process_name_list_.swap(previous);
    }
}

SettingsPtr SupervisorState::CurrentSettings() {
    {
        std::lock_guard lock(mutex_);
        if (settings_) {
            return settings_;
        }
    }
    // Read outside the lock: the store is only read here before the settings are first set,
    // which the program does before its second thread starts.
    SettingsPtr read = ReadSettings("config");
    std::lock_guard lock(mutex_);
    if (!settings_) {
        settings_ = std::move(read);
    }
    return settings_;
}

void SupervisorState::ReplaceSettings(SettingsPtr settings, bool wake) {
    SettingsPtr previous;
    {
        std::lock_guard lock(mutex_);
        previous = std::exchange(settings_, std::move(settings));
    }
    Wake([&] {
        settings_generation_.fetch_add(1);
        if (wake) {
            RESUME.store(true);
        }
    });
    StatusChanged();
}

std::uint64_t SupervisorState::SettingsGeneration() const {
    return settings_generation_.load();
}

std::string SupervisorState::ConfigPath() const {
    std::lock_guard lock(mutex_);
    return config_path_;
}

void SupervisorState::SetConfigPath(std::string path) {
    std::lock_guard lock(mutex_);
    config_path_ = std::move(path);
}

template <typename Change>
void SupervisorState::Wake(Change&& change) {
    {
        std::lock_guard lock(wake_mutex_);
        change();
    }
    wake_.notify_all();
}

void SupervisorState::RequestPass() {
    Wake([this] { FORCE.store(true); });
}

void SupervisorState::RequestExit() {
    Wake([this] { EXITED.store(true); });
    status_changed_.notify_all();
}

void SupervisorState::SetPaused(bool paused) {
    const bool was = PAUSED.exchange(paused);
    if (was == paused) {
        return;
    }
    if (!paused) {
        Wake([this] { RESUME.store(true); });
    }
    StatusChanged();
}

void SupervisorState::BeginOwnAction() {
    holds_.fetch_add(1);
    AwaitNoLoopStart();
}

void SupervisorState::EndOwnAction() {
    Wake([this] { holds_.fetch_sub(1); });
}

void SupervisorState::BeginQuit() {
    QUITTING.store(true);
    AwaitNoLoopStart();
}

// The hold is raised before the look at the loop's starts, and the loop counts its start
// before it looks at the hold: one of the two always sees the other.
bool SupervisorState::TryBeginLoopStart() {
    loop_starts_.fetch_add(1);
    if (StartsHeld()) {
        EndLoopStart();
        return false;
    }
    return true;
}

void SupervisorState::EndLoopStart() {
    {
        std::lock_guard lock(wake_mutex_);
        loop_starts_.fetch_sub(1);
    }
    starts_done_.notify_all();
}

void SupervisorState::AwaitNoLoopStart() {
    std::unique_lock lock(wake_mutex_);
    starts_done_.wait(lock, [this] { return loop_starts_.load() == 0; });
}

void SupervisorState::ReportToolExit(ToolExit exit, TimeOfDay at) {
    // What keep-alive does next, as the settings in force and the pause say.
    const LoopSettings loop = CurrentSettings()->Loop();
    const KeepAliveMode mode = !loop.keep_alive ? KeepAliveMode::Off
                               : PAUSED.load()  ? KeepAliveMode::Paused
                                                : KeepAliveMode::On;
    const std::int64_t interval = std::max<std::int64_t>(loop.interval.value_or(kFallbackInterval), 1);
    {
        std::lock_guard lock(mutex_);
        // Told before the loop hears of it: the end comes before the start that follows it.
        ToolEndNews news = end_judge_.Judge(exit, mode, interval);
        events_.Add(at, news.event);
        if (news.balloon) {
            PushBalloon(std::move(*news.balloon));
        }
        exits_.push_back(exit);
        running_[static_cast<std::size_t>(exit.slot)] = false;
        not_responding_[static_cast<std::size_t>(exit.slot)] = false;
        watched_[static_cast<std::size_t>(exit.slot)].reset();
        last_ended_[static_cast<std::size_t>(exit.slot)] = exit.pid;
    }
    Wake([this] { exits_pending_.store(true); });
    StatusChanged();
}

void SupervisorState::RecordEvent(TimeOfDay at, std::string_view text) {
    std::lock_guard lock(mutex_);
    events_.Add(at, text);
}

std::vector<std::string> SupervisorState::RecentEvents(std::size_t count) const {
    std::lock_guard lock(mutex_);
    return events_.Last(count);
}

void SupervisorState::PushBalloon(Balloon balloon) {
    if (balloons_.size() == kBalloonsKept) {
        balloons_.erase(balloons_.begin());
    }
    balloons_.push_back(std::move(balloon));
}

void SupervisorState::ShowBalloon(Balloon balloon) {
    {
        std::lock_guard lock(mutex_);
        PushBalloon(std::move(balloon));
    }
    // The tray takes balloons when it takes the status.
    StatusChanged();
}

std::vector<Balloon> SupervisorState::TakeBalloons() {
    std::lock_guard lock(mutex_);
    return std::exchange(balloons_, {});
}

std::vector<ToolExit> SupervisorState::TakeToolExits() {
    std::lock_guard lock(mutex_);
    exits_pending_.store(false);
    return std::exchange(exits_, {});
}

void SupervisorState::SetRunning(Slot slot, bool running) {
    {
        std::lock_guard lock(mutex_);
        bool& current = running_[static_cast<std::size_t>(slot)];
        if (!running) {
            not_responding_[static_cast<std::size_t>(slot)] = false;
            watched_[static_cast<std::size_t>(slot)].reset();
        }
        if (current == running) {
            return;
        }
        current = running;
    }
    StatusChanged();
}

void SupervisorState::SetWatchedProcess(Slot slot, std::optional<std::uint32_t> pid) {
    {
        std::lock_guard lock(mutex_);
        std::optional<std::uint32_t>& current = watched_[static_cast<std::size_t>(slot)];
        if (current == pid) {
            return;
        }
        current = pid;
    }
    // The hang checks wake for a tool that is watched now.
    StatusChanged();
}

std::optional<std::uint32_t> SupervisorState::LastEnded(Slot slot) const {
    std::lock_guard lock(mutex_);
    return last_ended_[static_cast<std::size_t>(slot)];
}

std::array<std::optional<std::uint32_t>, kSlotCount> SupervisorState::WatchedProcesses() const {
    std::lock_guard lock(mutex_);
    return watched_;
}

void SupervisorState::SetNotResponding(Slot slot, std::uint32_t pid, bool not_responding) {
    {
        std::lock_guard lock(mutex_);
        if (watched_[static_cast<std::size_t>(slot)] != pid) {
            return;
        }
        bool& current = not_responding_[static_cast<std::size_t>(slot)];
        if (current == not_responding) {
            return;
        }
        current = not_responding;
    }
    StatusChanged();
}

void SupervisorState::RequestHangPass(std::uint32_t pid) {
    {
        std::lock_guard lock(mutex_);
        hang_ends_.push_back(pid);
        for (std::size_t i = 0; i < kSlotCount; ++i) {
            if (watched_[i] == pid) {
                last_ended_[i] = pid;
                watched_[i].reset();
                running_[i] = false;
                not_responding_[i] = false;
            }
        }
    }
    Wake([this] { hang_pending_.store(true); });
    StatusChanged();
}

std::vector<std::uint32_t> SupervisorState::TakeHangEnds() {
    std::lock_guard lock(mutex_);
    hang_pending_.store(false);
    return std::exchange(hang_ends_, {});
}

void SupervisorState::WaitForStatusChange(std::uint64_t seen,
                                          std::optional<std::chrono::milliseconds> length) {
    std::unique_lock lock(wake_mutex_);
    auto changed = [this, seen] { return EXITED.load() || status_generation_.load() != seen; };
    if (!length) {
        status_changed_.wait(lock, changed);
        return;
    }
    status_changed_.wait_for(lock, *length, changed);
}

void SupervisorState::SetDeclined(Slot slot, bool declined) {
    {
        std::lock_guard lock(mutex_);
        bool& current = declined_[static_cast<std::size_t>(slot)];
        if (current == declined) {
            return;
        }
        current = declined;
    }
    StatusChanged();
}

bool SupervisorState::Declined(Slot slot) const {
    std::lock_guard lock(mutex_);
    return declined_[static_cast<std::size_t>(slot)];
}

void SupervisorState::ClearDeclined() {
    {
        std::lock_guard lock(mutex_);
        if (declined_ == std::array<bool, kSlotCount>{}) {
            return;
        }
        declined_ = {};
    }
    StatusChanged();
}

void SupervisorState::CountRestart(Slot slot) {
    {
        std::lock_guard lock(mutex_);
        ++restarts_[static_cast<std::size_t>(slot)];
    }
    StatusChanged();
}

StatusView SupervisorState::Status() {
    StatusView view;
    // Read before everything it stands for: a change counts only after it is made, so a view
    // may show a change that its generation does not count yet (and is taken again), never the
    // other way round.
    view.generation = status_generation_.load();
    view.settings = CurrentSettings();
    std::lock_guard lock(mutex_);
    view.running = running_;
    view.restarts = restarts_;
    view.declined = declined_;
    view.not_responding = not_responding_;
    view.paused = PAUSED.load();
    return view;
}

void SupervisorState::SetStatusListener(std::function<void()> listener) {
    std::lock_guard lock(mutex_);
    status_listener_ = std::move(listener);
}

void SupervisorState::StatusChanged() {
    {
        // Under the wake lock, so that a waiter cannot miss it between its look and its sleep.
        std::lock_guard lock(wake_mutex_);
        status_generation_.fetch_add(1);
    }
    status_changed_.notify_all();
    std::function<void()> listener;
    {
        std::lock_guard lock(mutex_);
        listener = status_listener_;
    }
    if (listener) {
        listener();
    }
}

bool SupervisorState::Requested(WakeOn wake_on) const {
    if (EXITED.load()) {
        return true;
    }
    switch (wake_on) {
        case WakeOn::Exit:
            return false;
        case WakeOn::ExitOrPass:
            return FORCE.load() || RESUME.load() || exits_pending_.load() ||
                   hang_pending_.load();
        case WakeOn::ExitOrFree:
            return !StartsHeld();
    }
    return false;
}

}  // namespace supervision
