#pragma once
// The game's clients as the program knows them: each Gw.exe process, whether it is ready (it
// shows a window), whether Toolbox is in it, and how the launches into it went. Written by the
// clients' watch (on its own thread), the loop's passes and the player's restarts; read by the
// status and the passes. Copies out, under its own lock.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "process/game_client_answers.h"
#include "supervision/status_signal.h"
#include "supervision/wake.h"

namespace supervision {

// Whether Toolbox is in a client, as the last look into it found.
enum class ToolboxIn { Unknown, Missing, In, CannotLook };

struct GameClient {
    process::ProcessIdentity id;
    bool ready = false;  // it has shown a visible top-level window
    ToolboxIn toolbox = ToolboxIn::Unknown;
    int failures = 0;  // launches in a row that did not put Toolbox in
    // When the last of those failed, on the platform's clock.
    std::optional<std::chrono::milliseconds> last_failure;
    bool waits_for_player = false;  // failed too often: tried again only when the player asks
    std::optional<process::ProcessIdentity> stuck_launcher;  // still running, left alone
    bool cannot_look_told = false;
    bool launching = false;  // a launch into it is under way: none beside it
    // Its launcher ended with 0, but no look into it could tell yet whether Toolbox is in: the
    // next look decides, and tells.
    bool put_unconfirmed = false;
};

class GameClients {
  public:
    // `wake` is told of a client that became ready; `status` of every change the tray shows.
    GameClients(Wake& wake, StatusSignal& status) : wake_(wake), status_(status) {}
    GameClients(const GameClients&) = delete;
    GameClients& operator=(const GameClients&) = delete;

    // A client seen for the first time; false when it was known already, or has just ended
    // (a listing taken a moment before its end still names it).
    bool Add(process::ProcessIdentity id);
    // The client shows its window now; true when it was not ready before. Wakes the loop.
    bool SetReady(std::uint32_t pid);
    // The client has ended: what was known of it, or nothing when it was not known.
    std::optional<GameClient> Remove(std::uint32_t pid);
    // Changes what is known of one client; false when it is not known (it has ended).
    bool Update(std::uint32_t pid, const std::function<void(GameClient&)>& change);
    // Every client failed before is tried again: the player asked (a restart, a reload).
    void ForgetFailures();

    std::vector<GameClient> Clients() const;
    bool AnyRunning() const;

    // A client became ready since the loop last looked: it may want Toolbox at once.
    bool NewlyReady() const { return newly_ready_.load(); }
    bool TakeNewlyReady() { return newly_ready_.exchange(false); }

    // A watch reports every client's end: a listing then never takes a client as ended.
    void SetWatched() { watched_.store(true); }
    bool Watched() const { return watched_.load(); }

  private:
    Wake& wake_;
    StatusSignal& status_;
    mutable std::mutex mutex_;
    std::vector<GameClient> clients_;  // in the order they were found
    std::vector<process::ProcessIdentity> ended_;  // the last few that ended
    std::atomic<bool> newly_ready_{false};
    std::atomic<bool> watched_{false};
};

}  // namespace supervision
