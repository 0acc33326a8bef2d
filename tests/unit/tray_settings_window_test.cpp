// The tray's side of the settings window: entry 14 asks the tray for its window, and a saved
// config.ini is put in force exactly as Reload config.ini puts it, without its INFO notice.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config_on_disk.h"
#include "fake_platform.h"
#include "supervision/player_actions.h"
#include "supervision/settings.h"
#include "supervision/shared_records.h"
#include "tray/tray_actions.h"
#include "tray/tray_menu.h"

namespace tray {
namespace {

using Lines = std::vector<std::string>;

class CountingIcon final : public TrayIcon {
  public:
    bool Start() override { return true; }
    void Stop() override {}
    void ShowSettingsWindow() override { ++shown; }
    int shown = 0;
};

std::string Config(const std::string& texmod) {
    return "[path]\ngwlauncher = r'C:\\Tools\\Launcher.exe'\ngwtoolbox = ''\nopentexmod = r'" +
           texmod + "'\numod = ''\n[keepalive]\ninterval = 60\n";
}

TEST(TraySettingsWindow, EntryFourteenAsksTheTrayForItsWindowAndNothingElse) {
    fakes::FakePlatform platform;
    supervision::SharedRecords records;
    supervision::PlayerActions actions(records, platform);
    CountingIcon icon;
    EXPECT_EQ(RunCommand(kSettingsId, &icon, platform, actions), AfterCommand::KeepRunning);
    EXPECT_EQ(RunCommand(kSettingsId, &icon, platform, actions), AfterCommand::KeepRunning);
    EXPECT_EQ(icon.shown, 2);
    EXPECT_EQ(RunCommand(kSettingsId, nullptr, platform, actions), AfterCommand::KeepRunning);
    EXPECT_EQ(platform.Notices(), Lines{});
    EXPECT_FALSE(records.state.FORCE.load());
    EXPECT_FALSE(records.state.EXITED.load());
}

// Each case runs twice, once through Reload config.ini and once as the window's Save applies
// it: the state and the events must come out the same, and only Reload says INFO.
TEST(TraySettingsWindow, ASavedFileIsPutInForceAsReloadDoesWithoutItsInfoNotice) {
    const struct {
        const char* what;
        std::string new_text;
        bool paused;
    } cases[] = {
        {"loaded", Config("C:\\Other\\TexMod2.exe"), false},
        {"loaded while paused", Config("C:\\Other\\TexMod2.exe"), true},
        {"does not load", Config("C:\\Other\\TexMod2.exe") + "[path]\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        struct Outcome {
            unsigned generation;
            bool pass_now;
            std::string texmod;
            Lines events;
            Lines notices;
        };
        auto run = [&](bool through_reload) {
            fakes::FakePlatform platform;
            supervision::SharedRecords records;
            supervision::PlayerActions actions(records, platform);
            EXPECT_TRUE(fakes::LoadConfigText(Config("C:\\Tools\\TexMod.exe")));
            records.settings.SetConfigPath(fakes::WriteConfigText(Config("C:\\Tools\\TexMod.exe")));
            records.settings.Current();
            records.pause.SetPaused(c.paused);
            records.pause.TakeResume();
            fakes::WriteConfigText(c.new_text);
            if (through_reload) {
                GUI_ReloadConfig(nullptr, platform, actions);
            } else {
                ApplySavedSettings(platform, actions);
            }
            return Outcome{static_cast<unsigned>(records.settings.Generation()),
                           records.pause.TakeResume(),
                           std::string(records.settings.Current()->paths[2].AsText()->View()),
                           records.news.RecentEvents(10), platform.Notices()};
        };
        const Outcome reload = run(true);
        const Outcome saved = run(false);
        const bool loads = c.new_text == Config("C:\\Other\\TexMod2.exe");
        EXPECT_EQ(saved.generation, loads ? 1u : 0u);
        // Paused or not, a pass at once: while paused it only looks, for the status.
        EXPECT_EQ(saved.pass_now, loads);
        EXPECT_EQ(saved.texmod, loads ? "C:\\Other\\TexMod2.exe" : "C:\\Tools\\TexMod.exe");
        EXPECT_EQ(saved.generation, reload.generation);
        EXPECT_EQ(saved.pass_now, reload.pass_now);
        EXPECT_EQ(saved.events.size(), 1u);
        // The events carry the time of day; the same clock of the fake makes them equal.
        EXPECT_EQ(saved.events, reload.events);
        ASSERT_EQ(reload.notices.size(), 1u);
        if (loads) {
            EXPECT_EQ(reload.notices, Lines{"INFO: Settings reloaded from 'config.ini'."});
            EXPECT_EQ(saved.notices, Lines{});
        } else {
            EXPECT_EQ(saved.notices, reload.notices);
            EXPECT_EQ(saved.notices[0].rfind("ERROR: Unable to load config file", 0), 0u);
        }
    }
}

}  // namespace
}  // namespace tray
