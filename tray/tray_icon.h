#pragma once
// The notification-area icon and its menu. The icon runs its own thread with its own message
// loop; the menu's actions and the quit entry run on that thread.

#include <memory>
#include <string>

#include "supervision/platform.h"
#include "supervision/player_actions.h"

namespace tray {

class TrayIcon {
  public:
    virtual ~TrayIcon() = default;

    // Starts the tray's thread and returns once the icon is in the notification area, or its
    // first add has failed and is being retried (no taskbar yet at logon). False when the
    // thread or its window could not be made at all.
    virtual bool Start() = 0;

    // Removes the icon and ends the tray's thread; a notice that an action has open is closed.
    // Does nothing when the tray has already ended (after "Quit") or was never started. Not to
    // be called from the tray's own thread.
    virtual void Stop() = 0;

    // Opens the settings window beside the tray, or brings the open one to the front. Called on
    // the tray's own thread, by the menu's action. A tray without a window does nothing.
    virtual void ShowSettingsWindow() {}
};

struct TrayIconOptions {
    std::string icon_path;  // the .ico file; the icon built into the exe stands in for it
};

// Windows only. The actions get `platform` and `actions`, which must outlive the tray. The hover
// text and the hidden window's text follow the status that `actions` reads.
std::unique_ptr<TrayIcon> CreateTrayIcon(TrayIconOptions options, supervision::Platform& platform,
                                         supervision::PlayerActions& actions);

}  // namespace tray
