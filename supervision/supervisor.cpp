#include "supervision/supervisor.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "supervision/loop_waits.h"
#include "supervision/put_in_force.h"
#include "supervision/start_procedure.h"

namespace supervision {
namespace {

// How waiting for a started tool ended.
enum class Appearance { Running, GaveUp, Quit, ListingFailed };

// A tool's process that ends after this long is started again at once; one that ends sooner
// (crashed at start, or a starter that handed over) waits for the next ordinary pass.
constexpr std::chrono::seconds kSteadyLifetime{10};

// How much sooner than a whole interval after its last early pass a tool may have its next.
// The moments compared are when the exits were seen, and each carries the system's jitter in
// ending a process and reporting it (tens to hundreds of milliseconds under load): a tool that
// ends once per interval must not lose its early pass to that. A second at most, a tenth of a
// short interval, so a tool never gets two early passes much closer than an interval.
std::chrono::milliseconds EarlyPassSlack(std::chrono::seconds interval) {
    return std::min<std::chrono::milliseconds>(std::chrono::seconds(1), interval / 10);
}

bool InSnapshot(const std::optional<std::string>& name, const process::ProcessSnapshot& snapshot) {
    return name && snapshot.contains(*name);
}

// Lists the tool's image name once a second until a process of it shows. Gives up after
// kToolAppearListings listings: a starter that hands over to a program of another name would
// otherwise hold the loop for good. A failed listing hands back its message. A process that
// shows is watched from then on.
Appearance AwaitTool(const ToolProfile& profile, const SupervisorState& state,
                     const Tracking& tracking, const LoopRequests& requests, Platform& platform,
                     std::string& failure_message) {
    const std::optional<std::string> name = state.ImageName(profile.slot);
    if (!name) {
        return Appearance::GaveUp;
    }
    for (int listing_count = 1;; ++listing_count) {
        process::Listing listing = platform.GetRunningProcessNames(*name);
        if (const auto* failure = std::get_if<process::ListingFailure>(&listing)) {
            failure_message = failure->message;
            return Appearance::ListingFailed;
        }
        const auto& snapshot = std::get<process::ProcessSnapshot>(listing);
        if (const auto found = snapshot.find(*name); found != snapshot.end()) {
            TakeListedTool(profile.slot, *name, found->second, tracking, platform);
            return Appearance::Running;
        }
        if (listing_count >= kToolAppearListings) {
            return Appearance::GaveUp;
        }
        if (!PauseOneSecond(requests, platform)) {
            return Appearance::Quit;
        }
    }
}

// How the events tell the starts of a pass of this kind.
StartCause CauseOf(PassKind kind) {
    switch (kind) {
        case PassKind::KeepAlive:
            return StartCause::KeepAlive;
        case PassKind::Forced:
            return StartCause::Menu;
        case PassKind::First:
        case PassKind::Settings:
        case PassKind::Resumed:
            return StartCause::Start;
    }
    return StartCause::Start;
}

// What a pass came to.
enum class PassEnd {
    Complete,
    Again,    // the uMod workaround ended uMod: the launcher is started on a later pass
    Restart,  // an action of the player's held the starts: run again from a fresh listing
    Quit,
    LauncherFailed,
    ListingFailed,
};

// A pass's end, and for an end of supervision by itself the notice that says why. That notice
// is not shown inside the pass: the loop first lets the start-up code know that it is ending.
struct PassResult {
    PassEnd end;
    std::string last_notice;
};

// Waits for the player's action that holds the starts to be over; then the pass runs again.
PassResult AfterHold(const LoopRequests& requests, Platform& platform) {
    requests.Wait(platform, std::nullopt, WakeOn::ExitOrFree);
    return {requests.state.EXITED.load() ? PassEnd::Quit : PassEnd::Restart, {}};
}

// Takes what the full listing shows for the status and the watches. A process whose end was
// just reported may still be listed for a moment: `ended` names those, and they count as gone.
void TakeListing(process::ProcessSnapshot& snapshot, const std::vector<std::uint32_t>& ended,
                 const SupervisorState& state, const Tracking& tracking, Platform& platform) {
    std::erase_if(snapshot, [&ended](const auto& entry) {
        return std::find(ended.begin(), ended.end(), entry.second) != ended.end();
    });
    for (const ToolProfile& profile : kToolProfiles) {
        const std::optional<std::string> name = state.ImageName(profile.slot);
        const auto found = name ? snapshot.find(*name) : snapshot.end();
        if (found != snapshot.end()) {
            TakeListedTool(profile.slot, *name, found->second, tracking, platform);
        } else {
            ShowNotRunning(profile.slot, tracking);
        }
    }
}

// One pass over the four tools, against the listing taken at its start. While keep-alive is
// paused a pass only looks (for the status), unless the player forced it.
PassResult RunPass(const Settings& settings, const LoopSettings& loop, PassKind kind,
                   const std::vector<std::uint32_t>& ended, SharedRecords& records,
                   const LoopRequests& requests, Platform& platform) {
    SupervisorState& state = records.state;
    const StartRecords starts = StartRecordsOf(records);
    if (records.gate.StartsHeld()) {
        return AfterHold(requests, platform);
    }
    if (kind == PassKind::Settings) {
        TakeImageNames(settings, state);
    }
    process::Listing listing = platform.GetRunningProcessNames(std::nullopt);
    auto* snapshot = std::get_if<process::ProcessSnapshot>(&listing);
    if (snapshot != nullptr) {
        TakeListing(*snapshot, ended, state, starts.tracking, platform);
    }
    state.SetProcessNameList(listing);
    snapshot = std::get_if<process::ProcessSnapshot>(&listing);
    if (snapshot == nullptr) {
        // Not shown: the next pass lists again.
        return {PauseOneSecond(requests, platform) ? PassEnd::Again : PassEnd::Quit, {}};
    }
    if (records.pause.Paused() && kind != PassKind::Forced) {
        return {PassEnd::Complete, {}};
    }

    for (const ToolProfile& profile : kToolProfiles) {
        if (InSnapshot(state.ImageName(profile.slot), *snapshot)) {
            continue;
        }
        // The player declined its administrator rights: not asked again by keep-alive.
        if (records.board.Declined(profile.slot)) {
            continue;
        }
        if (profile.tool == Tool::GwLauncher && loop.umod_workaround) {
            // uMod can keep GW Launcher from starting: end it, and start the launcher on a
            // later pass.
            const std::optional<std::string> umod = state.ImageName(Slot::UMOD_EXE);
            if (InSnapshot(umod, *snapshot)) {
                if (records.gate.StartsHeld()) {
                    return AfterHold(requests, platform);
                }
                RecordEvent(records.news, platform, kWorkaroundEvent);
                platform.SilentKillProcess(*umod);
                return {PauseOneSecond(requests, platform) ? PassEnd::Again : PassEnd::Quit, {}};
            }
        }

        const StartOutcome outcome =
            RunStartProcedure(profile, settings, starts, platform, ListingSource::Latest,
                              Starter::Loop, CauseOf(kind));
        if (outcome == StartOutcome::Held) {
            return AfterHold(requests, platform);
        }
        if (outcome == StartOutcome::Failed || outcome == StartOutcome::Declined) {
            if (!profile.optional) {
                return {PassEnd::LauncherFailed, UnableToStartInLoopNotice(profile)};
            }
            // A declined prompt has said all there is to say in its own notice.
            if (outcome == StartOutcome::Failed) {
                platform.ShowNotice(UnableToStartInLoopNotice(profile));
            }
            continue;
        }
        if (outcome == StartOutcome::Started) {
            // Keep-alive started the tool again; the first start and the player's are not
            // counted.
            if (kind == PassKind::KeepAlive) {
                records.board.CountRestart(profile.slot);
            }
            std::string failure;
            switch (AwaitTool(profile, state, starts.tracking, requests, platform, failure)) {
                case Appearance::Quit:
                    return {PassEnd::Quit, {}};
                case Appearance::ListingFailed:
                    return {PassEnd::ListingFailed, ProcessListNotice(profile, failure)};
                case Appearance::Running:
                case Appearance::GaveUp:
                    break;
            }
        }
    }
    return {PassEnd::Complete, {}};
}

}  // namespace

std::string UnableToStartInLoopNotice(const ToolProfile& profile) {
    std::string text =
        std::string(profile.severity) + ": Unable to start " + std::string(profile.name) + "!";
    if (!profile.optional) {
        text += " Exiting...";
    }
    return text;
}

std::string ProcessListNotice(const ToolProfile& profile, std::string_view failure) {
    // Supervision ends after this notice, and the program with it.
    return "ERROR: Cannot get " + std::string(profile.name) + " process list.\n" +
           std::string(failure) + ".\nExiting...";
}

std::string HangTimeWarningNotice() {
    return "WARNING: Hang time in 'config.ini', 'keepalive', 'restart_hung_after' is not a "
           "number.\nHung tools are not restarted.";
}

std::string IntervalWarningNotice() {
    return "WARNING: Keep-alive interval in 'config.ini', 'keepalive', 'interval' is missing or "
           "not a number.\nTools are checked every 60 seconds.";
}

CheckEnd Main::Check() {
    SettingsPtr settings;
    LoopSettings loop;
    std::uint64_t generation = 0;
    bool interval_warning_due = false;
    bool hang_warning_due = false;
    // Takes the settings in force, at the start and after every reload. The interval warning is
    // told once the pass after them is complete, not before it: an open notice holds the loop,
    // and at logon nobody may be there to press OK while the tools wait to be started.
    auto take_settings = [&] {
        generation = records_.settings.Generation();
        settings = records_.settings.Current();
        loop = settings->Loop();
        interval_warning_due = loop.keep_alive && !loop.interval;
        hang_warning_due = loop.keep_alive && loop.hang.not_a_number;
        if (!loop.interval) {
            loop.interval = kFallbackInterval;
        }
    };
    take_settings();
    EarlyPasses early;
    std::optional<PassKind> kind = PassKind::First;
    std::vector<std::uint32_t> ended;

    for (;;) {
        // The settings are taken once per pass: a reload meanwhile counts from the next one.
        if (records_.settings.Generation() != generation) {
            take_settings();
            if (*kind != PassKind::Forced) {
                kind = PassKind::Settings;
            }
        }
        PassResult pass = RunPass(*settings, loop, *kind, ended, records_, requests_, platform_);
        ended.clear();
        switch (pass.end) {
            case PassEnd::Quit:
                return CheckEnd::Quit;
            case PassEnd::LauncherFailed:
                EndByItself(pass.last_notice);
                return CheckEnd::LauncherFailed;
            case PassEnd::ListingFailed:
                EndByItself(pass.last_notice);
                return CheckEnd::ListingFailed;
            case PassEnd::Restart:
                continue;
            case PassEnd::Again:
                if (!records_.state.INITIALIZED.load()) {
                    continue;
                }
                break;
            case PassEnd::Complete:
                if (loop.keep_alive && interval_warning_due) {
                    platform_.ShowNotice(IntervalWarningNotice());
                    interval_warning_due = false;
                }
                if (hang_warning_due) {
                    platform_.ShowNotice(HangTimeWarningNotice());
                    hang_warning_due = false;
                }
                break;
        }
        if (!loop.keep_alive) {
            // One pass, then only what the tray asks for: another pass, or the end.
            switch (WaitForPassRequest(requests_, platform_)) {
                case TrayRequest::Quit:
                    kind = std::nullopt;
                    break;
                case TrayRequest::RestartAll:
                    kind = PassKind::Forced;
                    break;
                case TrayRequest::Resume:
                    kind = PassKind::Resumed;
                    break;
            }
        } else {
            records_.state.INITIALIZED.store(true);
            kind = WaitBetweenPasses(std::chrono::seconds(*loop.interval), early, ended);
        }
        if (!kind) {
            return CheckEnd::Quit;
        }
    }
}

std::optional<PassKind> Main::WaitBetweenPasses(std::chrono::seconds interval,
                                                 EarlyPasses& early,
                                                 std::vector<std::uint32_t>& ended) {
    // A length of zero or less waits one second, so passes never follow each other without a
    // pause and a quit is always seen.
    interval = std::max(interval, std::chrono::seconds(1));
    const std::chrono::milliseconds deadline = platform_.MonotonicTime() + interval;
    for (;;) {
        const std::chrono::milliseconds now = platform_.MonotonicTime();
        if (now >= deadline) {
            return PassKind::KeepAlive;
        }
        requests_.Wait(platform_, deadline - now, WakeOn::ExitOrPass);
        if (records_.state.EXITED.load()) {
            return std::nullopt;
        }
        if (records_.state.TakeForce()) {
            return PassKind::Forced;
        }
        if (records_.pause.TakeResume()) {
            return PassKind::KeepAlive;
        }
        // A hung tool was ended: its start is keep-alive's, and no early pass of its own.
        if (const std::vector<std::uint32_t> hung = records_.ends.TakeHangEnds(); !hung.empty()) {
            ended.insert(ended.end(), hung.begin(), hung.end());
            return PassKind::KeepAlive;
        }
        if (TakeEarlyPass(platform_.MonotonicTime(), interval, early, ended)) {
            return PassKind::KeepAlive;
        }
    }
}

bool Main::TakeEarlyPass(std::chrono::milliseconds now, std::chrono::seconds interval,
                         EarlyPasses& early, std::vector<std::uint32_t>& ended) {
    bool due = false;
    for (const ToolExit& exit : records_.ends.TakeExits()) {
        ended.push_back(exit.pid);
        // A tool that dies at start, or that ended again soon after its early pass, waits for
        // the next ordinary pass: whatever the tools do, the loop never starts them in a loop.
        if (records_.pause.Paused() || exit.lived < kSteadyLifetime) {
            continue;
        }
        std::optional<std::chrono::milliseconds>& last = early[static_cast<std::size_t>(exit.slot)];
        if (last && now - *last < interval - EarlyPassSlack(interval)) {
            continue;
        }
        last = now;
        due = true;
    }
    return due;
}

void Main::EndByItself(std::string_view last_notice) {
    if (before_last_notice_) {
        before_last_notice_();
    }
    platform_.ShowNotice(last_notice);
}

}  // namespace supervision
