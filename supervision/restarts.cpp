#include "supervision/restarts.h"

#include <string>
#include <variant>
#include <vector>

#include "supervision/toolbox_in_clients.h"

namespace supervision {
namespace {

// How long a single restart waits for an ended tool to leave the process list before it starts
// the tool again: taskkill returns once the kill is ordered, and a dying process can still be
// listed for a moment.
constexpr int kKillSettleSeconds = 5;

// The tool's image name as the start procedures last learnt it. An empty name counts as none:
// no process bears it, and taskkill could not be given it.
std::optional<std::string> KnownImageName(const SupervisorState& state, Slot slot) {
    std::optional<std::string> name = state.ImageName(slot);
    if (name && name->empty()) {
        return std::nullopt;
    }
    return name;
}

// Ends, in supervision order, every tool whose known image name `snapshot` lists, and hands
// back the names it ended. With Toolbox put into each client, GWToolbox.exe is only a
// launcher, and one still running waits for the player in a box of its own: it is left alone,
// and so is every game client.
std::vector<std::string> EndListedTools(const process::ProcessSnapshot& snapshot,
                                        const StartRecords& records, Platform& platform,
                                        bool client_mode) {
    std::vector<std::string> ended;
    for (const ToolProfile& profile : kToolProfiles) {
        if (client_mode && profile.tool == Tool::GwToolbox) {
            continue;
        }
        const std::optional<std::string> name = KnownImageName(records.state, profile.slot);
        if (name && snapshot.contains(*name)) {
            platform.SilentKillProcess(*name);
            ShowNotRunning(profile.slot, records.tracking);
            TellTextureNews(records.news, platform.LocalTime(),
                            records.textures.ToolEnded(profile.slot, records.clients.AnyRunning()));
            ended.push_back(*name);
        }
    }
    return ended;
}

ClientRecords ClientRecordsOf(const StartRecords& records) {
    return {records.clients, records.state, records.news};
}

// "Restart GWToolbox" with Toolbox put into each client: nothing is ended; every ready client
// without Toolbox gets it at once, those that failed before too.
RestartOutcome RestartToolboxInClients(const Settings& settings, const RestartRecords& records,
                                       Platform& platform) {
    const ClientRecords clients = ClientRecordsOf(records.starts);
    clients.clients.ForgetFailures();
    LookAtClients(clients, platform, true);
    const std::chrono::seconds interval(settings.Loop().WaitSeconds());
    PutToolboxIntoClients(settings, clients, platform, ToolboxTrigger::Player, interval);
    return {RestartResult::Restarted, {}};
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

// Watches the tool that a restart has just started, as the loop watches the ones it starts,
// and shows it running, when the start itself could not watch it. Not listed yet proves
// nothing: a process can take a moment to show.
void WatchStarted(const ToolProfile& profile, const StartRecords& records, Platform& platform) {
    const std::optional<std::string> name = KnownImageName(records.state, profile.slot);
    if (!name) {
        return;
    }
    const process::Listing listing = platform.GetRunningProcessNames(*name);
    const auto* snapshot = std::get_if<process::ProcessSnapshot>(&listing);
    if (snapshot == nullptr) {
        return;
    }
    const auto found = snapshot->find(*name);
    if (found != snapshot->end()) {
        TakeListedTool(profile.slot, *name, found->second, records.tracking, platform);
    }
}

}  // namespace

std::optional<process::ListingFailure> RestartAllTools(const RestartRecords& records,
                                                       Platform& platform) {
    const StartRecords& starts = records.starts;
    // The loop starts nothing until every tool has been ended and has gone; then its pass
    // starts each once more, in order.
    const OwnAction own(starts.gate);
    process::Listing listing = platform.GetRunningProcessNames(std::nullopt);
    if (auto* failure = std::get_if<process::ListingFailure>(&listing)) {
        return std::move(*failure);
    }
    // Every tool is tried again, those that need rights the player declined too, and every
    // game client that Toolbox could not be put into.
    starts.tracking.board.ClearDeclined();
    starts.clients.ForgetFailures();
    const bool client_mode = records.settings.Current()->ToolboxInEachClient();
    for (const std::string& name : EndListedTools(std::get<process::ProcessSnapshot>(listing),
                                                  starts, platform, client_mode)) {
        WaitUntilGone(name, platform);
    }
    starts.state.RequestPass();
    return std::nullopt;
}

RestartOutcome RestartOneTool(Tool tool, const RestartRecords& records, Platform& platform) {
    const StartRecords& starts = records.starts;
    const OwnAction own(starts.gate);
    const ToolProfile& profile = ProfileOf(tool);
    const SettingsPtr in_force = records.settings.Current();
    if (tool == Tool::GwToolbox && in_force->ToolboxInEachClient()) {
        return RestartToolboxInClients(*in_force, records, platform);
    }
    // The player asks for it: a tool that needs administrator rights is asked for them again.
    starts.tracking.board.SetDeclined(profile.slot, false);
    const std::optional<std::string> name = KnownImageName(starts.state, profile.slot);
    if (!name) {
        return {RestartResult::NotSpecified, {}};
    }
    const process::Listing listing = platform.GetRunningProcessNames(*name);
    if (const auto* failure = std::get_if<process::ListingFailure>(&listing)) {
        return {RestartResult::ListingFailed, failure->message};
    }
    if (!std::get<process::ProcessSnapshot>(listing).empty()) {
        platform.SilentKillProcess(*name);
        TellTextureNews(starts.news, platform.LocalTime(),
                        starts.textures.ToolEnded(profile.slot, starts.clients.AnyRunning()));
        if (!WaitUntilGone(*name, platform)) {
            // The old copy still runs, so nothing can be started.
            return {RestartResult::NotEnded, {}};
        }
    }
    // The loop's last full listing may still show the tool just ended: decide afresh.
    if (RunStartProcedure(profile, records.settings, starts, platform, ListingSource::Fresh) ==
        StartOutcome::Started) {
        WatchStarted(profile, starts, platform);
    }
    return {RestartResult::Restarted, {}};
}

std::optional<process::ListingFailure> EndToolsForQuit(const StartRecords& records,
                                                       Platform& platform, bool client_mode) {
    // From here on the loop starts nothing, not even a tool it had found gone a moment ago.
    records.gate.BeginQuit();
    process::Listing listing = platform.GetRunningProcessNames(std::nullopt);
    if (auto* failure = std::get_if<process::ListingFailure>(&listing)) {
        return std::move(*failure);
    }
    EndListedTools(std::get<process::ProcessSnapshot>(listing), records, platform, client_mode);
    return std::nullopt;
}

}  // namespace supervision
