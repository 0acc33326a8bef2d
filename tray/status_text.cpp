/*
 * Turns one status snapshot into plain text, by appending to strings and without keeping any state
 * between calls. Both public functions go through Compose, which writes the title, then a line for
 * each slot, then the clients' line, with two flags that leave out the restart counts and that
 * last line. The hover text calls it again with less detail until the result fits, so a short
 * status is the same in both places.
 */
#include "tray/status_text.h"

#include "shell/info.h"
#include "supervision/settings.h"
#include "supervision/tool_profile.h"

namespace tray {
namespace {

// Where Toolbox is, with it put into each client: "in 1 of 2 clients", "waiting for Guild
// Wars", and the clients that cannot be looked into.
std::string ToolboxInClients(const std::vector<supervision::GameClient>& clients) {
    if (clients.empty()) {
        return ": waiting for Guild Wars";
    }
    std::size_t in = 0;
    // The clients that wait for the player, each kind as "; <words> pid 1, 2".
    std::string cannot_look, failed, launcher_open;
    // The first pid opens the list with its words and later ones only add a comma: pids 12 and 15
    // give "; failed for pid 12, 15". A list with no pid stays empty and adds nothing to the line.
    auto add = [](std::string& list, const char* words, std::uint32_t pid) {
        list += (list.empty() ? std::string("; ") + words + " pid " : std::string(", ")) +
                std::to_string(pid);
    };
    // The first test that matches wins, so a client is named in at most one list. One that matches
    // none still counts in the total: two clients with one In give "in 1 of 2 clients".
    for (const supervision::GameClient& client : clients) {
        if (client.toolbox == supervision::ToolboxIn::In) {
            ++in;
        } else if (client.toolbox == supervision::ToolboxIn::CannotLook) {
            add(cannot_look, "cannot look into", client.id.pid);
        } else if (client.stuck_launcher) {
            add(launcher_open, "launcher still open for", client.id.pid);
        } else if (client.waits_for_player) {
            add(failed, "failed for", client.id.pid);
        }
    }
    std::string text = ": in " + std::to_string(in) + " of " + std::to_string(clients.size()) +
                       (clients.size() == 1 ? " client" : " clients");
    if (!cannot_look.empty()) {
        text += cannot_look + " (administrator)";
    }
    return text + launcher_open + failed;
}

// The game's clients by pid, those still without their window marked; nothing while none runs.
std::string ClientsLine(const std::vector<supervision::GameClient>& clients) {
    if (clients.empty()) {
        return {};
    }
    // The line brings its own leading break, so that with no clients the empty result leaves no
    // blank line at the end.
    std::string text = "\nGuild Wars: pid ";
    for (std::size_t i = 0; i < clients.size(); ++i) {
        text += (i == 0 ? "" : ", ") + std::to_string(clients[i].id.pid);
        if (!clients[i].ready) {
            text += " (starting)";
        }
    }
    return text;
}

std::string Compose(const supervision::StatusView& status, bool with_restarts,
                    bool with_clients = true) {
    const supervision::Settings& settings = *status.settings;
    std::string text(shell::kNoticeTitle);
    // Paused is tested first, so the title carries one mark even when keep-alive is also off in
    // the settings.
    if (status.paused) {
        text += " (keep-alive paused)";
    } else if (!settings.Loop().keep_alive) {
        text += " (keep-alive off)";
    }
    for (std::size_t i = 0; i < supervision::kSlotCount; ++i) {
        text += '\n';
        text += supervision::ToolName(static_cast<supervision::Slot>(i));
        if (settings.ToolOff(static_cast<supervision::Slot>(i))) {
            text += ": off";
            continue;
        }
        // In this mode the clients' counts replace the whole state: the slot's declined, running
        // and restart values are not shown.
        if (static_cast<supervision::Slot>(i) == supervision::Slot::GW_TOOLBOX_EXE &&
            settings.ToolboxInEachClient()) {
            text += ToolboxInClients(status.clients);
            continue;
        }
        // Declined hides the running state, and not_responding is looked at only for a tool that
        // runs.
        if (status.declined[i]) {
            text += ": needs administrator rights";
        } else if (!status.running[i]) {
            text += ": not running";
        } else {
            text += status.not_responding[i] ? ": not responding" : ": running";
        }
        if (with_restarts && status.restarts[i] > 0) {
            text += ", restarted " + std::to_string(status.restarts[i]) +
                    (status.restarts[i] == 1 ? " time" : " times");
        }
    }
    return with_clients ? text + ClientsLine(status.clients) : text;
}

}  // namespace

std::string StatusText(const supervision::StatusView& status) {
    return Compose(status, true);
}

std::string TooltipText(const supervision::StatusView& status) {
    std::string text = Compose(status, true);
    if (text.size() <= kTooltipLength) {
        return text;
    }
    text = Compose(status, false);
    if (text.size() <= kTooltipLength) {
        return text;
    }
    // The GWToolbox line still counts the clients; the window's text names them.
    text = Compose(status, false, false);
    if (text.size() <= kTooltipLength) {
        return text;
    }
    // Every part is ASCII, so bytes are characters here.
    text.resize(kTooltipLength - 3);
    return text + "...";
}

}  // namespace tray
