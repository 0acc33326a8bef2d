#include "tray/tray_actions.h"

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/open_file.h"
#include "shell/startup.h"
#include "supervision/events.h"
#include "supervision/settings.h"
#include "supervision/start_procedure.h"
#include "supervision/tool_profile.h"

namespace tray {
namespace {

using supervision::Platform;
using supervision::Slot;
using supervision::SupervisorState;
using supervision::Tool;
using supervision::ToolProfile;

// How long a single restart waits for an ended tool to leave the process list before it starts
// the tool again: taskkill returns once the kill is ordered, and a dying process can still be
// listed for a moment.
constexpr int kKillSettleSeconds = 5;

// How the restart actions name their tools, which is not how the start procedure does.
struct RestartLabel {
    Tool tool;
    std::string_view name;
};

std::string ListingFailedNotice(const process::ListingFailure& failure) {
    return "ERROR: Cannot get process list.\n" + failure.message + ".";
}

std::string NotSpecifiedNotice(std::string_view name) {
    return "WARNING: " + std::string(name) + " seems to not be specified.";
}

std::string RestartedNotice(std::string_view name) {
    return "INFO: Restarted " + std::string(name) + ".";
}

std::string NotEndedNotice(std::string_view name) {
    return "WARNING: " + std::string(name) + " could not be ended and was not restarted.";
}

// The tool's image name as the start procedures last learnt it. An empty name counts as none:
// no process bears it, and taskkill could not be given it.
std::optional<std::string> KnownImageName(const SupervisorState& state, Slot slot) {
    std::optional<std::string> name = state.ImageName(slot);
    if (name && name->empty()) {
        return std::nullopt;
    }
    return name;
}

// Ends, in supervision order, every tool whose known image name `snapshot` lists, and hands
// back the names it ended.
std::vector<std::string> EndListedTools(const process::ProcessSnapshot& snapshot,
                                        Platform& platform, SupervisorState& state) {
    std::vector<std::string> ended;
    for (const ToolProfile& profile : supervision::kToolProfiles) {
        const std::optional<std::string> name = KnownImageName(state, profile.slot);
        if (name && snapshot.contains(*name)) {
            platform.SilentKillProcess(*name);
            state.SetRunning(profile.slot, false);
            ended.push_back(*name);
        }
    }
    return ended;
}

// Runs `body`; a failure inside becomes an "ERROR: " notice instead of leaving the action. The
// notice itself may fail too (no desktop left): then there is nobody to tell.
template <typename Body>
void Guarded(Platform& platform, Body&& body) noexcept {
    std::string notice;
    try {
        body();
        return;
    } catch (const std::exception& failure) {
        notice = std::string("ERROR: ") + failure.what();
    } catch (...) {
        notice = "ERROR: The tray action failed for an unknown reason.";
    }
    try {
        platform.ShowNotice(notice);
    } catch (...) {
    }
}

// Waits, a second at a time and for a few seconds at most, until `name` is no longer listed.
// False when it is still listed at the end: taskkill was refused (a tool running with higher
// rights than ours) or the tool is slow to die. A failed listing proves nothing either way and
// counts as gone; the start procedure lists again and reports its own failure.
bool WaitUntilGone(const std::string& name, Platform& platform) {
    for (int waited = 0;; ++waited) {
        const process::Listing listing = platform.GetRunningProcessNames(name);
        const auto* snapshot = std::get_if<process::ProcessSnapshot>(&listing);
        if (snapshot == nullptr || !snapshot->contains(name)) {
            return true;
        }
        if (waited == kKillSettleSeconds) {
            return false;
        }
        platform.Sleep(1);
    }
}

// Holds the loop's starts while an action of the player's ends and starts tools.
class OwnAction {
  public:
    explicit OwnAction(SupervisorState& state) : state_(state) { state_.BeginOwnAction(); }
    ~OwnAction() { state_.EndOwnAction(); }
    OwnAction(const OwnAction&) = delete;
    OwnAction& operator=(const OwnAction&) = delete;

  private:
    SupervisorState& state_;
};

// Watches the tool that a restart has just started, as the loop watches the ones it starts,
// and shows it running, when the start itself could not watch it. Not listed yet proves
// nothing: a process can take a moment to show.
void WatchStarted(const ToolProfile& profile, Platform& platform, SupervisorState& state) {
    const std::optional<std::string> name = KnownImageName(state, profile.slot);
    if (!name) {
        return;
    }
    const process::Listing listing = platform.GetRunningProcessNames(*name);
    const auto* snapshot = std::get_if<process::ProcessSnapshot>(&listing);
    if (snapshot == nullptr) {
        return;
    }
    const auto found = snapshot->find(*name);
    if (found != snapshot->end()) {
        supervision::TakeListedTool(profile.slot, *name, found->second, state, platform);
    }
}

void RestartOne(const RestartLabel& label, TrayIcon* tray, Platform& platform,
                SupervisorState& state) {
    Guarded(platform, [&] {
        const OwnAction own(state);
        const ToolProfile& profile = supervision::ProfileOf(label.tool);
        // The player asks for it: a tool that needs administrator rights is asked for them again.
        state.SetDeclined(profile.slot, false);
        const std::optional<std::string> name = KnownImageName(state, profile.slot);
        if (!name) {
            if (tray != nullptr) {
                platform.ShowNotice(NotSpecifiedNotice(label.name));
            }
            return;
        }
        const process::Listing listing = platform.GetRunningProcessNames(*name);
        if (const auto* failure = std::get_if<process::ListingFailure>(&listing)) {
            platform.ShowNotice(ListingFailedNotice(*failure));
            return;
        }
        if (!std::get<process::ProcessSnapshot>(listing).empty()) {
            platform.SilentKillProcess(*name);
            if (!WaitUntilGone(*name, platform)) {
                // The old copy still runs, so nothing can be started: saying "Restarted" here
                // would be untrue.
                if (tray != nullptr) {
                    platform.ShowNotice(NotEndedNotice(label.name));
                }
                return;
            }
        }
        // The loop's last full listing may still show the tool just ended: decide afresh.
        if (supervision::RunStartProcedure(profile, state, platform,
                                           supervision::ListingSource::Fresh) ==
            supervision::StartOutcome::Started) {
            WatchStarted(profile, platform, state);
        }
        if (tray != nullptr) {
            platform.ShowNotice(RestartedNotice(label.name));
        }
    });
}

}  // namespace

void GUI_RestartAll(TrayIcon* tray, Platform& platform, SupervisorState& state) {
    Guarded(platform, [&] {
        {
            // The loop starts nothing until every tool has been ended and has gone; then its
            // pass starts each once more, in order.
            const OwnAction own(state);
            const process::Listing listing = platform.GetRunningProcessNames(std::nullopt);
            if (const auto* failure = std::get_if<process::ListingFailure>(&listing)) {
                platform.ShowNotice(ListingFailedNotice(*failure));
                return;
            }
            // Every tool is tried again, those that need rights the player declined too.
            state.ClearDeclined();
            for (const std::string& name :
                 EndListedTools(std::get<process::ProcessSnapshot>(listing), platform, state)) {
                WaitUntilGone(name, platform);
            }
            state.RequestPass();
        }
        if (tray != nullptr) {
            platform.ShowNotice("INFO: Restarted all executables.");
        }
    });
}

void GUI_RestartGWLauncher(TrayIcon* tray, Platform& platform, SupervisorState& state) {
    RestartOne({Tool::GwLauncher, "GW Launcher"}, tray, platform, state);
}

void GUI_RestartGWToolbox(TrayIcon* tray, Platform& platform, SupervisorState& state) {
    RestartOne({Tool::GwToolbox, "GW Toolbox"}, tray, platform, state);
}

void GUI_RestartOpenTexmod(TrayIcon* tray, Platform& platform, SupervisorState& state) {
    RestartOne({Tool::OpenTexMod, "OpenTexMod"}, tray, platform, state);
}

void GUI_RestartUMod(TrayIcon* tray, Platform& platform, SupervisorState& state) {
    RestartOne({Tool::Umod, "uMod"}, tray, platform, state);
}

void GUI_DoNothing(TrayIcon* /*tray*/, Platform& /*platform*/, SupervisorState& /*state*/) {}

void GUI_OnExit(TrayIcon* /*tray*/, Platform& platform, SupervisorState& state) {
    Guarded(platform, [&] {
        if (!state.CurrentSettings()->CloseAllOnExit()) {
            return;
        }
        // From here on the loop starts nothing, not even a tool it had found gone a moment ago.
        state.BeginQuit();
        const process::Listing listing = platform.GetRunningProcessNames(std::nullopt);
        if (const auto* failure = std::get_if<process::ListingFailure>(&listing)) {
            platform.ShowNotice(ListingFailedNotice(*failure));
            return;
        }
        EndListedTools(std::get<process::ProcessSnapshot>(listing), platform, state);
    });
    // Whatever happened above, the user asked to quit.
    state.RequestExit();
}

void GUI_TogglePause(TrayIcon* /*tray*/, Platform& platform, SupervisorState& state) {
    const bool pause = !state.Paused();
    // Told before the change: a resume runs a pass at once, whose starts come after it.
    supervision::RecordEvent(state, platform,
                             pause ? supervision::kPausedEvent : supervision::kResumedEvent);
    state.SetPaused(pause);
}

void GUI_ToggleStartWithWindows(TrayIcon* /*tray*/, Platform& platform, SupervisorState& /*state*/) {
    Guarded(platform, [&] {
        if (const std::optional<std::string> notice =
                platform.SetStartWithWindows(!platform.StartsWithWindows())) {
            platform.ShowNotice(*notice);
        }
    });
}

void GUI_OpenConfig(TrayIcon* /*tray*/, Platform& platform, SupervisorState& state) {
    Guarded(platform, [&] {
        const std::string path = state.ConfigPath();
        if (const std::optional<std::string> failure = platform.OpenWithEditor(path)) {
            platform.ShowNotice(shell::OpenFailureNotice(path, *failure));
        }
    });
}

std::optional<std::string> ReloadSettings(Platform& platform, SupervisorState& state) {
    if (std::optional<std::string> notice = shell::ReloadConfig(state.ConfigPath())) {
        supervision::RecordEvent(state, platform, supervision::kNotReloadedEvent);
        return notice;
    }
    // The whole file has loaded: only now does anything that the program uses change.
    const supervision::SettingsPtr settings = supervision::ReadSettings(shell::kConfigName);
    supervision::TakeImageNames(*settings, state);
    // The pass after a reload asks for administrator rights again where they were declined.
    state.ClearDeclined();
    // Told before the pass that the new settings bring, so the events read in order.
    supervision::RecordEvent(state, platform, supervision::kReloadedEvent);
    state.ReplaceSettings(settings, !state.Paused());
    return std::nullopt;
}

void GUI_ReloadConfig(TrayIcon* /*tray*/, Platform& platform, SupervisorState& state) {
    Guarded(platform, [&] {
        if (const std::optional<std::string> notice = ReloadSettings(platform, state)) {
            platform.ShowNotice(*notice);
            return;
        }
        platform.ShowNotice("INFO: Settings reloaded from 'config.ini'.");
    });
}

void ApplySavedSettings(Platform& platform, SupervisorState& state) {
    Guarded(platform, [&] {
        if (const std::optional<std::string> notice = ReloadSettings(platform, state)) {
            platform.ShowNotice(*notice);
        }
    });
}

void GUI_ShowSettings(TrayIcon* tray, Platform& platform, SupervisorState& /*state*/) {
    Guarded(platform, [&] {
        if (tray != nullptr) {
            tray->ShowSettingsWindow();
        }
    });
}

std::string RecentEventsNotice(const std::vector<std::string>& events) {
    std::string text = "INFO: Recent events, newest last:";
    if (events.empty()) {
        text += "\nNo events yet.";
    }
    for (const std::string& event : events) {
        text += '\n';
        text += event;
    }
    return text;
}

void GUI_ShowRecentEvents(TrayIcon* /*tray*/, Platform& platform, SupervisorState& state) {
    Guarded(platform, [&] {
        platform.ShowNotice(RecentEventsNotice(state.RecentEvents(kRecentEventsShown)));
    });
}

void OnSessionEnd(SupervisorState& state) {
    state.RequestExit();
}

}  // namespace tray
