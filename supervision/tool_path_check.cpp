#include "supervision/tool_path_check.h"

#include <optional>

#include "supervision/events.h"

namespace supervision {

void TellStartFailure(const ToolProfile& profile, const std::string& notice, PlayerNews& news,
                      Platform& platform) {
    RecordEvent(news, platform, CouldNotStartEvent(profile.slot));
    platform.ShowNotice(notice);
}

std::variant<PathParts, PathRefusal> CheckToolPath(const ToolProfile& profile,
                                                   const Settings& settings,
                                                   SupervisorState& state, PlayerNews& news,
                                                   Platform& platform) {
    auto fail = [&](const std::string& notice) {
        TellStartFailure(profile, notice, news, platform);
        return PathRefusal::Failed;
    };
    const configini::SettingValue& value = settings.paths[static_cast<std::size_t>(profile.slot)];
    if (value.IsNone()) {
        return fail(UnableToRetrieveNotice(profile));
    }
    const configini::Text* path = value.AsText();
    if (profile.optional && path != nullptr && path->empty()) {
        return PathRefusal::Disabled;
    }

    // A value that is not a text has no parts, like a path without a separator.
    std::optional<PathParts> parts = path != nullptr ? SplitPathExe(*path) : std::nullopt;
    // The slot follows the settings before any check, so the tray knows the name even when
    // the path turns out not to exist.
    state.SetImageName(profile.slot,
                       parts ? std::optional<std::string>(parts->image_name) : std::nullopt);
    if (!parts) {
        return fail(NotValidNotice(profile));
    }
    if (!platform.IsDirectory(parts->folder) ||
        !platform.Exists(process::JoinFolderAndName(parts->folder, parts->image_name))) {
        return fail(DoesNotExistNotice(profile));
    }
    return *std::move(parts);
}

}  // namespace supervision
