#pragma once
// The process services on Windows. Text in and out is UTF-8 (WTF-8 for names that hold lone
// surrogates); it becomes wide text only at the Win32 calls.

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>
#include <optional>
#include <string_view>

#include "process/process_services.h"

namespace process {

// Lists the running processes through a Toolhelp snapshot. With `name`, only that image name.
Listing GetRunningProcessNames(std::optional<std::string_view> name = std::nullopt);

// Starts folder\name in `folder` with `arguments` (CommandLineOf: the quoted path, a blank and
// the arguments as written; empty: none) and no inherited handles, without waiting.
StartResult StartProgram(std::string_view folder, std::string_view name,
                         std::string_view arguments);

// The window of each process that answered the last check, where a check may start next time:
// listing every window of the desktop costs far more than asking one.
using AnsweredWindows = std::map<std::uint32_t, void*>;

// For each process of `pids`: sends WM_NULL to its top-level windows, hidden ones too, one
// window per thread, waiting up to 5 s for each, until one answers. The window in `answered`
// is asked first; only when it does not answer are the windows listed (once for all the
// processes that need it). `answered` is brought up to date. Once `give_up` is set, a wait
// ends within a fraction of a second and nothing more is asked; the answers then mean nothing.
std::vector<WindowsAnswer> CheckWindows(const std::vector<std::uint32_t>& pids,
                                        AnsweredWindows& answered,
                                        const std::atomic<bool>& give_up);

// Ends every process of image name `exe` by force through the system's taskkill and waits for
// it. Reports nothing; a name that cannot be quoted safely is ignored.
void SilentKillProcess(std::string_view exe);

}  // namespace process
