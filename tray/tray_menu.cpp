/*
 * Keeps the menu as one constant table, which EntryOf searches by identifier and RunCommand uses
 * to call the matching action and tell its caller whether the tray goes on.
 */
#include "tray/tray_menu.h"

#include "tray/tray_actions.h"

namespace tray {

namespace {

// Both check functions take a parameter they ignore, so that their addresses fit the Checked
// pointer type.
bool IsPaused(supervision::Platform& /*platform*/, supervision::PlayerActions& actions) {
    return actions.Paused();
}

bool StartsWithWindows(supervision::Platform& platform, supervision::PlayerActions& /*actions*/) {
    return platform.StartsWithWindows();
}

}  // namespace

const std::array<MenuEntry, 14>& MenuEntries() {
    // Rows stand in display order, not identifier order: 14 sits between 10 and 11, and 8 comes
    // last, so an identifier must be searched for and can't serve as an index.
    static const std::array<MenuEntry, 14> entries{{
        {1, "Restart all", &GUI_RestartAll},
        {2, kDashRow, &GUI_DoNothing},
        {3, "Restart GW Launcher", &GUI_RestartGWLauncher},
        {4, "Restart GW Toolbox", &GUI_RestartGWToolbox},
        {5, "Restart OpenTexmod", &GUI_RestartOpenTexmod},
        {6, "Restart uMod", &GUI_RestartUMod},
        {7, kDashRow, &GUI_DoNothing},
        {kPauseId, "Pause keep-alive", &GUI_TogglePause, &IsPaused},
        {kStartWithWindowsId, "Start with Windows", &GUI_ToggleStartWithWindows,
         &StartsWithWindows},
        {kSettingsId, "Settings\u2026", &GUI_ShowSettings},
        {kOpenConfigId, "Open config.ini", &GUI_OpenConfig},
        {kReloadConfigId, "Reload config.ini", &GUI_ReloadConfig},
        {kRecentEventsId, "Recent events\u2026", &GUI_ShowRecentEvents},
        {kQuitId, kQuitLabel, &GUI_OnExit},
    }};
    return entries;
}

std::optional<MenuEntry> EntryOf(int id) {
    for (const MenuEntry& entry : MenuEntries()) {
        if (entry.id == id) {
            return entry;
        }
    }
    return std::nullopt;
}

AfterCommand RunCommand(int id, TrayIcon* tray, supervision::Platform& platform,
                        supervision::PlayerActions& actions) {
    const std::optional<MenuEntry> entry = EntryOf(id);
    if (!entry) {
        return AfterCommand::KeepRunning;
    }
    // The actions keep their own failures; this guard is for anything that slips past them.
    try {
        entry->action(tray, platform, actions);
    } catch (...) {
    }
    // Reached even when the action threw, so identifier 8 ends the tray whether or not its action
    // succeeded.
    return id == kQuitId ? AfterCommand::EndTray : AfterCommand::KeepRunning;
}

}  // namespace tray
