#include "supervision/start_procedure.h"

#include <optional>
#include <string>
#include <variant>

#include "supervision/split_path.h"
#include "supervision/tool_path_check.h"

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

StartOutcome RunStartProcedure(const ToolProfile& profile, SettingsInForce& settings,
                               const StartRecords& records, Platform& platform,
                               ListingSource source) {
    // Held for the whole procedure: a reload meanwhile does not change what it started with.
    const SettingsPtr in_force = settings.Current();
    return RunStartProcedure(profile, *in_force, records, platform, source, Starter::Player,
                             StartCause::Menu);
}

StartOutcome RunStartProcedure(const ToolProfile& profile, const Settings& settings,
                               const StartRecords& records, Platform& platform,
                               ListingSource source, Starter starter, StartCause cause) {
    SupervisorState& state = records.state;
    const Tracking& tracking = records.tracking;
    auto fail = [&](const std::string& notice) {
        TellStartFailure(profile, notice, records.news, platform);
        return StartOutcome::Failed;
    };
    const auto checked = CheckToolPath(profile, settings, state, records.news, platform);
    if (const auto* refusal = std::get_if<PathRefusal>(&checked)) {
        return *refusal == PathRefusal::Disabled ? StartOutcome::Disabled : StartOutcome::Failed;
    }
    const PathParts* parts = &std::get<PathParts>(checked);

    std::optional<bool> listed = IsListed(parts->image_name, state, platform, source);
    if (!listed) {
        return fail(UnableToStartNotice(profile));
    }
    if (*listed) {
        return StartOutcome::Started;
    }
    if (starter == Starter::Loop && !records.gate.TryBeginLoopStart()) {
        return StartOutcome::Held;
    }
    const process::StartResult result =
        platform.StartProgram(parts->folder, parts->image_name, settings.Arguments(profile.slot));
    if (starter == Starter::Loop) {
        records.gate.EndLoopStart();
    }
    if (const auto* failure = std::get_if<process::StartFailure>(&result)) {
        if (!failure->declined) {
            return fail(UnableToStartNotice(profile));
        }
        // The path is right: the player said no. Asked again only when the player asks.
        tracking.board.SetDeclined(profile.slot, true);
        fail(DeclinedNotice(profile));
        return StartOutcome::Declined;
    }
    const auto* started = std::get_if<process::StartedProcess>(&result);
    RecordEvent(records.news, platform, StartedEvent(profile.slot, cause));
    TellTextureNews(records.news, platform.LocalTime(),
                    records.textures.ToolStarted(profile.slot, records.clients.AnyRunning()));
    // Watched from its creation: the status says "running" at once, whoever started it and
    // whether or not anything lists the tools afterwards, and an end even before the first
    // listing is seen.
    if (platform.WatchTool(tracking.end_report, profile.slot, parts->image_name, started->pid)) {
        tracking.board.SetRunning(profile.slot, true);
        tracking.watched.SetWatched(profile.slot, started->pid);
    }
    return StartOutcome::Started;
}

void TakeListedTool(Slot slot, std::string_view name, std::uint32_t pid, const Tracking& tracking,
                    Platform& platform) {
    const bool watched = platform.WatchTool(tracking.end_report, slot, name, pid);
    // A listing taken just before the tool's end still names it: the end has the last word.
    if (!watched && tracking.watched.LastEnded(slot) == pid) {
        return;
    }
    tracking.board.SetRunning(slot, true);
    tracking.watched.SetWatched(slot, watched ? std::optional<std::uint32_t>(pid) : std::nullopt);
    // Running after all (the player started it some other way): supervised again.
    tracking.board.SetDeclined(slot, false);
}

void ShowNotRunning(Slot slot, const Tracking& tracking) {
    tracking.watched.Drop(slot);
    tracking.board.SetRunning(slot, false);
}

StartOutcome RunGuildWarsLauncher(SettingsInForce& settings, const StartRecords& records,
                                  Platform& platform) {
    return RunStartProcedure(ProfileOf(Tool::GwLauncher), settings, records, platform);
}

StartOutcome RunGWToolBox(SettingsInForce& settings, const StartRecords& records,
                          Platform& platform) {
    return RunStartProcedure(ProfileOf(Tool::GwToolbox), settings, records, platform);
}

StartOutcome RunOpenTexMod(SettingsInForce& settings, const StartRecords& records,
                           Platform& platform) {
    return RunStartProcedure(ProfileOf(Tool::OpenTexMod), settings, records, platform);
}

StartOutcome RunUmod(SettingsInForce& settings, const StartRecords& records, Platform& platform) {
    return RunStartProcedure(ProfileOf(Tool::Umod), settings, records, platform);
}

}  // namespace supervision
