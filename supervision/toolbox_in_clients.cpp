/*
 * Keeps the record of running game clients in step with the system and runs the GWToolbox launcher
 * for those that lack Toolbox. LookAtClients settles which clients run, which are ready and which
 * have Toolbox loaded. PutToolboxIntoClients has ClientsDue choose from that record, claims each
 * client, runs the launcher and looks for the module; TakeAnswer then books a success or a
 * failure. A launch that no look could settle stays marked in the record until a later LookInside
 * settles it.
 */
#include "supervision/toolbox_in_clients.h"

#include <algorithm>
#include <optional>
#include <variant>

#include "supervision/client_news.h"
#include "supervision/events.h"
#include "supervision/exit_words.h"
#include "supervision/tool_path_check.h"
#include "supervision/tool_profile.h"

namespace supervision {
namespace {

// How much sooner than a whole interval after its last failure a client may be tried again:
// the checks themselves come a little early or late.
std::chrono::milliseconds RetrySlack(std::chrono::seconds interval) {
    return std::min<std::chrono::milliseconds>(std::chrono::seconds(1), interval / 10);
}

std::string PidText(std::uint32_t pid) {
    return "Guild Wars (pid " + std::to_string(pid) + ")";
}

ToolboxIn ToolboxFrom(process::ModuleAnswer answer, ToolboxIn before) {
    switch (answer) {
        case process::ModuleAnswer::Loaded:
            return ToolboxIn::In;
        case process::ModuleAnswer::NotLoaded:
            return ToolboxIn::Missing;
        case process::ModuleAnswer::Denied:
            return ToolboxIn::CannotLook;
        case process::ModuleAnswer::NotYet:
            break;
    }
    // An inconclusive look keeps the earlier finding. Otherwise a client known to have Toolbox
    // could turn Missing and become due for another launch.
    return before;
}

// Looks into one ready client for Toolbox, and tells once that it cannot.
void TakeAnswer(std::uint32_t pid, const process::LaunchResult& result, bool loaded,
                const ClientRecords& records, Platform& platform);

// Looks into one ready client for Toolbox, and tells once that it cannot. A launch whose answer
// was still open is decided here.
void LookInside(const GameClient& client, const ClientRecords& records, Platform& platform) {
    const ToolboxIn found = ToolboxFrom(
        platform.HasModule(client.id, process::kToolboxModuleName), client.toolbox);
    // Both flags carry the decision out of the callback, so the events are recorded after Update
    // has returned.
    bool tell = false;
    bool decided = false;
    // A launcher left alone that has ended by now no longer holds the client back.
    const bool launcher_gone = client.stuck_launcher && !platform.StillRunning(*client.stuck_launcher);
    records.clients.Update(client.id.pid, [&](GameClient& c) {
        c.toolbox = found;
        if (found == ToolboxIn::CannotLook && !c.cannot_look_told) {
            c.cannot_look_told = true;
            tell = true;
        }
        if (launcher_gone) {
            c.stuck_launcher.reset();
        }
        // PutToolboxIntoClients sets Unknown together with put_unconfirmed, and a NotYet answer
        // leaves Unknown in place, so the mark survives until a look gives a definite answer.
        // Clearing it here makes the launch count once.
        if (c.put_unconfirmed && found != ToolboxIn::Unknown) {
            c.put_unconfirmed = false;
            decided = true;
        }
    });
    if (tell) {
        RecordEvent(records.news, platform, CannotLookEvent(client.id.pid));
    }
    if (decided) {
        // The launch's own result is gone by now. It is rebuilt as an exit with code 0, because
        // only such a launch is ever marked unconfirmed.
        TakeAnswer(client.id.pid, {process::LaunchResult::Kind::Exited, 0, {}, {}},
                   found == ToolboxIn::In, records, platform);
    }
}

// Takes a launch's answer for its client: Toolbox in, or one more failure.
void TakeAnswer(std::uint32_t pid, const process::LaunchResult& result, bool loaded,
                const ClientRecords& records, Platform& platform) {
    // A success sets the count back to zero, since the limit is on failures in a row: two
    // failures, a success and another failure leave it at 1.
    if (loaded) {
        records.clients.Update(pid, [](GameClient& c) {
            c.toolbox = ToolboxIn::In;
            c.failures = 0;
            c.last_failure.reset();
        });
        RecordEvent(records.news, platform, ToolboxPutEvent(pid));
        return;
    }
    // Taken when the failure is counted, not when the launcher was started: ClientsDue measures
    // the wait before the next try from this moment.
    const std::chrono::milliseconds now = platform.MonotonicTime();
    bool gave_up = false;
    records.clients.Update(pid, [&](GameClient& c) {
        c.failures += 1;
        c.last_failure = now;
        // Keeping the launcher's identity holds the client back in ClientsDue, so no second
        // launcher is started beside the first. LookInside drops it once that process has ended.
        if (result.kind == process::LaunchResult::Kind::StillRunning) {
            c.stuck_launcher = result.launcher;
        }
        // The third failure in a row sets the flag and brings the balloon. While the flag is set,
        // further failures are still recorded as events but show no second balloon.
        if (c.failures >= kLaunchFailuresInARow && !c.waits_for_player) {
            c.waits_for_player = true;
            gave_up = true;
        }
    });
    RecordEvent(records.news, platform, ToolboxNotPutEvent(pid, result));
    if (gave_up) {
        records.news.ShowBalloon(ToolboxGaveUpBalloon(pid));
    }
}

// Claims client `pid` for one launch; false when it has ended or a launch into it is under way.
bool Claim(std::uint32_t pid, GameClients& clients) {
    bool claimed = false;
    // The test and the set belong in one callback: split over two calls, they would let two
    // callers both find the flag clear and both launch.
    clients.Update(pid, [&claimed](GameClient& c) {
        if (!c.launching) {
            c.launching = true;
            claimed = true;
        }
    });
    return claimed;
}

std::optional<process::ProcessIdentity> IdentityOf(std::uint32_t pid, const GameClients& clients) {
    for (const GameClient& client : clients.Clients()) {
        if (client.id.pid == pid) {
            return client.id;
        }
    }
    return std::nullopt;
}

// Whether Toolbox is in client `pid` after its launcher ended with 0. A look that cannot tell
// is tried again, a second apart, a few times.
process::ModuleAnswer LookForToolbox(std::uint32_t pid, const ClientRecords& records,
                                     Platform& platform) {
    constexpr int kLooks = 3;
    process::ModuleAnswer answer = process::ModuleAnswer::NotYet;
    // Three looks have two sleeps between them, so an undecided client delays the launches behind
    // it by about two seconds. Any answer but NotYet, Denied included, ends the loop early.
    for (int look = 0; look < kLooks && answer == process::ModuleAnswer::NotYet; ++look) {
        if (look > 0) {
            platform.Sleep(1);
        }
        // Looked up anew in each round, because the client can end and leave the record during the
        // sleep.
        const std::optional<process::ProcessIdentity> id = IdentityOf(pid, records.clients);
        if (!id) {
            return process::ModuleAnswer::NotLoaded;  // it has ended
        }
        answer = platform.HasModule(*id, process::kToolboxModuleName);
    }
    return answer;
}

}  // namespace

std::string LaunchArguments(std::uint32_t pid, const std::string& tool_arguments) {
    std::string text = "/pid " + std::to_string(pid) + " /quiet";
    // The blank is added only with arguments behind it: pid 4120 with no arguments gives "/pid
    // 4120 /quiet" and nothing after it.
    if (!tool_arguments.empty()) {
        text += ' ';
        text += tool_arguments;
    }
    return text;
}

std::string ToolboxPutEvent(std::uint32_t pid) {
    return "GWToolbox put into " + PidText(pid) + ".";
}

std::string ToolboxNotPutEvent(std::uint32_t pid, const process::LaunchResult& result) {
    std::string text = "GWToolbox could not be put into " + PidText(pid) + ": ";
    switch (result.kind) {
        case process::LaunchResult::Kind::Exited:
            if (result.exit_code == 0) {
                return text + "its launcher ended (exit code 0), but Toolbox is not in the client.";
            }
            return text + "its launcher ended, " + HowItEnded(result.exit_code) + ".";
        case process::LaunchResult::Kind::StillRunning:
            return text + "its launcher still runs after " +
                   std::to_string(kLauncherPatience.count()) + " s and is left alone.";
        case process::LaunchResult::Kind::NotStarted:
            return text + "its launcher could not be started: " + result.message + ".";
        case process::LaunchResult::Kind::GaveUp:
            break;
    }
    return text + "Tarrowind was quitting.";
}

std::string CannotLookEvent(std::uint32_t pid) {
    return "Tarrowind cannot look into " + PidText(pid) +
           ": it runs with administrator rights and Tarrowind does not. GWToolbox is not put "
           "into it.";
}

Balloon ToolboxGaveUpBalloon(std::uint32_t pid) {
    return Balloon{"GWToolbox not put into Guild Wars",
                   "It failed " + std::to_string(kLaunchFailuresInARow) + " times in a row for " +
                       PidText(pid) +
                       ". Pick Restart GWToolbox, Restart all or Reload config.ini to try again."};
}

void LookAtClients(const ClientRecords& records, Platform& platform, bool look_inside) {
    // Without a listing the comparison is skipped altogether. Treating a failed listing as an
    // empty one would make the known clients look ended.
    if (const auto listed = platform.ListClients()) {
        for (const process::ProcessIdentity& id : *listed) {
            if (records.clients.Add(id)) {
                RecordEvent(records.news, platform, ClientFoundEvent(id.pid));
                platform.WatchClient(id);
            }
        }
        // A client the listing does not show has ended, unless the watch has just reported it
        // after the listing was taken: then it still runs.
        for (const GameClient& known : records.clients.Clients()) {
            const bool listed_now = std::any_of(listed->begin(), listed->end(), [&known](const auto& id) {
                return id.pid == known.id.pid;
            });
            // Without a watch the listing alone decides. With one, a client absent from the
            // listing is dropped only if its process no longer runs.
            if (listed_now || (records.clients.Watched() && platform.StillRunning(known.id))) {
                continue;
            }
            // The event hangs on Remove's result, so an end is not told again here when the entry
            // has already gone.
            if (records.clients.Remove(known.id.pid)) {
                RecordEvent(records.news, platform, PidText(known.id.pid) + " ended.");
            }
        }
    }
    for (const GameClient& client : records.clients.Clients()) {
        if (!client.ready && platform.HasVisibleWindow(client.id)) {
            records.clients.SetReady(client.id.pid);
        }
    }
    if (!look_inside) {
        return;
    }
    // The record is read again, so a client whose window was found just above is looked into in
    // the same call. One with a launch under way is left out: PutToolboxIntoClients looks into it
    // itself.
    for (const GameClient& client : records.clients.Clients()) {
        if (client.ready && !client.launching) {
            LookInside(client, records, platform);
        }
    }
}

std::vector<std::uint32_t> ClientsDue(const std::vector<GameClient>& clients,
                                      ToolboxTrigger trigger, std::chrono::milliseconds now,
                                      std::chrono::seconds interval) {
    std::vector<std::uint32_t> due;
    for (const GameClient& client : clients) {
        // Only Missing leads to a launch; Unknown and CannotLook do not. A client that waits for
        // the player is passed over for every trigger, Player included, so its flag must be
        // cleared before a new launch is possible.
        if (!client.ready || client.toolbox != ToolboxIn::Missing || client.launching ||
            client.waits_for_player || client.stuck_launcher) {
            continue;
        }
        const bool tried = client.failures > 0;
        if (tried && trigger == ToolboxTrigger::NewClient) {
            continue;
        }
        // With an interval of 30 s the slack is 1 s: a client that failed 28 s ago is still held
        // back, one that failed 29 s ago is due. The Player trigger skips this wait.
        if (tried && trigger == ToolboxTrigger::Pass && client.last_failure &&
            now - *client.last_failure < interval - RetrySlack(interval)) {
            continue;
        }
        due.push_back(client.id.pid);
    }
    return due;
}

ClientsOutcome PutToolboxIntoClients(const Settings& settings, const ClientRecords& records,
                                     Platform& platform, ToolboxTrigger trigger,
                                     std::chrono::seconds interval) {
    const std::vector<std::uint32_t> due =
        ClientsDue(records.clients.Clients(), trigger, platform.MonotonicTime(), interval);
    if (due.empty()) {
        // Leaving before the path check keeps a bad path from raising its notice while no client
        // needs a launch.
        return ClientsOutcome::Nothing;
    }
    const ToolProfile& profile = ProfileOf(Tool::GwToolbox);
    const auto checked = CheckToolPath(profile, settings, records.state, records.news, platform);
    if (const auto* refusal = std::get_if<PathRefusal>(&checked)) {
        return *refusal == PathRefusal::Disabled ? ClientsOutcome::Disabled : ClientsOutcome::Failed;
    }
    const PathParts& parts = std::get<PathParts>(checked);
    const std::string tool_arguments = settings.Arguments(profile.slot);
    // Asked before each claim and also handed to Launch, so that quitting need not sit out a
    // launcher's 30 s of patience.
    const auto quitting = [&records] { return records.state.EXITED.load(); };

    for (const std::uint32_t pid : due) {
        if (quitting()) {
            return ClientsOutcome::Quit;
        }
        // The list of due clients ages while earlier launchers run, so each client is tested again
        // here. After a claim, each way out of the loop body must clear launching, or ClientsDue
        // would pass the client over from then on.
        if (!Claim(pid, records.clients)) {
            continue;
        }
        const process::LaunchResult result =
            platform.Launch(parts.folder, parts.image_name, LaunchArguments(pid, tool_arguments),
                            kLauncherPatience, quitting);
        if (result.kind == process::LaunchResult::Kind::NotStarted) {
            records.clients.Update(pid, [](GameClient& c) { c.launching = false; });
            // The program itself would not start: the path's fault, not the client's.
            TellStartFailure(profile, UnableToStartNotice(profile), records.news, platform);
            // The remaining clients would need the same program, so the run stops after one
            // notice, and no failure is counted against this client.
            return ClientsOutcome::Failed;
        }
        if (result.kind == process::LaunchResult::Kind::GaveUp) {
            records.clients.Update(pid, [](GameClient& c) { c.launching = false; });
            // A launch cut short by quitting is neither a success nor a failure, so TakeAnswer is
            // not called.
            return ClientsOutcome::Quit;
        }
        // Exit code 0 alone does not prove it: the launcher also exits 0 when it thinks the
        // client has Toolbox already.
        process::ModuleAnswer answer = process::ModuleAnswer::NotLoaded;
        // Any other result keeps NotLoaded and goes to TakeAnswer as a failure, without a look
        // into the client.
        if (result.kind == process::LaunchResult::Kind::Exited && result.exit_code == 0) {
            answer = LookForToolbox(pid, records, platform);
        }
        if (answer == process::ModuleAnswer::NotYet) {
            // No look could tell (a module list caught while it changes): not a failure; the
            // next look decides. Toolbox unknown, so no second launch goes to it meanwhile.
            records.clients.Update(pid, [](GameClient& c) {
                c.launching = false;
                c.toolbox = ToolboxIn::Unknown;
                c.put_unconfirmed = true;
            });
            continue;
        }
        records.clients.Update(pid, [](GameClient& c) { c.launching = false; });
        TakeAnswer(pid, result, answer == process::ModuleAnswer::Loaded, records, platform);
    }
    return ClientsOutcome::Launched;
}

}  // namespace supervision
