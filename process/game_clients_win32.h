#pragma once
// The game's clients on Windows: finding them, telling whether one is ready or has Toolbox in
// it, and running the launcher that puts Toolbox into one. Text in and out is UTF-8 (WTF-8 for
// names that hold lone surrogates); it becomes wide text only at the Win32 calls.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "process/game_client_answers.h"

namespace process {

// Every process whose image name is kClientImageName (any case), each with its creation time
// (0 when it cannot be read). Nothing when the process list cannot be read.
std::optional<std::vector<ProcessIdentity>> ListClients();

// Whether `client` shows a visible top-level window now. With a creation time, only while its
// id still names that very process.
bool HasVisibleWindow(const ProcessIdentity& client);

// Of the processes `pids`, those that show a visible top-level window now: one pass over the
// desktop's windows for all of them. The ids are taken as they are; the caller holds handles
// to the processes so that they cannot name others.
std::vector<std::uint32_t> WithVisibleWindow(const std::vector<std::uint32_t>& pids);

// Whether `client` has loaded a module of file name `module` (any folder, any case), 32-bit
// and 64-bit processes alike.
ModuleAnswer HasModule(const ProcessIdentity& client, std::string_view module);

// Starts folder\name in `folder` with `arguments` (the command line is the quoted full path, a
// blank and the arguments as written; no blank without arguments) and waits for its end,
// `max_wait` at most, looking at `give_up` every 200 ms. A program still running when the wait
// is over or given up is left alone.
LaunchResult Launch(std::string_view folder, std::string_view name, std::string_view arguments,
                    std::chrono::milliseconds max_wait, const std::function<bool()>& give_up);

// Whether `process` still runs: its id opens, names the process of that creation time (when
// the identity has one), and that process has not ended.
bool StillRunning(const ProcessIdentity& process);

}  // namespace process
