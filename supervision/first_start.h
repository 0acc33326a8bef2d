#pragma once
// What the program does once its loop has ended. A quit or a failed listing ends the program.
// When GW Launcher could not be started, the player has just read why; rather than leave them
// to mend config.ini by hand, the settings window opens, and a Save starts supervision again
// with the new settings, as at start-up. The steps that need the rest of the program (the
// folder's mark, the window, loading config.ini) are handed in, so that this runs against the
// fake platform as well.

#include <functional>
#include <optional>
#include <string>

#include "supervision/platform.h"
#include "supervision/put_in_force.h"
#include "supervision/settings.h"
#include "supervision/shared_records.h"
#include "supervision/supervisor.h"

namespace supervision {

struct FirstStartSteps {
    // Claims the home folder again, which the loop gave up before its last notice. False when
    // another copy supervises from it meanwhile: that copy goes on, and this one ends.
    std::function<bool()> claim_folder;
    // Shows the settings window and returns once it has closed: true when the player saved.
    std::function<bool()> settings_window;
    // Loads config.ini again into the store after a Save. Nothing when it loaded, else the
    // notice that says why it did not, after which the program ends.
    std::function<std::optional<std::string>()> load_config;
    // The settings of the config just loaded.
    std::function<SettingsPtr()> read_settings;
};

// Runs the loop, and after every end of it for want of GW Launcher the steps above, until the
// program is to end. `before_last_notice` is the loop's (see Main). Returns how the last loop
// ended.
CheckEnd Supervise(SharedRecords& records, Platform& platform,
                   const std::function<void()>& before_last_notice, const FirstStartSteps& steps);

// Puts settings loaded after a Save in force as they are at start-up: the next loop takes them
// from its first pass, with no pass asked for meanwhile, and every tool, declined or not, is
// tried again.
void PutInForceForFirstStart(SettingsPtr settings, const SettingsRecords& records);

}  // namespace supervision
