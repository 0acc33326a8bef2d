#include "supervision/supervisor.h"

#include <optional>
#include <variant>

#include "supervision/soft_sleep.h"
#include "supervision/start_procedure.h"

namespace supervision {
namespace {

// How waiting for a started tool ended.
enum class Appearance { Running, GaveUp, Quit, ListingFailed };

bool InSnapshot(const std::optional<std::string>& name, const process::ProcessSnapshot& snapshot) {
    return name && snapshot.contains(*name);
}

// Lists the tool's image name once a second until a process of it shows. Gives up after
// kToolAppearListings listings: a starter that hands over to a program of another name would
// otherwise hold the loop for good. A failed listing hands back its message.
Appearance AwaitTool(const ToolProfile& profile, SupervisorState& state, Platform& platform,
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
        if (!std::get<process::ProcessSnapshot>(listing).empty()) {
            return Appearance::Running;
        }
        if (listing_count >= kToolAppearListings) {
            return Appearance::GaveUp;
        }
        if (!PauseOneSecond(state, platform)) {
            return Appearance::Quit;
        }
    }
}

// What a pass came to.
enum class PassEnd { Complete, Again, Quit, LauncherFailed, ListingFailed };

// A pass's end, and for an end of supervision by itself the notice that says why. That notice
// is not shown inside the pass: the loop first lets the start-up code know that it is ending.
struct PassResult {
    PassEnd end;
    std::string last_notice;
};

// One pass over the four tools, against the listing taken at its start.
PassResult RunPass(const LoopSettings& settings, SupervisorState& state, Platform& platform) {
    process::Listing listing = platform.GetRunningProcessNames(std::nullopt);
    state.SetProcessNameList(listing);
    const auto* snapshot = std::get_if<process::ProcessSnapshot>(&listing);
    if (snapshot == nullptr) {
        // Not shown: the next pass lists again.
        return {PauseOneSecond(state, platform) ? PassEnd::Again : PassEnd::Quit, {}};
    }

    for (const ToolProfile& profile : kToolProfiles) {
        if (InSnapshot(state.ImageName(profile.slot), *snapshot)) {
            continue;
        }
        if (profile.tool == Tool::GwLauncher && settings.umod_workaround) {
            // uMod can keep GW Launcher from starting: end it, and start the launcher on a
            // later pass.
            const std::optional<std::string> umod = state.ImageName(Slot::UMOD_EXE);
            if (InSnapshot(umod, *snapshot)) {
                platform.SilentKillProcess(*umod);
                return {PauseOneSecond(state, platform) ? PassEnd::Again : PassEnd::Quit, {}};
            }
        }

        const StartOutcome outcome = RunStartProcedure(profile, state, platform);
        if (outcome == StartOutcome::Failed) {
            if (!profile.optional) {
                return {PassEnd::LauncherFailed, UnableToStartInLoopNotice(profile)};
            }
            platform.ShowNotice(UnableToStartInLoopNotice(profile));
            continue;
        }
        if (outcome == StartOutcome::Started) {
            std::string failure;
            switch (AwaitTool(profile, state, platform, failure)) {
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

std::string IntervalWarningNotice() {
    return "WARNING: Keep-alive interval in 'config.ini', 'keepalive', 'interval' is missing or "
           "not a number.\nTools are checked every 60 seconds.";
}

CheckEnd Main::Check() {
    LoopSettings settings = ReadLoopSettings();
    // Told once the first pass is complete, not before it: an open notice holds the loop, and
    // at logon nobody may be there to press OK while the tools wait to be started.
    bool interval_warning_due = settings.keep_alive && !settings.interval;
    if (!settings.interval) {
        settings.interval = kFallbackInterval;
    }

    // With keep-alive on, every pass after the first complete one waits the interval first.
    for (;;) {
        if (state_.INITIALIZED.load() && !SoftSleep(*settings.interval, state_, platform_)) {
            return CheckEnd::Quit;
        }
        PassResult pass = RunPass(settings, state_, platform_);
        switch (pass.end) {
            case PassEnd::Quit:
                return CheckEnd::Quit;
            case PassEnd::LauncherFailed:
                EndByItself(pass.last_notice);
                return CheckEnd::LauncherFailed;
            case PassEnd::ListingFailed:
                EndByItself(pass.last_notice);
                return CheckEnd::ListingFailed;
            case PassEnd::Again:
                continue;
            case PassEnd::Complete:
                break;
        }
        if (!settings.keep_alive) {
            // One pass, then only what the tray asks for: another pass, or the end.
            if (!WaitForPassRequest(state_, platform_)) {
                return CheckEnd::Quit;
            }
            continue;
        }
        if (interval_warning_due) {
            platform_.ShowNotice(IntervalWarningNotice());
            interval_warning_due = false;
        }
        state_.INITIALIZED.store(true);
    }
}

void Main::EndByItself(std::string_view last_notice) {
    if (before_last_notice_) {
        before_last_notice_();
    }
    platform_.ShowNotice(last_notice);
}

}  // namespace supervision
