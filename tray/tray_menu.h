#pragma once
// The tray's menu: its entries in order, the command identifier of each, and the action it
// calls. The identifiers are part of the program's outside face: posting WM_COMMAND with one
// of them to the "TarrowindTray" window does what picking the entry does.

#include <array>
#include <optional>
#include <string_view>

#include "supervision/platform.h"
#include "supervision/player_actions.h"
#include "tray/tray_icon.h"

namespace tray {

using Action = void (*)(TrayIcon*, supervision::Platform&, supervision::PlayerActions&);
// Whether a checkable entry shows its check mark, asked each time the menu opens.
using Checked = bool (*)(supervision::Platform&, supervision::PlayerActions&);

struct MenuEntry {
    int id;
    std::string_view label;  // UTF-8
    Action action;
    Checked checked = nullptr;  // nothing: not a checkable entry
};

// Thirteen em dashes (U+2014): an ordinary entry that does nothing, not a separator.
inline constexpr std::string_view kDashRow =
    "\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014";

inline constexpr int kQuitId = 8;
inline constexpr std::string_view kQuitLabel = "Quit";
inline constexpr int kPauseId = 9;
inline constexpr int kStartWithWindowsId = 10;
inline constexpr int kOpenConfigId = 11;
inline constexpr int kReloadConfigId = 12;
inline constexpr int kRecentEventsId = 13;
inline constexpr int kSettingsId = 14;

// The seven restart entries and rows, the six later entries (9 to 14), then "Quit", in the
// order the menu shows them.
const std::array<MenuEntry, 14>& MenuEntries();

// The entry of a command identifier, or nothing for an unknown one.
std::optional<MenuEntry> EntryOf(int id);

// What the tray does after running a command.
enum class AfterCommand { KeepRunning, EndTray };

// Runs the action of command `id` on the calling thread; unknown identifiers do nothing. After
// "Quit" the tray is to end. No failure leaves this function.
AfterCommand RunCommand(int id, TrayIcon* tray, supervision::Platform& platform,
                        supervision::PlayerActions& actions);

}  // namespace tray
