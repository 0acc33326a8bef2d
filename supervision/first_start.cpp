#include "supervision/first_start.h"

#include <utility>

namespace supervision {

CheckEnd Supervise(SharedRecords& records, Platform& platform,
                   const std::function<void()>& before_last_notice, const FirstStartSteps& steps) {
    for (;;) {
        const CheckEnd end = Main(records, platform, before_last_notice).Check();
        // The player may have quit from the tray while the last notice was open.
        if (end != CheckEnd::LauncherFailed || records.state.EXITED.load()) {
            return end;
        }
        if (!steps.claim_folder() || !steps.settings_window()) {
            return end;
        }
        if (const std::optional<std::string> notice = steps.load_config()) {
            platform.ShowNotice(*notice);
            return end;
        }
        PutInForceForFirstStart(steps.read_settings(),
                                {records.state, records.settings, records.board, records.pause,
                                             records.clients});
    }
}

void PutInForceForFirstStart(SettingsPtr settings, const SettingsRecords& records) {
    // The loop's first pass comes again: until it is complete, a pass that has to be repeated
    // runs at once rather than after the interval.
    records.state.INITIALIZED.store(false);
    PutSettingsInForce(std::move(settings), records, false);
}

}  // namespace supervision
