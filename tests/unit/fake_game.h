#pragma once
// The game in the native tests: scripted Guild Wars clients (their windows, whether Toolbox is
// in them, whether they let themselves be looked into) and a scripted GWToolbox launcher, as
// the fake platform answers for them. A client's start, readiness and end are reported to the
// watch when one is set, on the calling thread, without the fake's lock held.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "process/game_client_answers.h"

namespace fakes {

class FakeGame {
  public:
    // What the launcher does with `/pid N`.
    enum class Launcher {
        PutsIn,       // puts Toolbox into client N, exit code 0 (at once when it is there)
        ExitsZero,    // exit code 0, but Toolbox is not put in
        Fails,        // exit code `code` (1 by default), nothing put in
        StaysOpen,    // never ends by itself (a box of its own waits for the player)
    };

    // --- the scripted game
    // A client starts; with `window` it shows its window at once.
    void StartClient(std::uint32_t pid, bool window = true);
    void ShowWindow(std::uint32_t pid);
    void EndClient(std::uint32_t pid, std::uint32_t exit_code = 0);
    void LoadToolbox(std::uint32_t pid);
    void UnloadToolbox(std::uint32_t pid);
    // The client runs with administrator rights: every look into it is refused.
    void RunAsAdministrator(std::uint32_t pid);
    void SetLauncher(Launcher does, std::uint32_t code = 1);
    // After the next launch into client `pid`, its next `looks` looks cannot tell (a module list
    // caught as it changes).
    void LooksCannotTellAfterLaunch(std::uint32_t pid, int looks);
    // The launcher that stayed open ends now.
    void EndStuckLaunchers();

    // --- what happened
    // The arguments of every launch, in order.
    std::vector<std::string> Launches() const;
    bool HasToolbox(std::uint32_t pid) const;
    bool Running(std::uint32_t pid) const;

    // --- the platform's side
    std::vector<process::ProcessIdentity> ListClients() const;
    bool HasVisibleWindow(const process::ProcessIdentity& client) const;
    process::ModuleAnswer HasModule(const process::ProcessIdentity& client);
    // How long a launch with `arguments` runs (nothing: until its wait is over) and what it
    // answers then.
    struct Plan {
        std::optional<int> seconds;
        std::string arguments;
    };
    Plan PlanLaunch(std::string_view arguments);
    process::LaunchResult FinishLaunch(const Plan& plan);
    bool StillRunning(const process::ProcessIdentity& process) const;
    void SetWatch(process::ClientReport* report);

  private:
    struct Client {
        std::uint32_t pid;
        bool window;
        bool toolbox = false;
        bool administrator = false;
        int looks_without_answer = 0;
        int looks_without_answer_after_launch = 0;
    };
    // With the lock held.
    Client* Find(std::uint32_t pid);
    const Client* Find(std::uint32_t pid) const;

    mutable std::mutex mutex_;
    std::vector<Client> clients_;
    Launcher launcher_ = Launcher::PutsIn;
    std::uint32_t launcher_code_ = 1;
    std::vector<std::string> launches_;
    std::vector<std::uint32_t> stuck_launchers_;  // pids of the launchers that stayed open
    std::uint32_t next_launcher_pid_ = 9000;
    process::ClientReport* watch_ = nullptr;
};

// The client whose pid follows "/pid " in a launch's arguments; 0 when there is none.
std::uint32_t ClientOf(std::string_view arguments);

}  // namespace fakes
