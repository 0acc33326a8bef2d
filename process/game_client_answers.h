#pragma once
// What the program can learn about the game's clients (Gw.exe) and the launcher that puts
// Toolbox into one: the portable types of those answers. The Win32 calls behind them are in
// game_clients_win32.cpp and client_watch_win32.cpp.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace process {

// The game's client program, compared as Windows compares file names (any case).
inline constexpr std::string_view kClientImageName = "Gw.exe";
// The module that is there once Toolbox is in a client (any folder, any case).
inline constexpr std::string_view kToolboxModuleName = "GWToolboxdll.dll";

// A process, told apart from a later one that gets the same id by when it was made (the
// system's creation time, in its own units; 0 when it could not be read).
struct ProcessIdentity {
    std::uint32_t pid = 0;
    std::uint64_t created = 0;
    bool operator==(const ProcessIdentity&) const = default;
};

// Whether a process has loaded a module, as far as a look into it tells.
enum class ModuleAnswer {
    Loaded,     // the module is there
    NotLoaded,  // the modules could be listed, and it is not among them
    Denied,     // the process refuses to be looked into (it runs with rights ours lack)
    NotYet,     // no answer now (a process still starting, held suspended, or gone): ask later
};

// How a program started and waited for came to an end.
struct LaunchResult {
    enum class Kind {
        Exited,        // it ended by itself, with `exit_code`
        StillRunning,  // still running when the wait was over: `launcher`, left alone
        NotStarted,    // it could not be started: `message` says why
        GaveUp,        // the wait was given up (the user quit): it is left alone
    };
    Kind kind = Kind::NotStarted;
    std::uint32_t exit_code = 0;
    ProcessIdentity launcher;
    std::string message;
};

// What the watch of the game's clients reports, on a thread of its own, the moment it sees it.
class ClientReport {
  public:
    virtual ~ClientReport() = default;
    // A process of kClientImageName has appeared (the watch saw its first window made).
    virtual void ClientStarted(ProcessIdentity client) = 0;
    // A client the watch holds shows a visible top-level window: it is ready.
    virtual void ClientReady(ProcessIdentity client) = 0;
    // A client the watch holds has ended, after `lived`, with `exit_code`.
    virtual void ClientEnded(ProcessIdentity client, std::chrono::milliseconds lived,
                             std::uint32_t exit_code) = 0;
};

}  // namespace process
