#include "supervision/pass.h"

#include <algorithm>
#include <optional>
#include <variant>

#include "supervision/put_in_force.h"
#include "supervision/start_procedure.h"
#include "supervision/toolbox_in_clients.h"

namespace supervision {
namespace {

// How waiting for a started tool ended.
enum class Appearance { Running, GaveUp, Quit, ListingFailed };

bool InSnapshot(const std::optional<std::string>& name, const process::ProcessSnapshot& snapshot) {
    return name && snapshot.contains(*name);
}

// Lists the tool's image name once a second until a process of it shows. Gives up after
// kToolAppearListings listings: a starter that hands over to a program of another name would
// otherwise hold the loop for good. A failed listing hands back its message. A process that
// shows is watched from then on.
Appearance AwaitTool(const ToolProfile& profile, const SupervisorState& state,
                     const Tracking& tracking, const LoopRequests& requests, Platform& platform,
                     std::string& failure_message) {
    const std::optional<std::string> name = state.ImageName(profile.slot);
    if (!name) {
        return Appearance::GaveUp;
    }
    for (int listing_count = 1;; ++listing_count) {
        process::Listing listing = platform.GetRunningProcessNames(*name);
        if (const auto* failure = std::get_if<process::ListingFailure>(&listing)) {
            failure_message = failure->message;
            return Appearance::ListingFailed;
        }
        const auto& snapshot = std::get<process::ProcessSnapshot>(listing);
        if (const auto found = snapshot.find(*name); found != snapshot.end()) {
            TakeListedTool(profile.slot, *name, found->second, tracking, platform);
            return Appearance::Running;
        }
        if (listing_count >= kToolAppearListings) {
            return Appearance::GaveUp;
        }
        if (!PauseOneSecond(requests, platform)) {
            return Appearance::Quit;
        }
    }
}

// How the events tell the starts of a pass of this kind.
StartCause CauseOf(PassKind kind) {
    switch (kind) {
        case PassKind::KeepAlive:
            return StartCause::KeepAlive;
        case PassKind::Forced:
            return StartCause::Menu;
        case PassKind::First:
        case PassKind::Settings:
        case PassKind::Resumed:
            return StartCause::Start;
    }
    return StartCause::Start;
}

// Who asks for Toolbox in the clients in a pass of this kind: the player's passes try every
// client again.
ToolboxTrigger TriggerOf(PassKind kind) {
    switch (kind) {
        case PassKind::Forced:
        case PassKind::Settings:
            return ToolboxTrigger::Player;
        case PassKind::First:
        case PassKind::KeepAlive:
        case PassKind::Resumed:
            return ToolboxTrigger::Pass;
    }
    return ToolboxTrigger::Pass;
}

// Waits for the player's action that holds the starts to be over; then the pass runs again.
PassResult AfterHold(const LoopRequests& requests, Platform& platform) {
    requests.Wait(platform, std::nullopt, WakeOn::ExitOrFree);
    return {requests.state.EXITED.load() ? PassEnd::Quit : PassEnd::Restart, {}};
}

// Takes what the full listing shows for the status and the watches. A process whose end was
// just reported may still be listed for a moment: `ended` names those, and they count as gone.
// With Toolbox put into each client, GWToolbox.exe is only a launcher that ends by design: it
// is neither shown nor watched as a tool.
void TakeListing(process::ProcessSnapshot& snapshot, const std::vector<std::uint32_t>& ended,
                 const SupervisorState& state, const Tracking& tracking, Platform& platform,
                 bool client_mode) {
    std::erase_if(snapshot, [&ended](const auto& entry) {
        return std::find(ended.begin(), ended.end(), entry.second) != ended.end();
    });
    for (const ToolProfile& profile : kToolProfiles) {
        if (client_mode && profile.tool == Tool::GwToolbox) {
            ShowNotRunning(profile.slot, tracking);
            continue;
        }
        const std::optional<std::string> name = state.ImageName(profile.slot);
        const auto found = name ? snapshot.find(*name) : snapshot.end();
        if (found != snapshot.end()) {
            TakeListedTool(profile.slot, *name, found->second, tracking, platform);
        } else {
            ShowNotRunning(profile.slot, tracking);
        }
    }
}

}  // namespace

PassResult RunPass(const Settings& settings, const LoopSettings& loop, PassKind kind,
                   const std::vector<std::uint32_t>& ended, SharedRecords& records,
                   const LoopRequests& requests, Platform& platform) {
    SupervisorState& state = records.state;
    const StartRecords starts = StartRecordsOf(records);
    const ClientRecords clients = ClientRecordsOf(records);
    const bool client_mode = settings.ToolboxInEachClient();
    if (records.gate.StartsHeld()) {
        return AfterHold(requests, platform);
    }
    if (kind == PassKind::Settings) {
        TakeImageNames(settings, state);
    }
    process::Listing listing = platform.GetRunningProcessNames(std::nullopt);
    auto* snapshot = std::get_if<process::ProcessSnapshot>(&listing);
    if (snapshot != nullptr) {
        TakeListing(*snapshot, ended, state, starts.tracking, platform, client_mode);
    }
    // Looked at even while paused, for the status; Toolbox is looked for only when it is put
    // into the clients. This covers the clients that became ready before it, too.
    records.clients.TakeNewlyReady();
    LookAtClients(clients, platform, client_mode);
    state.SetProcessNameList(listing);
    snapshot = std::get_if<process::ProcessSnapshot>(&listing);
    if (snapshot == nullptr) {
        // Not shown: the next pass lists again.
        return {PauseOneSecond(requests, platform) ? PassEnd::Again : PassEnd::Quit, {}};
    }
    if (records.pause.Paused() && kind != PassKind::Forced) {
        return {PassEnd::Complete, {}};
    }

    for (const ToolProfile& profile : kToolProfiles) {
        if (client_mode && profile.tool == Tool::GwToolbox) {
            switch (PutToolboxIntoClients(settings, clients, platform, TriggerOf(kind),
                                          std::chrono::seconds(loop.WaitSeconds()))) {
                case ClientsOutcome::Quit:
                    return {PassEnd::Quit, {}};
                case ClientsOutcome::Failed:
                    platform.ShowNotice(UnableToStartInLoopNotice(profile));
                    break;
                case ClientsOutcome::Nothing:
                case ClientsOutcome::Launched:
                case ClientsOutcome::Disabled:
                    break;
            }
            continue;
        }
        if (InSnapshot(state.ImageName(profile.slot), *snapshot)) {
            continue;
        }
        // The player declined its administrator rights: not asked again by keep-alive.
        if (records.board.Declined(profile.slot)) {
            continue;
        }
        if (profile.tool == Tool::GwLauncher && loop.umod_workaround) {
            // uMod can keep GW Launcher from starting: end it, and start the launcher on a
            // later pass.
            const std::optional<std::string> umod = state.ImageName(Slot::UMOD_EXE);
            if (InSnapshot(umod, *snapshot)) {
                if (records.gate.StartsHeld()) {
                    return AfterHold(requests, platform);
                }
                RecordEvent(records.news, platform, kWorkaroundEvent);
                platform.SilentKillProcess(*umod);
                TellTextureNews(records.news, platform.LocalTime(),
                                records.textures.ToolEnded(Slot::UMOD_EXE,
                                                           records.clients.AnyRunning()));
                return {PauseOneSecond(requests, platform) ? PassEnd::Again : PassEnd::Quit, {}};
            }
        }

        const StartOutcome outcome =
            RunStartProcedure(profile, settings, starts, platform, ListingSource::Latest,
                              Starter::Loop, CauseOf(kind));
        if (outcome == StartOutcome::Held) {
            return AfterHold(requests, platform);
        }
        if (outcome == StartOutcome::Failed || outcome == StartOutcome::Declined) {
            if (!profile.optional) {
                return {PassEnd::LauncherFailed, UnableToStartInLoopNotice(profile)};
            }
            // A declined prompt has said all there is to say in its own notice.
            if (outcome == StartOutcome::Failed) {
                platform.ShowNotice(UnableToStartInLoopNotice(profile));
            }
            continue;
        }
        if (outcome == StartOutcome::Started) {
            // Keep-alive started the tool again; the first start and the player's are not
            // counted.
            if (kind == PassKind::KeepAlive) {
                records.board.CountRestart(profile.slot);
            }
            std::string failure;
            switch (AwaitTool(profile, state, starts.tracking, requests, platform, failure)) {
                case Appearance::Quit:
                    return {PassEnd::Quit, {}};
                case Appearance::ListingFailed:
                    return {PassEnd::ListingFailed, ProcessListNotice(profile, failure)};
                case Appearance::Running:
                case Appearance::GaveUp:
                    break;
            }
        }
    }
    return {PassEnd::Complete, {}};
}

std::string UnableToStartInLoopNotice(const ToolProfile& profile) {
    std::string text =
        std::string(profile.severity) + ": Unable to start " + std::string(profile.name) + "!";
    if (!profile.optional) {
        text += " Exiting...";
    }
    return text;
}

std::string ProcessListNotice(const ToolProfile& profile, std::string_view failure) {
    // Supervision ends after this notice, and the program with it.
    return "ERROR: Cannot get " + std::string(profile.name) + " process list.\n" +
           std::string(failure) + ".\nExiting...";
}

}  // namespace supervision
