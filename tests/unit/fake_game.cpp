/*
 * Keeps a list of pretend game clients in memory and plays the launcher that puts a toolbox into
 * them, so that code which watches and launches can run without real processes. Tests change the
 * clients and the launcher's behaviour through one set of methods, and the code under test asks
 * through the other; both work on the same state under one mutex. A launch takes two steps:
 * PlanLaunch notes the arguments and whether the launcher will end, then FinishLaunch applies the
 * outcome to the client. Client changes are also told to the report given to SetWatch, after the
 * mutex is released.
 */
#include "fake_game.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace fakes {

// Gives 0 when there is no "/pid " or no number that fits follows it, since from_chars then leaves
// the value alone. "/pid 42 x" gives 42: reading stops at the first character that is not a digit.
std::uint32_t ClientOf(std::string_view arguments) {
    const std::size_t at = arguments.find("/pid ");
    if (at == std::string_view::npos) {
        return 0;
    }
    const std::string_view rest = arguments.substr(at + 5);
    std::uint32_t pid = 0;
    std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    return pid;
}

// The caller must hold mutex_ and drop the pointer before unlocking: it points into clients_,
// which other calls add to and erase from.
FakeGame::Client* FakeGame::Find(std::uint32_t pid) {
    const auto found = std::find_if(clients_.begin(), clients_.end(),
                                    [pid](const Client& c) { return c.pid == pid; });
    return found == clients_.end() ? nullptr : &*found;
}

const FakeGame::Client* FakeGame::Find(std::uint32_t pid) const {
    return const_cast<FakeGame*>(this)->Find(pid);
}

void FakeGame::StartClient(std::uint32_t pid, bool window) {
    process::ClientReport* watch = nullptr;
    {
        std::lock_guard lock(mutex_);
        clients_.push_back({pid, window});
        watch = watch_;
    }
    // Told without the lock, so that the report can ask this fake about the client from within the
    // call. The start comes before the window, as it would for a client whose window shows later.
    if (watch != nullptr) {
        watch->ClientStarted({pid, pid});
        if (window) {
            watch->ClientReady({pid, pid});
        }
    }
}

void FakeGame::ShowWindow(std::uint32_t pid) {
    process::ClientReport* watch = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (Client* client = Find(pid)) {
            client->window = true;
            watch = watch_;
        }
    }
    // Still null for a pid that is not listed, so an unknown client is never reported ready.
    if (watch != nullptr) {
        watch->ClientReady({pid, pid});
    }
}

// The end is reported even when no client has this pid. The client is erased first, so a report
// that asks finds it gone.
void FakeGame::EndClient(std::uint32_t pid, std::uint32_t exit_code) {
    process::ClientReport* watch = nullptr;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(clients_, [pid](const Client& c) { return c.pid == pid; });
        watch = watch_;
    }
    if (watch != nullptr) {
        watch->ClientEnded({pid, pid}, std::chrono::minutes(5), exit_code);
    }
}

void FakeGame::LoadToolbox(std::uint32_t pid) {
    std::lock_guard lock(mutex_);
    if (Client* client = Find(pid)) {
        client->toolbox = true;
    }
}

void FakeGame::UnloadToolbox(std::uint32_t pid) {
    std::lock_guard lock(mutex_);
    if (Client* client = Find(pid)) {
        client->toolbox = false;
    }
}

void FakeGame::RunAsAdministrator(std::uint32_t pid) {
    std::lock_guard lock(mutex_);
    if (Client* client = Find(pid)) {
        client->administrator = true;
    }
}

void FakeGame::SetLauncher(Launcher does, std::uint32_t code) {
    std::lock_guard lock(mutex_);
    launcher_ = does;
    launcher_code_ = code;
}

void FakeGame::LooksCannotTellAfterLaunch(std::uint32_t pid, int looks) {
    std::lock_guard lock(mutex_);
    if (Client* client = Find(pid)) {
        client->looks_without_answer_after_launch = looks;
    }
}

void FakeGame::EndStuckLaunchers() {
    std::lock_guard lock(mutex_);
    stuck_launchers_.clear();
}

std::vector<std::string> FakeGame::Launches() const {
    std::lock_guard lock(mutex_);
    return launches_;
}

bool FakeGame::HasToolbox(std::uint32_t pid) const {
    std::lock_guard lock(mutex_);
    const Client* client = Find(pid);
    return client != nullptr && client->toolbox;
}

bool FakeGame::Running(std::uint32_t pid) const {
    std::lock_guard lock(mutex_);
    return Find(pid) != nullptr;
}

std::vector<process::ProcessIdentity> FakeGame::ListClients() const {
    std::lock_guard lock(mutex_);
    std::vector<process::ProcessIdentity> listed;
    for (const Client& client : clients_) {
        // The fake's creation time is the pid: ids never come back here.
        listed.push_back({client.pid, client.pid});
    }
    return listed;
}

bool FakeGame::HasVisibleWindow(const process::ProcessIdentity& id) const {
    std::lock_guard lock(mutex_);
    const Client* client = Find(id.pid);
    return client != nullptr && client->window;
}

process::ModuleAnswer FakeGame::HasModule(const process::ProcessIdentity& id) {
    std::lock_guard lock(mutex_);
    Client* client = Find(id.pid);
    if (client == nullptr) {
        return process::ModuleAnswer::NotYet;
    }
    // Counted down before anything else is considered: with 2 set, two looks give NotYet, and only
    // the third tells Denied, Loaded or NotLoaded.
    if (client->looks_without_answer > 0) {
        --client->looks_without_answer;
        return process::ModuleAnswer::NotYet;
    }
    if (client->administrator) {
        return process::ModuleAnswer::Denied;
    }
    return client->toolbox ? process::ModuleAnswer::Loaded : process::ModuleAnswer::NotLoaded;
}

FakeGame::Plan FakeGame::PlanLaunch(std::string_view arguments) {
    std::lock_guard lock(mutex_);
    launches_.emplace_back(arguments);
    // No seconds in the plan means that this launcher does not end by itself; FinishLaunch goes by
    // that and not by launcher_.
    if (launcher_ == Launcher::StaysOpen) {
        return {std::nullopt, std::string(arguments)};
    }
    return {1, std::string(arguments)};
}

process::LaunchResult FakeGame::FinishLaunch(const Plan& plan) {
    std::lock_guard lock(mutex_);
    const std::uint32_t launcher_pid = next_launcher_pid_++;
    if (!plan.seconds) {
        // StillRunning answers true for this pid until EndStuckLaunchers empties the list.
        stuck_launchers_.push_back(launcher_pid);
        return {process::LaunchResult::Kind::StillRunning, 0, {launcher_pid, launcher_pid}, {}};
    }
    Client* client = Find(ClientOf(plan.arguments));
    if (client != nullptr) {
        // Moving the count here makes it hold only for looks after this launch, and only once: a
        // second launch sets it back to 0. A launcher that stays open has returned above and
        // leaves the count waiting.
        client->looks_without_answer = std::exchange(client->looks_without_answer_after_launch, 0);
    }
    // Read now, not when planned: a SetLauncher between the two steps decides how this launch
    // ends.
    switch (launcher_) {
        case Launcher::PutsIn:
            if (client == nullptr || client->administrator) {
                return {process::LaunchResult::Kind::Exited, 1, {}, {}};
            }
            client->toolbox = true;
            return {process::LaunchResult::Kind::Exited, 0, {}, {}};
        case Launcher::ExitsZero:
            return {process::LaunchResult::Kind::Exited, 0, {}, {}};
        case Launcher::Fails:
        case Launcher::StaysOpen:
            break;
    }
    return {process::LaunchResult::Kind::Exited, launcher_code_, {}, {}};
}

bool FakeGame::StillRunning(const process::ProcessIdentity& process) const {
    std::lock_guard lock(mutex_);
    // Clients and stuck launchers are matched by pid alone, so a test's client pids must stay
    // apart from those that next_launcher_pid_ hands out.
    return Find(process.pid) != nullptr ||
           std::find(stuck_launchers_.begin(), stuck_launchers_.end(), process.pid) !=
               stuck_launchers_.end();
}

// Clients already listed are not reported to a new watch. Callers use a copy of this pointer after
// unlocking, so the old report must outlive any call still under way.
void FakeGame::SetWatch(process::ClientReport* report) {
    std::lock_guard lock(mutex_);
    watch_ = report;
}

}  // namespace fakes
