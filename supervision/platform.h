#pragma once
// Everything the supervision logic asks of the operating system, behind one small interface
// that the supervisor is handed. Windows gets a Win32 implementation; the unit tests a fake with
// a scripted process table and time that passes without sleeping.
//
// Paths and names are UTF-8 (WTF-8 where a name holds a lone surrogate). Relative paths are
// taken against the program's current folder.

#include <chrono>
#include <optional>
#include <string_view>

#include "process/process_services.h"
#include "supervision/supervisor_state.h"

namespace supervision {

class Platform {
  public:
    virtual ~Platform() = default;

    // Shows one notice and returns once the user has dismissed it.
    virtual void ShowNotice(std::string_view text) = 0;

    // A full listing, or with `name` a narrow one holding at most that image name.
    virtual process::Listing GetRunningProcessNames(std::optional<std::string_view> name) = 0;

    // Starts folder\name in `folder`, without arguments and without waiting for it.
    virtual process::StartResult StartProgram(std::string_view folder, std::string_view name) = 0;

    // Ends every process of that image name by force and returns once that is done.
    virtual void SilentKillProcess(std::string_view exe) = 0;

    virtual bool IsDirectory(std::string_view path) = 0;
    virtual bool Exists(std::string_view path) = 0;

    // Whole seconds of plain sleep.
    virtual void Sleep(int seconds) = 0;

    // Waits `length` (nothing: without end), ending early once `state` holds a request that
    // `wake_on` names. The real wait needs nothing of the system beyond the standard library,
    // so it is the default; the tests' fake lets virtual time pass instead.
    virtual void Wait(SupervisorState& state, std::optional<std::chrono::seconds> length,
                      WakeOn wake_on) {
        state.WaitForRequest(length, wake_on);
    }
};

}  // namespace supervision
