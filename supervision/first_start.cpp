#include "supervision/first_start.h"

#include <utility>

#include "supervision/start_procedure.h"

namespace supervision {

CheckEnd Supervise(SupervisorState& state, Platform& platform,
                   const std::function<void()>& before_last_notice, const FirstStartSteps& steps) {
    for (;;) {
        const CheckEnd end = Main(state, platform, before_last_notice).Check();
        // The player may have quit from the tray while the last notice was open.
        if (end != CheckEnd::LauncherFailed || state.EXITED.load()) {
            return end;
        }
        if (!steps.claim_folder() || !steps.settings_window()) {
            return end;
        }
        if (const std::optional<std::string> notice = steps.load_config()) {
            platform.ShowNotice(*notice);
            return end;
        }
        PutInForceForFirstStart(steps.read_settings(), state);
    }
}

void PutInForceForFirstStart(SettingsPtr settings, SupervisorState& state) {
    // The names of the tools the new paths point at, so that the first pass does not judge a
    // tool by the program an old path named.
    TakeImageNames(*settings, state);
    state.ClearDeclined();
    // The loop's first pass comes again: until it is complete, a pass that has to be repeated
    // runs at once rather than after the interval.
    state.INITIALIZED.store(false);
    state.ReplaceSettings(std::move(settings), false);
}

}  // namespace supervision
