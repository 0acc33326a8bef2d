#include "supervision/hang_watch.h"

#include <string>
#include <system_error>

#include "supervision/events.h"
#include "supervision/exit_words.h"
#include "supervision/settings.h"
#include "supervision/tool_profile.h"

namespace supervision {
namespace {

// The hang time in force, when checks are due: set, keep-alive on and not paused.
std::optional<std::chrono::seconds> HangTimeInForce(const HangRecords& records) {
    if (records.pause.Paused()) {
        return std::nullopt;
    }
    const LoopSettings loop = records.settings.Current()->Loop();
    if (!loop.keep_alive || !loop.hang.seconds) {
        return std::nullopt;
    }
    return std::chrono::seconds(*loop.hang.seconds);
}

bool AnyWatched(const WatchedTools& watched) {
    for (const std::optional<std::uint32_t>& pid : watched.Watched()) {
        if (pid) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool HangWatch::Start() {
    if (thread_.joinable()) {
        return true;
    }
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void HangWatch::Stop() {
    if (!thread_.joinable()) {
        return;
    }
    // Only once the loop has ended: the program is on its way out either way.
    records_.state.RequestExit();
    thread_.join();
}

bool HangWatch::Due() {
    return HangTimeInForce(records_).has_value();
}

void HangWatch::Forget() {
    for (std::size_t i = 0; i < kSlotCount; ++i) {
        if (judged_[i].silent_since) {
            records_.watched.SetNotResponding(static_cast<Slot>(i), judged_[i].pid, false);
        }
        judged_[i] = {};
    }
}

void HangWatch::CheckRound() {
    if (!Due()) {
        Forget();
        return;
    }
    const WatchedPids watched = records_.watched.Watched();
    std::vector<std::uint32_t> pids;
    for (std::size_t i = 0; i < kSlotCount; ++i) {
        if (!watched[i]) {
            judged_[i] = {};
            continue;
        }
        if (judged_[i].pid != *watched[i]) {
            judged_[i] = {*watched[i], std::nullopt};
        }
        pids.push_back(*watched[i]);
    }
    // All tools in one go: the system lists the windows once for them all.
    const std::chrono::milliseconds began = platform_.MonotonicTime();
    const std::vector<WindowsAnswer> answers = platform_.CheckWindows(pids, records_.state.EXITED);
    if (records_.state.EXITED.load()) {
        // The user quit while a frozen window was waited for: the way out waits for this
        // thread, and nothing is to be ended or told any more.
        return;
    }
    std::size_t answer = 0;
    for (std::size_t i = 0; i < kSlotCount && answer < answers.size(); ++i) {
        if (!watched[i]) {
            continue;
        }
        const Slot slot = static_cast<Slot>(i);
        Judged& judged = judged_[i];
        const std::optional<std::chrono::seconds> hang_time = HangTimeInForce(records_);
        if (!hang_time) {
            // Paused, switched off or reloaded without it meanwhile: a frozen tool reads running.
            Forget();
            return;
        }
        if (answers[answer++] != WindowsAnswer::NoAnswer) {
            judged.silent_since.reset();
            records_.watched.SetNotResponding(slot, judged.pid, false);
            continue;
        }
        if (!judged.silent_since) {
            judged.silent_since = began;
        }
        records_.watched.SetNotResponding(slot, judged.pid, true);
        const std::chrono::milliseconds silent = platform_.MonotonicTime() - *judged.silent_since;
        if (silent < *hang_time) {
            continue;
        }
        if (!platform_.EndHungProcess(slot, judged.pid)) {
            // Gone meanwhile, or out of our reach: looked at again next round.
            continue;
        }
        const std::string tool(ToolName(slot));
        const std::string duration = DurationText(silent);
        // Told before the pass that starts it again.
        RecordEvent(records_.news, platform_,
                    tool + " stopped responding for " + duration + " and was ended.");
        records_.news.ShowBalloon(
            {tool + " stopped responding",
             "It did not respond for " + duration + ". Tarrowind ended it and started it again."});
        records_.end_report.HungEnded(slot, judged.pid);
        judged = {};
    }
}

void HangWatch::Run() {
    for (;;) {
        const SupervisorState& state = records_.state;
        if (state.EXITED.load()) {
            return;
        }
        const std::uint64_t seen = records_.status.Generation();
        if (!Due() || !AnyWatched(records_.watched)) {
            Forget();
            // Asleep until a tool is watched, the settings change or keep-alive resumes.
            const StatusSignal& status = records_.status;
            records_.wake.Wait(std::nullopt, [&state, &status, seen] {
                return state.EXITED.load() || status.Generation() != seen;
            });
            continue;
        }
        const auto next_round = std::chrono::steady_clock::now() + kHangCheckEvery;
        CheckRound();
        const auto left = next_round - std::chrono::steady_clock::now();
        if (left > std::chrono::steady_clock::duration::zero()) {
            records_.wake.Wait(std::chrono::duration_cast<std::chrono::milliseconds>(left),
                               [&state] { return state.EXITED.load(); });
        }
    }
}

}  // namespace supervision
