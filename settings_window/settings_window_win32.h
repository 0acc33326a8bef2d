#pragma once
// The settings window on Windows: a modeless dialog titled "Tarrowind settings" (window class
// "#32770"), one per process, that shows config.ini's settings and writes the changed ones on
// Save. Its control ids are in control_ids.h.
//
// Two ways to show it:
// - from the tray, beside everything else: OpenSettingsWindow on the tray's thread, whose
//   message loop hands every message to IsSettingsDialogMessage first;
// - on its own, when the program has nothing else to show (GW Launcher could not be started):
//   RunSettingsWindow, which runs the window's messages itself and returns once it has closed.
//
// All of these but AbandonSettingsWindow and BringSettingsWindowToFront are for the thread that
// shows the window.

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

namespace settings_window {

struct WindowOptions {
    std::string config_path;  // UTF-8 (WTF-8), <here>\config.ini
    // Shows a notice and returns once it has been dismissed: how a config.ini that does not
    // load is told (with the notice that Reload config.ini shows for it).
    std::function<void(const std::string&)> show_notice;
    // Called after a Save wrote config.ini, just before the window closes, so that whoever sees
    // the window gone finds the new settings in force. Not called when the player saved with
    // nothing changed.
    std::function<void()> on_saved;
    // For RunSettingsWindow: true once the program is ending (the player quit from the tray).
    // A quit can come just before the window opens, when the tray finds no window to close:
    // the window then does not open, or closes unsaved within a quarter of a second.
    std::function<bool()> program_ending;
};

// Opens the window, or brings the open one to the front. A config.ini that cannot be read or
// does not load opens nothing: its notice is shown through options.show_notice first. True
// when a window is open afterwards.
bool OpenSettingsWindow(const WindowOptions& options);

// For the message loop of the thread that opened the window: true when `message` was the
// window's (Tab, Enter, Esc and Alt shortcuts included) and must not be dispatched again.
bool IsSettingsDialogMessage(MSG* message);

// For the program's end (Quit, the session's end): the open window stops taking input and is
// forgotten without saving; nothing when none is open. It is not hidden first: the end of its
// thread or of the process takes it off the screen, and hiding it could make the end wait on
// the desktop. Any thread may call it: on the window's own thread it is done when this returns;
// from another it posts and returns at once.
void AbandonSettingsWindow();

// The open window, or nullptr. For tests and for the thread that shows it.
HWND SettingsWindowHandle();

enum class RunOutcome {
    Saved,     // config.ini was written (or Save found nothing to change)
    // Cancel, Esc, the close box, AbandonSettingsWindow, or config.ini did not load. The
    // program ends after it: a window the player closed is let go as AbandonSettingsWindow
    // lets it go, and leaves the screen with the caller's thread.
    Closed,
};

// Shows the window on the calling thread and runs its messages until it closes. Meant for a
// thread without a window of its own: WM_QUIT on this thread closes the window without saving
// and is posted again for the caller's loop. options.on_saved is called as for
// OpenSettingsWindow, before this returns Saved.
RunOutcome RunSettingsWindow(const WindowOptions& options);

// For another copy of the program started from the same folder: brings the settings window
// that a copy from `here` (the folder of tarrowind.exe, UTF-8) shows to the front. The window
// is found by its class "#32770", its title "Tarrowind settings" and the folder of the exe of
// the process that owns it. False when no such window is open.
bool BringSettingsWindowToFront(std::string_view here);

}  // namespace settings_window
