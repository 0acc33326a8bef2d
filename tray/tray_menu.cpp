#include "tray/tray_menu.h"

#include "tray/tray_actions.h"

namespace tray {

const std::array<MenuEntry, 8>& MenuEntries() {
    static const std::array<MenuEntry, 8> entries{{
        {1, "Restart all", &GUI_RestartAll},
        {2, kDashRow, &GUI_DoNothing},
        {3, "Restart GW Launcher", &GUI_RestartGWLauncher},
        {4, "Restart GW Toolbox", &GUI_RestartGWToolbox},
        {5, "Restart OpenTexmod", &GUI_RestartOpenTexmod},
        {6, "Restart uMod", &GUI_RestartUMod},
        {7, kDashRow, &GUI_DoNothing},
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
                        supervision::SupervisorState& state) {
    const std::optional<MenuEntry> entry = EntryOf(id);
    if (!entry) {
        return AfterCommand::KeepRunning;
    }
    // The actions keep their own failures; this guard is for anything that slips past them.
    try {
        entry->action(tray, platform, state);
    } catch (...) {
    }
    return id == kQuitId ? AfterCommand::EndTray : AfterCommand::KeepRunning;
}

}  // namespace tray
