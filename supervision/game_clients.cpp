/*
 * Keeps the running clients and a short memory of ended ones, both guarded by one mutex. A client
 * enters through Add, is changed in place while it runs, and leaves through Remove, which
 * remembers its identity so that Add can refuse a late sighting. Signals go out after the mutex is
 * released, so no listener runs under it.
 */
#include "supervision/game_clients.h"

#include <algorithm>
#include <utility>

namespace supervision {
namespace {

// Enough to outlast the listings taken around an end.
constexpr std::size_t kEndedRemembered = 8;

GameClient NewClient(process::ProcessIdentity id) {
    GameClient client;
    client.id = id;
    return client;
}

}  // namespace

bool GameClients::Add(process::ProcessIdentity id) {
    {
        std::lock_guard lock(mutex_);
        if (std::find(ended_.begin(), ended_.end(), id) != ended_.end()) {
            return false;
        }
        const auto known = std::find_if(clients_.begin(), clients_.end(),
                                        [&id](const GameClient& c) { return c.id.pid == id.pid; });
        if (known != clients_.end()) {
            // An id that came back names a new process: what was known belongs to the old one.
            if (known->id.created == id.created || id.created == 0 || known->id.created == 0) {
                // A creation time of 0 on either side counts as the same process. With pid 40
                // known as created at 7, adding 40 with 7 or 0 changes nothing, while 9 replaces
                // the entry with a fresh one.
                return false;
            }
            *known = NewClient(id);
        } else {
            clients_.push_back(NewClient(id));
        }
    }
    status_.Changed();
    return true;
}

bool GameClients::SetReady(std::uint32_t pid) {
    {
        std::lock_guard lock(mutex_);
        const auto known = std::find_if(clients_.begin(), clients_.end(),
                                        [pid](const GameClient& c) { return c.id.pid == pid; });
        if (known == clients_.end() || known->ready) {
            return false;
        }
        known->ready = true;
    }
    // Set after the client is marked ready and before the wake: the loop's wait tests this flag,
    // and if woken too early it could go back to sleep.
    newly_ready_.store(true);
    status_.Changed();
    wake_.Notify();
    return true;
}

std::optional<GameClient> GameClients::Remove(std::uint32_t pid) {
    std::optional<GameClient> removed;
    {
        std::lock_guard lock(mutex_);
        const auto known = std::find_if(clients_.begin(), clients_.end(),
                                        [pid](const GameClient& c) { return c.id.pid == pid; });
        if (known == clients_.end()) {
            return std::nullopt;
        }
        removed = std::move(*known);
        clients_.erase(known);
        ended_.push_back(removed->id);
        // A ninth end drops the oldest, which is at the front.
        if (ended_.size() > kEndedRemembered) {
            ended_.erase(ended_.begin());
        }
    }
    status_.Changed();
    return removed;
}

bool GameClients::Update(std::uint32_t pid, const std::function<void(GameClient&)>& change) {
    bool changed = false;
    {
        std::lock_guard lock(mutex_);
        const auto known = std::find_if(clients_.begin(), clients_.end(),
                                        [pid](const GameClient& c) { return c.id.pid == pid; });
        if (known == clients_.end()) {
            return false;
        }
        const GameClient before = *known;
        // Runs under the mutex, so the callback must not call this object's locking methods: the
        // mutex is not recursive.
        change(*known);
        // What the status shows of a client.
        changed = before.ready != known->ready || before.toolbox != known->toolbox ||
                  before.waits_for_player != known->waits_for_player ||
                  before.stuck_launcher.has_value() != known->stuck_launcher.has_value();
    }
    // A change to the failure count or the launching mark alone sends no signal, nor does one
    // stuck launcher replacing another, as only its presence is compared.
    if (changed) {
        status_.Changed();
    }
    return true;
}

void GameClients::ForgetFailures() {
    {
        std::lock_guard lock(mutex_);
        for (GameClient& client : clients_) {
            client.failures = 0;
            client.last_failure.reset();
            client.waits_for_player = false;
        }
    }
    status_.Changed();
}

std::vector<GameClient> GameClients::Clients() const {
    std::lock_guard lock(mutex_);
    // The copy is complete before the lock is released, so callers can walk it while clients come
    // and go.
    return clients_;
}

bool GameClients::AnyRunning() const {
    std::lock_guard lock(mutex_);
    return !clients_.empty();
}

}  // namespace supervision
