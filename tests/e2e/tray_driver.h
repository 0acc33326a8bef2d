#pragma once
// Drives the tray of a running tarrowind.exe from outside, the way a user's desktop script
// does: finds its "TarrowindTray" window, posts the icon's callback message to open the real
// popup menu and reads its labels, posts menu commands, and looks at the icon through the
// notification-area service. Also lays out the four stand-in tools and reads their journal.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "harness.h"

namespace e2e_tray {

// The icon's callback message and its identifier, as the README documents them.
inline constexpr UINT kCallbackMessage = WM_APP + 1;
inline constexpr UINT kIconId = 1;

// The "TarrowindTray" window of process `pid`, once it exists.
std::optional<HWND> WaitForTrayWindow(DWORD pid,
                                      std::chrono::milliseconds timeout = e2e::kPatience);

// The program started from `exe`, with its tray window once it shows (checked, and null when
// it does not).
struct Running {
    e2e::Child child;
    HWND tray = nullptr;
};
Running StartWithTray(const std::wstring& exe);

// Opens the menu as a right click on the icon does, at screen point (x, y).
void OpenMenuThroughIcon(HWND tray, int x = 200, int y = 200);
// The open popup menu of process `pid` (a window of class "#32768"), once it shows.
std::optional<HWND> WaitForPopupMenu(DWORD pid, std::chrono::milliseconds timeout = e2e::kPatience);
// One item of the open popup menu as the program shows it.
struct MenuItem {
    std::string label;  // UTF-8
    bool checked = false;
};
// The items of the popup menu in order; nothing when its menu cannot be read.
std::optional<std::vector<MenuItem>> MenuItems(HWND popup);
// The labels of the popup menu in order (UTF-8); nothing when its menu cannot be read.
std::optional<std::vector<std::string>> MenuLabels(HWND popup);
// Closes the popup menu as Esc does.
void CloseMenu(HWND popup);

// Picks menu entry `id` the scripted way.
void PostCommand(HWND tray, int id);

// Whether the notification area holds the icon of `tray` (a no-op modify succeeds only then).
bool IconPresent(HWND tray);
// Takes the icon away, as a restarting taskbar loses it.
void RemoveIconBehindItsBack(HWND tray);

// The four stand-in tools in one folder of a home, sharing one journal.
struct Tools {
    std::wstring folder;
    std::wstring journal;
};

// Copies the stand-in into `folder` as Launcher.exe, Toolbox.exe, TexMod.exe and uMod.exe.
Tools LayOutTools(const std::wstring& folder);

// One start of a stand-in, from its journal line. A stand-in only ends when it is ended, so the
// creation time taken when its line is first read pins the process down; a test keeps the
// starts it read before it ended anything, and asks about those.
struct JournalStart {
    std::string image_name;
    e2e::ProcessIdentity process;
};
std::vector<JournalStart> ReadJournal(const Tools& tools);
// Waits until the journal holds at least `count` starts; returns them.
std::vector<JournalStart> WaitForStarts(const Tools& tools, std::size_t count,
                                        std::chrono::milliseconds timeout = e2e::kPatience);

// The image names of `starts` in the order their processes were created (the journal's own
// order can differ: a stand-in may write its line after the next one was started). A process
// that has ended already sorts last.
std::vector<std::string> CreationOrder(const std::vector<JournalStart>& starts);

// Whether the process of `start` still runs (not a later one that got its id).
bool ProcessRunning(const JournalStart& start);
// Waits until none of `starts` runs; false when one still runs after `timeout`.
bool WaitUntilEnded(const std::vector<JournalStart>& starts,
                    std::chrono::milliseconds timeout = e2e::kPatience);
// Ends every process that runs from the tools' folder, whether or not its journal line has been
// written yet: a start the program made just before it was ended would otherwise live on.
void EndStandIns(const Tools& tools);

}  // namespace e2e_tray
