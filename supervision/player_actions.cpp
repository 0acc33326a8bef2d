#include "supervision/player_actions.h"

#include <utility>

#include "shell/startup.h"
#include "supervision/events.h"
#include "supervision/put_in_force.h"
#include "supervision/settings.h"

namespace supervision {

std::optional<process::ListingFailure> PlayerActions::RestartAll() {
    return RestartAllTools(Restarts(), platform_);
}

RestartOutcome PlayerActions::RestartTool(Tool tool) {
    return RestartOneTool(tool, Restarts(), platform_);
}

void PlayerActions::TogglePause() {
    const bool pause = !records_.pause.Paused();
    // Told before the change: a resume runs a pass at once, whose starts come after it.
    RecordEvent(records_.news, platform_, pause ? kPausedEvent : kResumedEvent);
    records_.pause.SetPaused(pause);
}

std::optional<std::string> PlayerActions::Reload() {
    if (std::optional<std::string> notice = shell::ReloadConfig(records_.settings.ConfigPath())) {
        RecordEvent(records_.news, platform_, kNotReloadedEvent);
        return notice;
    }
    // The whole file has loaded: only now does anything that the program uses change. Told
    // before the pass that the new settings bring, so the events read in order; that pass asks
    // for administrator rights again where they were declined. While keep-alive is paused the
    // pass only looks, so that the status shows at once what runs under the new settings (a
    // tool switched on again whose program kept running reads "running").
    RecordEvent(records_.news, platform_, kReloadedEvent);
    PutSettingsInForce(ReadSettings(shell::kConfigName),
                       {records_.state, records_.settings, records_.board, records_.pause,
                        records_.clients}, true);
    return std::nullopt;
}

std::optional<process::ListingFailure> PlayerActions::EndToolsBeforeQuit() {
    const SettingsPtr settings = records_.settings.Current();
    if (!settings->CloseAllOnExit()) {
        return std::nullopt;
    }
    return EndToolsForQuit(StartRecordsOf(records_), platform_, settings->ToolboxInEachClient());
}

void PlayerActions::Quit() {
    records_.state.RequestExit();
}

std::vector<std::string> PlayerActions::RecentEvents(std::size_t count) const {
    return records_.news.RecentEvents(count);
}

void PlayerActions::SetStatusListener(std::function<void()> listener) {
    records_.status.SetListener(std::move(listener));
}

}  // namespace supervision
