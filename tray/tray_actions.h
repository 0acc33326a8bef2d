#pragma once
// What the tray's menu entries do: each asks supervision once (supervision::PlayerActions) and
// tells the outcome. Each action is handed the tray that called it, or nothing: with a tray it
// reports its outcome in an "INFO: " or "WARNING: " notice, without one it shows only "ERROR: "
// notices (the start procedure still shows its own). An action returns once its notices have
// been dismissed, and no failure leaves it: one that arises inside is shown as an "ERROR: "
// notice.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "supervision/platform.h"
#include "supervision/player_actions.h"
#include "tray/tray_icon.h"

namespace tray {

// Ends every known tool that runs and asks the loop for a pass, which starts them again in
// order.
void GUI_RestartAll(TrayIcon* tray, supervision::Platform& platform,
                    supervision::PlayerActions& actions);

// Ends one tool and starts it again at once, from a fresh listing. When the tool is still listed
// a few seconds after it was told to end, nothing is started and, with a tray, a "WARNING: "
// notice says that it was not restarted.
void GUI_RestartGWLauncher(TrayIcon* tray, supervision::Platform& platform,
                           supervision::PlayerActions& actions);
void GUI_RestartGWToolbox(TrayIcon* tray, supervision::Platform& platform,
                          supervision::PlayerActions& actions);
void GUI_RestartOpenTexmod(TrayIcon* tray, supervision::Platform& platform,
                           supervision::PlayerActions& actions);
void GUI_RestartUMod(TrayIcon* tray, supervision::Platform& platform,
                     supervision::PlayerActions& actions);

// The em-dash rows of the menu.
void GUI_DoNothing(TrayIcon* tray, supervision::Platform& platform,
                   supervision::PlayerActions& actions);

// Pauses keep-alive (passes start nothing until it resumes), or resumes it with a pass at
// once. No notice: the check mark and the status say it.
void GUI_TogglePause(TrayIcon* tray, supervision::Platform& platform,
                     supervision::PlayerActions& actions);

// Makes a shortcut to the program in the user's Startup folder, or removes every one. No
// notice on success; a failure is told in a "WARNING: " notice that names the folder.
void GUI_ToggleStartWithWindows(TrayIcon* tray, supervision::Platform& platform,
                                supervision::PlayerActions& actions);

// Opens config.ini in the player's editor, without waiting for it.
void GUI_OpenConfig(TrayIcon* tray, supervision::Platform& platform,
                    supervision::PlayerActions& actions);

// Reads config.ini again by the start-up rules. Loaded: the new settings are in force at once
// and the loop runs a pass (one that only looks while keep-alive is paused); not loaded: the
// settings in use are kept. Either way a notice says which.
void GUI_ReloadConfig(TrayIcon* tray, supervision::Platform& platform,
                      supervision::PlayerActions& actions);

// Puts config.ini in force after the settings window has written it, as Reload config.ini
// does; the closing window is the answer, so only a failure is told, in Reload's notice.
void ApplySavedSettings(supervision::Platform& platform, supervision::PlayerActions& actions);

// Opens the settings window (the tray's own), or brings the open one to the front.
void GUI_ShowSettings(TrayIcon* tray, supervision::Platform& platform,
                      supervision::PlayerActions& actions);

// How many of the recent events the tray shows: as many as a notice holds on a small screen.
inline constexpr std::size_t kRecentEventsShown = 20;

// "INFO: Recent events, newest last:" and the events, one per line, oldest first.
std::string RecentEventsNotice(const std::vector<std::string>& events);

// Shows the newest kRecentEventsShown events in a notice, whatever keep-alive does.
void GUI_ShowRecentEvents(TrayIcon* tray, supervision::Platform& platform,
                          supervision::PlayerActions& actions);

// The quit entry: ends the tools first when close_all_executables_on_exit is on, then tells
// the loop to end. The loop is told even when ending the tools failed, so that a quit always
// ends the program.
void GUI_OnExit(TrayIcon* tray, supervision::Platform& platform,
                supervision::PlayerActions& actions);

// Windows is closing the session: the loop is told to end, and the tools are left alone,
// since Windows ends them itself and a tool started now would only hold up the shutdown.
void OnSessionEnd(supervision::PlayerActions& actions);

}  // namespace tray
