#include "supervision/start_procedure.h"

#include <optional>
#include <string>
#include <variant>

#include "supervision/split_path.h"

namespace supervision {
namespace {

// Whether the tool is running as far as the loop's latest listing shows. Before the loop has
// listed anything (a tray restart right at start-up), or when its listing failed, a narrow
// listing of this one name stands in; nothing when that fails too.
std::optional<bool> IsListed(const std::string& image_name, const SupervisorState& state,
                             Platform& platform, ListingSource source) {
    std::optional<process::Listing> latest;
    if (source == ListingSource::Latest) {
        latest = state.ProcessNameList();
    }
    if (latest) {
        if (const auto* snapshot = std::get_if<process::ProcessSnapshot>(&*latest)) {
            return snapshot->contains(image_name);
        }
    }
    process::Listing fresh = platform.GetRunningProcessNames(image_name);
    if (const auto* snapshot = std::get_if<process::ProcessSnapshot>(&fresh)) {
        return snapshot->contains(image_name);
    }
    return std::nullopt;
}

}  // namespace

StartOutcome RunStartProcedure(const ToolProfile& profile, SupervisorState& state,
                               Platform& platform, ListingSource source) {
    // Held for the whole procedure: a reload meanwhile does not change what it started with.
    const SettingsPtr settings = state.CurrentSettings();
    return RunStartProcedure(profile, *settings, state, platform, source, Starter::Player,
                             StartCause::Menu);
}

StartOutcome RunStartProcedure(const ToolProfile& profile, const Settings& settings,
                               SupervisorState& state, Platform& platform, ListingSource source,
                               Starter starter, StartCause cause) {
    // Every failure is told twice: in the events, which stay, and in its notice.
    auto fail = [&](const std::string& notice) {
        RecordEvent(state, platform, CouldNotStartEvent(profile.slot));
        platform.ShowNotice(notice);
        return StartOutcome::Failed;
    };
    const configini::SettingValue& value = settings.paths[static_cast<std::size_t>(profile.slot)];
    if (value.IsNone()) {
        return fail(UnableToRetrieveNotice(profile));
    }
    const configini::Text* path = value.AsText();
    if (profile.optional && path != nullptr && path->empty()) {
        return StartOutcome::Disabled;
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

    std::optional<bool> listed = IsListed(parts->image_name, state, platform, source);
    if (!listed) {
        return fail(UnableToStartNotice(profile));
    }
    if (*listed) {
        return StartOutcome::Started;
    }
    if (starter == Starter::Loop && !state.TryBeginLoopStart()) {
        return StartOutcome::Held;
    }
    const process::StartResult result = platform.StartProgram(parts->folder, parts->image_name);
    if (starter == Starter::Loop) {
        state.EndLoopStart();
    }
    if (const auto* failure = std::get_if<process::StartFailure>(&result)) {
        if (!failure->declined) {
            return fail(UnableToStartNotice(profile));
        }
        // The path is right: the player said no. Asked again only when the player asks.
        state.SetDeclined(profile.slot, true);
        fail(DeclinedNotice(profile));
        return StartOutcome::Declined;
    }
    const auto* started = std::get_if<process::StartedProcess>(&result);
    RecordEvent(state, platform, StartedEvent(profile.slot, cause));
    // Watched from its creation: the status says "running" at once, whoever started it and
    // whether or not anything lists the tools afterwards, and an end even before the first
    // listing is seen.
    if (platform.WatchTool(state, profile.slot, parts->image_name, started->pid)) {
        state.SetRunning(profile.slot, true);
        state.SetWatchedProcess(profile.slot, started->pid);
    }
    return StartOutcome::Started;
}

void TakeListedTool(Slot slot, std::string_view name, std::uint32_t pid, SupervisorState& state,
                    Platform& platform) {
    const bool watched = platform.WatchTool(state, slot, name, pid);
    // A listing taken just before the tool's end still names it: the end has the last word.
    if (!watched && state.LastEnded(slot) == pid) {
        return;
    }
    state.SetRunning(slot, true);
    state.SetWatchedProcess(slot, watched ? std::optional<std::uint32_t>(pid) : std::nullopt);
    // Running after all (the player started it some other way): supervised again.
    state.SetDeclined(slot, false);
}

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

StartOutcome RunGuildWarsLauncher(SupervisorState& state, Platform& platform) {
    return RunStartProcedure(ProfileOf(Tool::GwLauncher), state, platform);
}

StartOutcome RunGWToolBox(SupervisorState& state, Platform& platform) {
    return RunStartProcedure(ProfileOf(Tool::GwToolbox), state, platform);
}

StartOutcome RunOpenTexMod(SupervisorState& state, Platform& platform) {
    return RunStartProcedure(ProfileOf(Tool::OpenTexMod), state, platform);
}

StartOutcome RunUmod(SupervisorState& state, Platform& platform) {
    return RunStartProcedure(ProfileOf(Tool::Umod), state, platform);
}

}  // namespace supervision
