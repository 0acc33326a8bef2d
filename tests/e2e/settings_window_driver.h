#pragma once
// Finds the settings window of a running tarrowind.exe from outside, as a script does: a
// dialog of class "#32770" titled "Tarrowind settings", told apart from the program's notices
// (the same class) by that title.

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"

namespace e2e_settings {

// The visible settings window of process `pid`, or null.
HWND SettingsWindowOf(DWORD pid);

// Waits until `child` shows its settings window; nothing when it did not within `patience` or
// the process ended first.
std::optional<HWND> WaitForSettingsWindow(const e2e::Child& child,
                                          std::chrono::milliseconds patience = e2e::kPatience);

// Waits until `child` shows its settings window after notices, as it does when GW Launcher could
// not be started: each notice before it is read, answered with OK and added to `notices`. Nothing
// when no window came within `patience` of the last notice, the process ended first, or more
// than `most_notices` came.
std::optional<HWND> WaitForSettingsWindowAfterNotices(const e2e::Child& child,
                                                      std::vector<std::string>& notices,
                                                      std::size_t most_notices = 4,
                                                      std::chrono::milliseconds patience =
                                                          e2e::kPatience);

// Presses Cancel as a script does (IDCANCEL to the window) and waits for the program to end:
// its exit code, or nothing when it still runs after `patience`.
std::optional<DWORD> CancelAndWaitForExit(HWND window, const e2e::Child& child,
                                          std::chrono::milliseconds patience = e2e::kPatience);

}  // namespace e2e_settings
