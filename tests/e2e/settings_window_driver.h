#pragma once
// Finds the settings window of a running tarrowind.exe from outside, as a script does: a
// dialog of class "#32770" titled "Tarrowind settings", told apart from the program's notices
// (the same class) by that title.

#include <windows.h>

#include <chrono>
#include <optional>

#include "harness.h"

namespace e2e_settings {

// The visible settings window of process `pid`, or null.
HWND SettingsWindowOf(DWORD pid);

// Waits until `child` shows its settings window; nothing when it did not within `patience` or
// the process ended first.
std::optional<HWND> WaitForSettingsWindow(const e2e::Child& child,
                                          std::chrono::milliseconds patience = e2e::kPatience);

// Presses Cancel as a script does (IDCANCEL to the window) and waits for the program to end:
// its exit code, or nothing when it still runs after `patience`.
std::optional<DWORD> CancelAndWaitForExit(HWND window, const e2e::Child& child,
                                          std::chrono::milliseconds patience = e2e::kPatience);

}  // namespace e2e_settings
