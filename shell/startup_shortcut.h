#pragma once
// "Start with Windows": a shortcut to this copy of tarrowind.exe in the user's Startup folder,
// the folder Windows runs at sign-in. A shortcut rather than a registry value, so that the
// player can see it, and remove it, with Explorer as the guide describes. Copies of the program
// in different folders each get a shortcut of their own: "Tarrowind.lnk", then
// "Tarrowind (2).lnk" and so on. A shortcut belongs to a copy when its target is that copy's
// exe, whatever the shortcut is called, so one the player made by hand counts too.
//
// Paths are UTF-8/WTF-8. Windows only (startup_shortcut_win32.cpp); the notice texts are
// portable.
//
// COM: each call initialises COM on the calling thread itself (apartment-threaded) and
// uninitialises it before returning, so any thread may call, with or without COM. A thread
// already in the multithreaded apartment keeps it: the shortcut objects work there as well.

#include <optional>
#include <string>
#include <string_view>

namespace shell {

enum class ShortcutChange { kAdd, kRemove };

// Why the Startup folder could not be changed.
struct ShortcutFailure {
    ShortcutChange change = ShortcutChange::kAdd;
    // The Startup folder, or empty when even that could not be found.
    std::string folder;
    // The system's text for the error, without a closing full stop.
    std::string message;
};

// The notice for a failure, one sentence naming the folder, then the system's text:
//   "WARNING: Unable to add a shortcut to the Startup folder '<folder>'.\n<message>."
//   "WARNING: Unable to remove the shortcut from the Startup folder '<folder>'.\n<message>."
// and, when the folder itself is unknown:
//   "WARNING: Unable to find the Startup folder.\n<message>."
std::string ShortcutFailureNotice(const ShortcutFailure& failure);

// The user's Startup folder; nothing when the system cannot name it.
std::optional<std::string> StartupFolder();

// Whether the Startup folder holds a shortcut (.lnk) whose target is `exe_path`. Paths are
// compared in full, ignoring case. False when the folder cannot be read.
bool HasStartupShortcut(std::string_view exe_path);

// Puts a shortcut to `exe_path`, starting in `working_folder`, into the Startup folder, under
// the first free name of "Tarrowind.lnk", "Tarrowind (2).lnk", ... A name held by any file,
// a shortcut of another copy or not, is passed over. When a shortcut to `exe_path` is there
// already, nothing is added: the program must not be started twice at sign-in.
std::optional<ShortcutFailure> AddStartupShortcut(std::string_view exe_path,
                                                  std::string_view working_folder);

// Deletes every shortcut in the Startup folder whose target is `exe_path`, and nothing else.
// Tries them all even when one fails; the first failure is reported.
std::optional<ShortcutFailure> RemoveStartupShortcuts(std::string_view exe_path);

// The same three in a given folder instead of the Startup folder.
bool HasShortcutIn(std::string_view folder, std::string_view exe_path);
std::optional<ShortcutFailure> AddShortcutIn(std::string_view folder, std::string_view exe_path,
                                             std::string_view working_folder);
std::optional<ShortcutFailure> RemoveShortcutsIn(std::string_view folder,
                                                 std::string_view exe_path);

}  // namespace shell
