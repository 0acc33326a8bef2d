// Program entry and start-up sequence. The program takes no command-line options; everything it
// needs sits beside the exe. Its one window is the settings window; the rest is the tray icon.

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "configini.h"
#include "info.h"
#include "notice.h"
#include "settings_window/settings_window_win32.h"
#include "single_instance_win32.h"
#include "startup.h"
#include "supervision/first_start.h"
#include "supervision/hang_watch.h"
#include "supervision/platform_win32.h"
#include "supervision/player_actions.h"
#include "supervision/client_news.h"
#include "supervision/shared_records.h"
#include "supervision/supervisor.h"
#include "tray/tray_icon.h"

namespace {

constexpr std::string_view kNoTrayNotice =
    "ERROR: Unable to create the tray icon and its menu.\n"
    "Without them Tarrowind could not be quit or told anything, so it ends; the tools keep "
    "running.\nExiting...";

}  // namespace

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*command_line*/,
                    int /*show*/) {
    // 0. Every DLL loaded from now on comes from the system folder, never from beside the exe:
    //    a shell extension the tray pulls in, a DLL the menu needs, dbghelp for a failure
    //    report. The exe imports only DLLs that Windows always takes from there.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);

    // 1. Identity first: it also installs the error-log hook, so that every later failure that
    //    nothing catches is recorded beside the exe.
    const shell::Info info = shell::CreateInfo();

    // 2. Load the settings; a failure is told once, and the program ends when it is dismissed.
    if (const std::optional<std::string> notice = shell::LoadConfig(info.here)) {
        shell::ShowNotice(*notice);
        return 0;
    }

    // 3. One supervising copy per home folder. A second start from the same folder ends here,
    //    silently; copies in other folders (other configurations) run side by side. Claimed
    //    only now: a copy that only shows why its settings did not load must not keep the user
    //    from starting the corrected one. A copy that holds the folder while it shows the
    //    settings window (see 4.) has that window brought to the front.
    std::optional<shell::SingleInstance> single_instance = shell::SingleInstance::Claim(info.here);
    if (!single_instance) {
        settings_window::BringSettingsWindowToFront(info.here);
        return 0;
    }

    // What the loop and the tray share, and the system as the loop sees it. Never destroyed:
    // the tray thread may still hold them while this thread returns and the process ends.
    auto& records = *new supervision::SharedRecords;
    auto& platform = *new supervision::Win32Platform(info.this_path, info.here);
    // What the tray asks of supervision.
    auto& actions = *new supervision::PlayerActions(records, platform);
    // The settings in force, taken out of the store while this is the only thread.
    records.settings.SetConfigPath(shell::ConfigPath(info.here));
    records.settings.Current();

    // ---- Tray start: build the tray and start it on a thread of its own. The icon comes from
    // img\trayicon.ico in the home folder, or from the exe when that file is missing; the hover
    // text is the status.
    //    The loop does not wait for the icon: a thread's first window is what makes Windows
    //    (and Wine far more) load the display driver and connect to the desktop, hundreds of
    //    milliseconds under Wine. The tools start meanwhile; the icon follows as soon as it can.
    //    Without a tray the user could neither quit nor restart anything: the loop is told to
    //    end, the program says why and ends, and the tools are left as they are.
    const std::unique_ptr<tray::TrayIcon> tray_icon =
        tray::CreateTrayIcon({info.here + "/img/trayicon.ico"}, platform, actions);
    auto start_tray = [&tray_icon, &records] {
        if (!tray_icon->Start()) {
            records.state.RequestExit();
            shell::ShowNotice(kNoTrayNotice);
        }
    };
    std::thread tray_start;
    try {
        tray_start = std::thread(start_tray);
    } catch (const std::system_error&) {
        start_tray();
    }

    // The hang checks, on a thread of their own; asleep unless config.ini sets a hang time. A
    // program that cannot start the thread still supervises, without them.
    supervision::HangWatch hang_watch(supervision::HangRecords::Of(records), platform);
    hang_watch.Start();

    // The game's clients, seen as they start, show their window and end. Without the watch
    // the passes still find them, only later.
    auto& client_news = *new supervision::ClientNews(records.clients, records.news, platform);
    if (platform.WatchClients(client_news)) {
        records.clients.SetWatched();
    }

    // 4. The supervision loop, on this thread, until the user quits from the tray or
    //    supervision cannot go on (GW Launcher cannot be started, a listing failed while
    //    waiting for a tool). In the second case the loop shows one last notice first; the mark
    //    is given up before it, so that a corrected copy started while it is open runs. When
    //    it was GW Launcher, and no such copy has claimed the folder by the time that notice is
    //    dismissed, the settings window opens on this thread: a Save runs the loop again with
    //    the new settings, anything else ends the program.
    const supervision::FirstStartSteps first_start{
        .claim_folder =
            [&single_instance, &info] {
                std::optional<shell::SingleInstance> claimed =
                    shell::SingleInstance::Claim(info.here);
                if (!claimed) {
                    return false;
                }
                single_instance.reset();
                single_instance.emplace(std::move(*claimed));
                return true;
            },
        .settings_window =
            [&actions] {
                settings_window::WindowOptions options;
                options.config_path = actions.ConfigPath();
                options.show_notice = [](const std::string& notice) { shell::ShowNotice(notice); };
                options.program_ending = [&actions] { return actions.ProgramEnding(); };
                return settings_window::RunSettingsWindow(options) ==
                       settings_window::RunOutcome::Saved;
            },
        .load_config =
            [&info] {
                // Only one config lives in the store: the one that failed goes first.
                configini::clear();
                return shell::LoadConfig(info.here);
            },
        .read_settings = [] { return supervision::ReadSettings(shell::kConfigName); },
    };
    supervision::Supervise(
        records, platform, [&single_instance] { single_instance->Release(); }, first_start);
    hang_watch.Stop();

    // ---- Tray stop: remove the icon and end the tray thread here, before the program ends.
    //    Only once the start is over: before that, the tray has no window to be told to stop.
    if (tray_start.joinable()) {
        tray_start.join();
    }
    tray_icon->Stop();

    // Nothing else is done on the way out: no closing notice, no log line, no clean-up of the
    // tools.
    return 0;
}
