/*
 * Carries out the tray's menu entries by calling PlayerActions or Platform and turning what comes
 * back into notices. The work of most actions runs as a lambda inside Guarded, which catches
 * whatever it throws and shows it as an error. The four single-tool restarts differ only in the
 * label they hand to RestartOne, which maps the outcome to a notice. The tray pointer mostly
 * serves as a flag for whether to report; only GUI_ShowSettings calls through it.
 */
#include "tray/tray_actions.h"

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/open_file.h"

namespace tray {
namespace {

using supervision::Platform;
using supervision::PlayerActions;
using supervision::RestartResult;
using supervision::Tool;

// How the restart actions name their tools, which is not how the start procedure does.
struct RestartLabel {
    Tool tool;
    // Used for notices only; `tool` alone decides what is restarted.
    std::string_view name;
};

// Adds the closing full stop itself, so the message "Access denied" ends up as "Access denied." on
// the second line.
std::string ListingFailedNotice(std::string_view message) {
    return "ERROR: Cannot get process list.\n" + std::string(message) + ".";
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

// Runs `body`; a failure inside becomes an "ERROR: " notice instead of leaving the action. The
// notice itself may fail too (no desktop left): then there is nobody to tell.
template <typename Body>
void Guarded(Platform& platform, Body&& body) noexcept {
    // Declared outside the try, because the text from what() must outlive the exception it is
    // copied from.
    std::string notice;
    try {
        body();
        // Success leaves here, so the code below the handlers runs only after a failure.
        return;
    } catch (const std::exception& failure) {
        notice = std::string("ERROR: ") + failure.what();
    } catch (...) {
        notice = "ERROR: The tray action failed for an unknown reason.";
    }
    // Needs a try of its own: the function is noexcept, so an exception escaping from ShowNotice
    // would terminate the program.
    try {
        platform.ShowNotice(notice);
    } catch (...) {
    }
}

void RestartOne(const RestartLabel& label, TrayIcon* tray, Platform& platform,
                PlayerActions& actions) {
    Guarded(platform, [&] {
        const supervision::RestartOutcome outcome = actions.RestartTool(label.tool);
        // There is no default case: a result added to the enum without a case here would pass with
        // no notice at all.
        switch (outcome.result) {
            case RestartResult::ListingFailed:
                // Shown without a tray too, because it is an error; the other outcomes are
                // reported only when a tray is given.
                platform.ShowNotice(ListingFailedNotice(outcome.listing_failure));
                return;
            case RestartResult::NotSpecified:
                if (tray != nullptr) {
                    platform.ShowNotice(NotSpecifiedNotice(label.name));
                }
                return;
            case RestartResult::NotEnded:
                // The old copy still runs, so nothing was started: saying "Restarted" here
                // would be untrue.
                if (tray != nullptr) {
                    platform.ShowNotice(NotEndedNotice(label.name));
                }
                return;
            case RestartResult::Restarted:
                if (tray != nullptr) {
                    platform.ShowNotice(RestartedNotice(label.name));
                }
                return;
        }
    });
}

}  // namespace

void GUI_RestartAll(TrayIcon* tray, Platform& platform, PlayerActions& actions) {
    Guarded(platform, [&] {
        // A returned value means failure here, and an empty optional means success. The return
        // inside the block leaves only the lambda, but that is enough to keep the success notice
        // from following the error.
        if (const std::optional<process::ListingFailure> failure = actions.RestartAll()) {
            platform.ShowNotice(ListingFailedNotice(failure->message));
            return;
        }
        if (tray != nullptr) {
            platform.ShowNotice("INFO: Restarted all executables.");
        }
    });
}

void GUI_RestartGWLauncher(TrayIcon* tray, Platform& platform, PlayerActions& actions) {
    RestartOne({Tool::GwLauncher, "GW Launcher"}, tray, platform, actions);
}

void GUI_RestartGWToolbox(TrayIcon* tray, Platform& platform, PlayerActions& actions) {
    RestartOne({Tool::GwToolbox, "GW Toolbox"}, tray, platform, actions);
}

void GUI_RestartOpenTexmod(TrayIcon* tray, Platform& platform, PlayerActions& actions) {
    RestartOne({Tool::OpenTexMod, "OpenTexMod"}, tray, platform, actions);
}

void GUI_RestartUMod(TrayIcon* tray, Platform& platform, PlayerActions& actions) {
    RestartOne({Tool::Umod, "uMod"}, tray, platform, actions);
}

void GUI_DoNothing(TrayIcon* /*tray*/, Platform& /*platform*/, PlayerActions& /*actions*/) {}

void GUI_OnExit(TrayIcon* /*tray*/, Platform& platform, PlayerActions& actions) {
    // The guard covers only the ending of the tools. Were Quit inside it, an exception from
    // EndToolsBeforeQuit would skip Quit and the program would stay. A notice shown here has to be
    // dismissed before Quit is reached.
    Guarded(platform, [&] {
        if (const std::optional<process::ListingFailure> failure = actions.EndToolsBeforeQuit()) {
            platform.ShowNotice(ListingFailedNotice(failure->message));
        }
    });
    // Whatever happened above, the user asked to quit.
    actions.Quit();
}

void GUI_TogglePause(TrayIcon* /*tray*/, Platform& /*platform*/, PlayerActions& actions) {
    actions.TogglePause();
}

void GUI_ToggleStartWithWindows(TrayIcon* /*tray*/, Platform& platform,
                                PlayerActions& /*actions*/) {
    Guarded(platform, [&] {
        // The current state is asked at each click and its opposite requested, so no copy is kept
        // here that could disagree with the platform. A returned text is the notice of a failure.
        if (const std::optional<std::string> notice =
                platform.SetStartWithWindows(!platform.StartsWithWindows())) {
            platform.ShowNotice(*notice);
        }
    });
}

void GUI_OpenConfig(TrayIcon* /*tray*/, Platform& platform, PlayerActions& actions) {
    Guarded(platform, [&] {
        // The same path is used for opening and for the failure notice, so the notice names the
        // file that was tried.
        const std::string path = actions.ConfigPath();
        if (const std::optional<std::string> failure = platform.OpenWithEditor(path)) {
            platform.ShowNotice(shell::OpenFailureNotice(path, *failure));
        }
    });
}

void GUI_ReloadConfig(TrayIcon* /*tray*/, Platform& platform, PlayerActions& actions) {
    Guarded(platform, [&] {
        // A returned text means that the file was not loaded; the return below then keeps the
        // success notice from appearing as well.
        if (const std::optional<std::string> notice = actions.Reload()) {
            platform.ShowNotice(*notice);
            return;
        }
        platform.ShowNotice("INFO: Settings reloaded from 'config.ini'.");
    });
}

void ApplySavedSettings(Platform& platform, PlayerActions& actions) {
    Guarded(platform, [&] {
        if (const std::optional<std::string> notice = actions.Reload()) {
            platform.ShowNotice(*notice);
        }
    });
}

void GUI_ShowSettings(TrayIcon* tray, Platform& platform, PlayerActions& /*actions*/) {
    Guarded(platform, [&] {
        // Without a tray there is no window to open, so the action does nothing and shows no
        // notice.
        if (tray != nullptr) {
            tray->ShowSettingsWindow();
        }
    });
}

std::string RecentEventsNotice(const std::vector<std::string>& events) {
    std::string text = "INFO: Recent events, newest last:";
    if (events.empty()) {
        // With no events the text is the heading and this one line, since the loop below adds
        // nothing.
        text += "\nNo events yet.";
    }
    for (const std::string& event : events) {
        // The break goes before each event, so the text never ends in an empty line.
        text += '\n';
        text += event;
    }
    return text;
}

void GUI_ShowRecentEvents(TrayIcon* /*tray*/, Platform& platform, PlayerActions& actions) {
    Guarded(platform, [&] {
        platform.ShowNotice(RecentEventsNotice(actions.RecentEvents(kRecentEventsShown)));
    });
}

void OnSessionEnd(PlayerActions& actions) {
    // Unlike GUI_OnExit, this skips EndToolsBeforeQuit and opens no notice of its own that someone
    // would have to dismiss.
    actions.Quit();
}

}  // namespace tray
