#pragma once
// Watches the game's clients the moment things happen to them: a client that starts (the
// system tells of every window made anywhere on the desktop, so a new client shows itself with
// its first window), its readiness (its first visible top-level window) and its end (its
// process handle is signalled). One thread of its own sleeps in a single wait on all of that;
// once every client it holds is ready, it has no timer and costs nothing until something
// happens.

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "process/game_client_answers.h"

namespace process {

class ClientWatch {
  public:
    ClientWatch();
    // Stops the watch and waits for its thread; fine when it never started.
    ~ClientWatch();
    ClientWatch(const ClientWatch&) = delete;
    ClientWatch& operator=(const ClientWatch&) = delete;

    // Starts the watch: from now until it is destroyed, `report` hears on the watch's own thread
    // of each client that starts (ClientStarted, then ClientReady once it shows a window, at
    // once when it shows one already) and of its end (ClientEnded). `report` must outlive the
    // watch, take its own locks and never call back into the watch. False when the watch could
    // not start (the system refused the window hook or the thread) or had started before.
    bool Start(ClientReport& report);

    // Takes `client`, which a listing found (one that ran before the watch began, or one held
    // suspended that has no window yet), into the watch: its readiness and its end are reported
    // like those of the others; its start is not, the caller knows of it. One the watch holds
    // already, one that has gone (or whose id names another process now) and one that is no
    // client are passed over. Before Start, it waits for the start; from any thread.
    void Adopt(const ProcessIdentity& client);

  private:
    void Run(ClientReport& report);

    std::mutex mutex_;
    std::condition_variable hook_answered_;
    std::optional<bool> hooked_;            // the thread's answer to Start: its hook is set
    std::vector<ProcessIdentity> adopted_;  // for the thread to take up
    bool started_ = false;
    bool running_ = true;  // false once the thread has stopped for good
    bool stopping_ = false;
    void* wake_ = nullptr;  // an event: something was adopted, or the watch stops
    std::thread thread_;
};

}  // namespace process
