#pragma once
// The process services on Windows. Text in and out is UTF-8 (WTF-8 for names that hold lone
// surrogates); it becomes wide text only at the Win32 calls.

#include <cstdint>
#include <optional>
#include <string_view>

#include "process/process_services.h"

namespace process {

// Lists the running processes through a Toolhelp snapshot. With `name`, only that image name.
Listing GetRunningProcessNames(std::optional<std::string_view> name = std::nullopt);

// Starts folder\name in `folder` with no arguments and no inherited handles, without waiting.
StartResult StartProgram(std::string_view folder, std::string_view name);

// Sends WM_NULL to the top-level windows of process `pid`, hidden ones too, one window per
// thread, waiting up to 5 s for each; returns at the first answer.
WindowsAnswer CheckWindows(std::uint32_t pid);

// Ends every process of image name `exe` by force through the system's taskkill and waits for
// it. Reports nothing; a name that cannot be quoted safely is ignored.
void SilentKillProcess(std::string_view exe);

}  // namespace process
