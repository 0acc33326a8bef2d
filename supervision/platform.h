#pragma once
// Everything the supervision logic asks of the operating system, behind one small interface
// that the supervisor is handed. Windows gets a Win32 implementation; the unit tests a fake with
// a scripted process table and time that passes without sleeping.
//
// Paths and names are UTF-8 (WTF-8 where a name holds a lone surrogate). Relative paths are
// taken against the program's current folder.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "process/game_client_answers.h"
#include "process/process_services.h"
#include "supervision/end_report.h"
#include "supervision/local_time.h"
#include "supervision/tool_exit.h"
#include "supervision/wake.h"

namespace supervision {

using process::WindowsAnswer;

class Platform {
  public:
    virtual ~Platform() = default;

    // Shows one notice and returns once the user has dismissed it.
    virtual void ShowNotice(std::string_view text) = 0;

    // A full listing, or with `name` a narrow one holding at most that image name.
    virtual process::Listing GetRunningProcessNames(std::optional<std::string_view> name) = 0;

    // Starts folder\name in `folder` with `arguments` (the command line is the quoted path, a
    // blank and the arguments as written; empty: none), without waiting for it; hands back the
    // new process, which a listing may not show yet.
    virtual process::StartResult StartProgram(std::string_view folder, std::string_view name,
                                              std::string_view arguments) = 0;

    // Ends every process of that image name by force and returns once that is done. An exit
    // that this causes is never reported as the end of a watched tool: the watch of that image
    // name is dropped before the kill is ordered.
    virtual void SilentKillProcess(std::string_view exe) = 0;

    // Watches process `pid` of image `name`, just started or seen in a listing as the tool of
    // `slot`, and reports its end, with its lifetime and exit code, to `report` the moment it
    // happens (ToolExited, at LocalTime()), once; a watch of another process for the slot is
    // dropped. True while the watch holds: the process runs. Without a way to watch, the
    // loop's passes still find every exit, only later: so the default watches nothing.
    virtual bool WatchTool(EndReport& /*report*/, Slot /*slot*/, std::string_view /*name*/,
                           std::uint32_t /*pid*/) {
        return false;
    }

    // --- the hang checks, on a thread of their own
    // For each process of `pids`: sends its top-level windows (hidden ones too) a message that
    // any window whose thread takes messages answers at once, and waits for the answers (up to
    // 5 s a window). One answer per process, in order. Once `give_up` is set (the user has
    // quit), it returns soon and the answers mean nothing. Without a way to ask, every tool
    // has no window and is never hung.
    virtual std::vector<WindowsAnswer> CheckWindows(const std::vector<std::uint32_t>& pids,
                                                    const std::atomic<bool>& /*give_up*/) {
        return std::vector<WindowsAnswer>(pids.size(), WindowsAnswer::NoWindow);
    }
    // Ends process `pid`, the tool of `slot`, by force: that process alone, not others of its
    // image name. Its end is ours, never reported as the end of a watched tool. False when the
    // end could not be ordered (it had gone, or our rights do not reach it).
    virtual bool EndHungProcess(Slot /*slot*/, std::uint32_t /*pid*/) { return false; }

    // --- the game's clients, and the launcher that puts Toolbox into one
    // Every process of image name process::kClientImageName (any case); nothing when the
    // listing failed. Without a way to list them there are none.
    virtual std::optional<std::vector<process::ProcessIdentity>> ListClients() {
        return std::vector<process::ProcessIdentity>{};
    }
    // Whether `client` (that very process) shows a visible top-level window now.
    virtual bool HasVisibleWindow(const process::ProcessIdentity& /*client*/) { return false; }
    // Whether `client` has loaded a module of file name `module` (any folder, any case). A
    // 32-bit client is looked into as well as a 64-bit one.
    virtual process::ModuleAnswer HasModule(const process::ProcessIdentity& /*client*/,
                                            std::string_view /*module*/) {
        return process::ModuleAnswer::NotYet;
    }
    // Starts folder\name in `folder` with `arguments` (the command line is the quoted path, a
    // blank and the arguments as written) and waits for its end, `max_wait` at most; once
    // `give_up()` is true the wait ends soon. A program still running then is left alone.
    virtual process::LaunchResult Launch(std::string_view /*folder*/, std::string_view /*name*/,
                                         std::string_view /*arguments*/,
                                         std::chrono::milliseconds /*max_wait*/,
                                         const std::function<bool()>& /*give_up*/) {
        return {process::LaunchResult::Kind::NotStarted, 0, {}, "Not supported here"};
    }
    // Whether `process` (that very process, its creation time checked) still runs.
    virtual bool StillRunning(const process::ProcessIdentity& /*process*/) { return false; }
    // Starts the watch of the game's clients: from now until the platform is destroyed,
    // `report` hears on the watch's own thread of every client that starts, of each one's
    // readiness and of its end. False without such a watch: the passes still find them.
    virtual bool WatchClients(process::ClientReport& /*report*/) { return false; }
    // Takes a client that a listing found into the watch (one running before the watch began,
    // or one it missed): its readiness and end are reported like those of the others.
    virtual void WatchClient(const process::ProcessIdentity& /*client*/) {}

    virtual bool IsDirectory(std::string_view path) = 0;
    virtual bool Exists(std::string_view path) = 0;

    // Whole seconds of plain sleep.
    virtual void Sleep(int seconds) = 0;

    // Waits `length` (nothing: without end) on `wake`, ending early once `done()` is true.
    // The real wait needs nothing of the system beyond the standard library, so it is the
    // default; the tests' fake lets virtual time pass instead.
    virtual void Wait(Wake& wake, std::optional<std::chrono::milliseconds> length,
                      const std::function<bool()>& done) {
        wake.Wait(length, done);
    }

    // The time of day that the recent events show; the fake's runs in virtual time.
    virtual TimeOfDay LocalTime() { return LocalTimeNow(); }

    // A steady clock for the loop's deadlines; the fake's runs in virtual time.
    virtual std::chrono::milliseconds MonotonicTime() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }

    // --- what the tray's later entries ask of the desktop; without a desktop they fail.
    // Opens `path` with its "open" verb (the player's editor for .ini files), without waiting.
    // Nothing on success, or the system's message.
    virtual std::optional<std::string> OpenWithEditor(std::string_view /*path*/) {
        return std::string("Not supported here");
    }
    // Whether the user's Startup folder holds a shortcut to this program.
    virtual bool StartsWithWindows() { return false; }
    // Makes a shortcut to this program in the Startup folder, or removes every one. Nothing on
    // success, or the whole "WARNING: " notice, which names the folder.
    virtual std::optional<std::string> SetStartWithWindows(bool /*on*/) {
        return std::string("WARNING: Unable to change the Startup folder here.");
    }
};

}  // namespace supervision
