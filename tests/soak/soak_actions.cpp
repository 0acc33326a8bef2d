#include "soak_actions.h"

#include <windows.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "settings_window_driver.h"
#include "soak_run.h"

namespace soak {
namespace {

using namespace std::chrono_literals;

constexpr int kRestartAllId = 1;
constexpr int kPauseId = 9;
constexpr int kStartupId = 10;
constexpr int kReloadId = 12;
constexpr int kRecentEventsId = 13;
constexpr int kSettingsId = 14;
// The settings window's interval field and its buttons (Save is IDOK, Cancel IDCANCEL).
constexpr int kIntervalFieldId = 1031;
constexpr int kSaveId = IDOK;
constexpr int kCancelId = IDCANCEL;

constexpr std::array<std::uint32_t, 5> kCrashCodes{0xC0000005u, 0xC00000FDu, 0xC0000409u,
                                                   0xC0000135u, 3u};

std::size_t ToolOf(std::uint64_t draw) {
    return static_cast<std::size_t>(draw % kToolCount);
}

// A tool other than GW Launcher, which cannot be switched off.
std::size_t SwitchableToolOf(std::uint64_t draw) {
    return 1 + static_cast<std::size_t>(draw % (kToolCount - 1));
}

std::string Hex(std::uint32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", code);
    return text;
}

bool Exactly(const std::string& text, const std::string& expected) {
    return text == expected;
}

// A tray entry that ends and starts tools: the ends it causes are the program's own.
void RunMenuEntry(Soak& soak, int id, const std::string& notice) {
    soak.SetMenuUnderWay(true);
    soak.Post(id);
    soak.AwaitNotice(notice, [&](const std::string& text) { return Exactly(text, notice); });
    soak.Tick();
    soak.SetMenuUnderWay(false);
}

void EndWith(Soak& soak, std::size_t tool, std::uint32_t code) {
    const auto copy = soak.NewestCopy(tool, true);
    if (!copy) {
        soak.record().Note("no copy runs");
        return;
    }
    soak.EndWithCode(tool, *copy, code);
}

void EndClosed(Soak& soak, const Draw& draw) {
    const std::size_t tool = ToolOf(draw.a);
    soak.record().Action("tool closed", kTools[tool].image);
    EndWith(soak, tool, 0);
}

void EndCrashed(Soak& soak, const Draw& draw) {
    const std::size_t tool = ToolOf(draw.a);
    const std::uint32_t code = kCrashCodes[draw.b % kCrashCodes.size()];
    soak.record().Action("tool crashed", std::string(kTools[tool].image) + " " + Hex(code));
    EndWith(soak, tool, code);
}

// Two to four tools end within moments of each other, as when the game crashes and takes the
// tools that run inside it along, and the crash report holds the ended processes for a while:
// each end must be told once, however the ends fall between the program's looks.
void EndTogether(Soak& soak, const Draw& draw) {
    const std::size_t count = 2 + static_cast<std::size_t>(draw.a % (kToolCount - 1));
    const std::uint32_t code = draw.c % 2 == 0 ? 0u : kCrashCodes[draw.c / 2 % kCrashCodes.size()];
    std::vector<std::pair<std::size_t, e2e::ProcessIdentity>> copies;
    std::string images;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t tool = ToolOf(draw.b + i);
        images += std::string(images.empty() ? "" : " ") + kTools[tool].image;
        if (const auto copy = soak.NewestCopy(tool, true)) {
            copies.emplace_back(tool, *copy);
        }
    }
    soak.record().Action("tools end together", images + " " + Hex(code));
    if (copies.size() < 2) {
        soak.record().Note("skipped: fewer than two copies run");
        return;
    }
    soak.EndTogether(copies, code, std::chrono::milliseconds(draw.b / kToolCount % 40), 1s);
}

// The tool's next copy ends right after its start; the one running now closes for it.
void EndAtOnce(Soak& soak, const Draw& draw) {
    const std::size_t tool = ToolOf(draw.a);
    soak.record().Action("tool ends at start", kTools[tool].image);
    soak.SetBehaviour(tool, L".exitcode", "0");
    EndWith(soak, tool, 0);
}

// The tool's next copy freezes a second after its start; the one running now closes for it.
void Freeze(Soak& soak, const Draw& draw) {
    const std::size_t tool = ToolOf(draw.a);
    soak.record().Action("tool freezes", kTools[tool].image);
    if (soak.settings().hang_after == 0) {
        soak.record().Note("skipped: no hang time set");
        return;
    }
    soak.SetBehaviour(tool, L".hang", "1");
    EndWith(soak, tool, 0);
}

void RestartAll(Soak& soak, const Draw&) {
    soak.record().Action("restart all", "");
    RunMenuEntry(soak, kRestartAllId, "INFO: Restarted all executables.");
}

void RestartOne(Soak& soak, const Draw& draw) {
    const std::size_t tool = ToolOf(draw.a);
    const ToolInfo& info = kTools[tool];
    soak.record().Action("restart one", info.menu_name);
    RunMenuEntry(soak, info.restart_id,
                 soak.settings().off[tool]
                     ? "WARNING: " + std::string(info.menu_name) + " seems to not be specified."
                     : "INFO: Restarted " + std::string(info.menu_name) + ".");
}

void Pause(Soak& soak, const Draw&) {
    const bool pause = !soak.paused();
    soak.record().Action(pause ? "pause" : "resume", "");
    soak.Post(kPauseId);
    soak.SetPaused(pause);
}

void StartWithWindows(Soak& soak, const Draw&) {
    const bool on = !soak.startup_on();
    soak.record().Action(on ? "start with Windows on" : "start with Windows off", "");
    soak.Post(kStartupId);
    soak.SetStartupOn(on);
}

// Writes `settings` and picks Reload: they apply once its notice shows.
void Reload(Soak& soak, const Settings& settings) {
    soak.layout().WriteConfig(settings);
    soak.HoldStatus(true);
    soak.Post(kReloadId);
    soak.AwaitNotice("INFO: Settings reloaded from 'config.ini'.", [&](const std::string& text) {
        const bool taken = Exactly(text, "INFO: Settings reloaded from 'config.ini'.");
        if (taken) {
            soak.Apply(settings);
        }
        return taken;
    });
    soak.HoldStatus(false);
}

void ReloadSame(Soak& soak, const Draw&) {
    soak.record().Action("reload unchanged", "");
    Reload(soak, soak.settings());
}

void ReloadBroken(Soak& soak, const Draw&) {
    soak.record().Action("reload broken file", "");
    soak.layout().WriteBrokenConfig();
    soak.Post(kReloadId);
    soak.AwaitNotice(
        "ERROR: Unable to load config file 'config.ini'. ...", [](const std::string& text) {
            return text.rfind("ERROR: Unable to load config file 'config.ini'.\n", 0) == 0 &&
                   text.size() > 30 &&
                   text.compare(text.size() - 30, 30, "\nThe settings in use are kept.") == 0;
        });
    soak.layout().WriteConfig(soak.settings());
}

void ReloadInterval(Soak& soak, const Draw& draw) {
    Settings settings = soak.settings();
    settings.interval = 1 + static_cast<int>(draw.a % 4);
    soak.record().Action("reload interval", std::to_string(settings.interval) + " s");
    Reload(soak, settings);
}

void ReloadHangTime(Soak& soak, const Draw& draw) {
    Settings settings = soak.settings();
    constexpr std::array<int, 3> kHangTimes{0, 15, 20};
    settings.hang_after = kHangTimes[draw.a % kHangTimes.size()];
    soak.record().Action("reload hang time", std::to_string(settings.hang_after) + " s");
    Reload(soak, settings);
}

void ReloadToolSwitch(Soak& soak, const Draw& draw) {
    Settings settings = soak.settings();
    const std::size_t tool = SwitchableToolOf(draw.a);
    settings.off[tool] = !settings.off[tool];
    soak.record().Action(settings.off[tool] ? "reload tool off" : "reload tool on",
                         kTools[tool].image);
    Reload(soak, settings);
}

void ReloadKeepAlive(Soak& soak, const Draw&) {
    Settings settings = soak.settings();
    settings.active = !settings.active;
    soak.record().Action(settings.active ? "reload keep-alive on" : "reload keep-alive off", "");
    Reload(soak, settings);
}

void RecentEvents(Soak& soak, const Draw&) {
    soak.record().Action("recent events", "");
    const int asked = SecondOfDay();
    soak.Post(kRecentEventsId);
    soak.AwaitNotice(
        "INFO: Recent events, newest last: ...",
        [](const std::string& text) {
            return text.rfind("INFO: Recent events, newest last:\n", 0) == 0;
        },
        [&](const std::string& text) { soak.CheckRecentEvents(text, asked); });
}

void SecondCopy(Soak& soak, const Draw&) {
    soak.record().Action("Tarrowind started again", "");
    soak.StartSecondCopy();
}

// A player starts the tool by hand: right after it ended, before the program looks, or beside
// the running one when it was already running by hand.
void StartByHand(Soak& soak, const Draw& draw) {
    const std::size_t tool = ToolOf(draw.a);
    soak.record().Action("tool started by hand", kTools[tool].image);
    if (soak.HasLiveHandCopy(tool)) {
        soak.record().Note("skipped: a copy started by hand runs");
        return;
    }
    if (const auto copy = soak.NewestCopy(tool)) {
        soak.EndWithCode(tool, *copy, 0);
    }
    soak.StartByHand(tool);
}

// The player opens the settings window, changes the interval and saves or cancels. A save puts
// the settings in force as a reload does, without a notice.
void SettingsWindow(Soak& soak, const Draw& draw) {
    Settings settings = soak.settings();
    settings.interval = 1 + static_cast<int>(draw.a % 4);
    const bool save = draw.b % 2 == 0;
    soak.record().Action(save ? "settings window saved" : "settings window cancelled",
                         "interval " + std::to_string(settings.interval) + " s");
    soak.HoldStatus(true);
    soak.Post(kSettingsId);
    HWND window = nullptr;
    const auto opened_by = Clock::now() + 30s;
    while ((window = e2e_settings::SettingsWindowOf(soak.program_pid())) == nullptr &&
           Clock::now() < opened_by) {
        soak.Tick();
    }
    if (window == nullptr) {
        soak.record().Break("the settings window opens and closes on Save or Cancel",
                            "no window \"Tarrowind settings\" within 30 s");
        soak.HoldStatus(false);
        return;
    }
    SetDlgItemTextW(window, kIntervalFieldId, std::to_wstring(settings.interval).c_str());
    const int button = save ? kSaveId : kCancelId;
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, button)));
    // Done when the window is destroyed, not when it is hidden: the program's window thread,
    // which also writes the status, is busy taking it down until then (under Wine without a
    // window manager for 2 s), so a status that changed meanwhile is written only after.
    const auto closed_by = Clock::now() + 15s;
    while (IsWindow(window) && Clock::now() < closed_by) {
        soak.Tick();
    }
    if (IsWindow(window)) {
        wchar_t message[512] = {};
        GetDlgItemTextW(window, 1050, message, 512);
        soak.record().Break("the settings window opens and closes on Save or Cancel",
                            "still open 15 s after " + std::string(save ? "Save" : "Cancel") +
                                "; its message line: " + e2e::Narrow(message));
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(kCancelId, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(window, kCancelId)));
    } else if (save) {
        soak.Apply(settings);
    }
    soak.HoldStatus(false);
}

}  // namespace

const std::vector<Action>& ActionTable() {
    static const std::vector<Action> table{
        {"tool closed", 10, EndClosed},
        {"tool crashed", 6, EndCrashed},
        {"tool ends at start", 3, EndAtOnce},
        {"tools end together", 3, EndTogether},
        {"tool freezes", 3, Freeze},
        {"restart all", 3, RestartAll},
        {"restart one", 6, RestartOne},
        {"pause", 4, Pause},
        {"start with Windows", 2, StartWithWindows},
        {"reload unchanged", 2, ReloadSame},
        {"reload broken file", 2, ReloadBroken},
        {"reload interval", 2, ReloadInterval},
        {"reload hang time", 2, ReloadHangTime},
        {"reload tool switch", 3, ReloadToolSwitch},
        {"reload keep-alive", 1, ReloadKeepAlive},
        {"recent events", 5, RecentEvents},
        {"Tarrowind started again", 2, SecondCopy},
        {"tool started by hand", 4, StartByHand},
        {"settings window", 3, SettingsWindow},
    };
    return table;
}

void FinishActions(Soak& soak) {
    if (soak.paused()) {
        Pause(soak, {});
    }
    if (soak.startup_on()) {
        StartWithWindows(soak, {});
    }
    Settings plain = soak.settings();
    plain.active = true;
    plain.off = {};
    if (!(plain == soak.settings())) {
        soak.record().Action("reload all on", "");
        Reload(soak, plain);
    }
}

}  // namespace soak
