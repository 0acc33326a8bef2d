#include "supervision/put_in_force.h"

#include <optional>
#include <string>
#include <utility>

#include "supervision/split_path.h"
#include "supervision/tool_profile.h"

namespace supervision {

void TakeImageNames(const Settings& settings, SupervisorState& state) {
    for (const ToolProfile& profile : kToolProfiles) {
        // A path switched off, missing or without a separator names no program, as at start-up:
        // a restart from the tray then says that the tool is not specified.
        const configini::Text* path = settings.paths[static_cast<std::size_t>(profile.slot)].AsText();
        std::optional<PathParts> parts = path != nullptr ? SplitPathExe(*path) : std::nullopt;
        state.SetImageName(profile.slot,
                           parts ? std::optional<std::string>(parts->image_name) : std::nullopt);
    }
}

void PutSettingsInForce(SettingsPtr settings, const SettingsRecords& records, bool pass) {
    TakeImageNames(*settings, records.state);
    records.board.ClearDeclined();
    records.clients.ForgetFailures();
    records.settings.Replace(std::move(settings));
    // After the replacement: the pass that wakes for it takes the new settings.
    if (pass) {
        records.pause.AskPass();
    }
}

}  // namespace supervision
