#include "tray/tray_actions.h"

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "libs/configini/configini.h"
#include "supervision/loop_settings.h"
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

// Ends, in supervision order, every tool whose known image name `snapshot` lists.
void EndListedTools(const process::ProcessSnapshot& snapshot, Platform& platform,
                    const SupervisorState& state) {
    for (const ToolProfile& profile : supervision::kToolProfiles) {
        const std::optional<std::string> name = KnownImageName(state, profile.slot);
        if (name && snapshot.contains(*name)) {
            platform.SilentKillProcess(*name);
        }
    }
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

void RestartOne(const RestartLabel& label, TrayIcon* tray, Platform& platform,
                SupervisorState& state) {
    Guarded(platform, [&] {
        const ToolProfile& profile = supervision::ProfileOf(label.tool);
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
        supervision::RunStartProcedure(profile, state, platform, supervision::ListingSource::Fresh);
        if (tray != nullptr) {
            platform.ShowNotice(RestartedNotice(label.name));
        }
    });
}

}  // namespace

void GUI_RestartAll(TrayIcon* tray, Platform& platform, SupervisorState& state) {
    Guarded(platform, [&] {
        const process::Listing listing = platform.GetRunningProcessNames(std::nullopt);
        if (const auto* failure = std::get_if<process::ListingFailure>(&listing)) {
            platform.ShowNotice(ListingFailedNotice(*failure));
            return;
        }
        EndListedTools(std::get<process::ProcessSnapshot>(listing), platform, state);
        state.RequestPass();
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
        const configini::SettingValue close_all =
            configini::value("config", "settings", "close_all_executables_on_exit");
        if (!supervision::IsOn(close_all)) {
            return;
        }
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

void OnSessionEnd(SupervisorState& state) {
    state.RequestExit();
}

}  // namespace tray
