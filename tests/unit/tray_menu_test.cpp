/*
 * Checks the tray menu both as a table and as a dispatcher. The table side compares the entries in
 * display order with the expected ids, labels and action functions, then looks the same ids up
 * through EntryOf, including ids that must find nothing. The dispatch side sends ids through
 * RunCommand with a fake platform and new shared records, and reads the result from the returned
 * AfterCommand, the two flags in the records and the notices the platform collected.
 */
#include "tray/tray_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_platform.h"
#include "libs/configini/configini.h"
#include "supervision/player_actions.h"
#include "supervision/shared_records.h"
#include "tray/tray_actions.h"

namespace tray {
namespace {

TEST(TrayMenu, ListsTheRestartEntriesThenTheLaterOnesThenQuit) {
    const std::string dashes =
        "\xE2\x80\x94\xE2\x80\x94\xE2\x80\x94\xE2\x80\x94\xE2\x80\x94\xE2\x80\x94\xE2\x80\x94"
        "\xE2\x80\x94\xE2\x80\x94\xE2\x80\x94\xE2\x80\x94\xE2\x80\x94\xE2\x80\x94";
    struct Expected {
        int id;
        std::string label;
        Action action;
        // The default lets most rows leave the flag out; the two entries that show a check mark, 9
        // and 10, set it.
        bool checkable = false;
    };
    // Rows stand in display order, which isn't numeric order: 14 sits between 10 and 11, and 8
    // closes the list. An id therefore can't be used as an index into the entries.
    const std::vector<Expected> expected = {
        {1, "Restart all", &GUI_RestartAll},
        {2, dashes, &GUI_DoNothing},
        {3, "Restart GW Launcher", &GUI_RestartGWLauncher},
        {4, "Restart GW Toolbox", &GUI_RestartGWToolbox},
        {5, "Restart OpenTexmod", &GUI_RestartOpenTexmod},
        {6, "Restart uMod", &GUI_RestartUMod},
        {7, dashes, &GUI_DoNothing},
        {9, "Pause keep-alive", &GUI_TogglePause, true},
        {10, "Start with Windows", &GUI_ToggleStartWithWindows, true},
        {14, "Settings\xE2\x80\xA6", &GUI_ShowSettings},
        {11, "Open config.ini", &GUI_OpenConfig},
        {12, "Reload config.ini", &GUI_ReloadConfig},
        {13, "Recent events\xE2\x80\xA6", &GUI_ShowRecentEvents},
        {8, "Quit", &GUI_OnExit},
    };
    const auto& entries = MenuEntries();
    // A fatal check, because the loop indexes both lists with the same i and a shorter menu would
    // be read past its end.
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].label);
        EXPECT_EQ(entries[i].id, expected[i].id);
        EXPECT_EQ(std::string(entries[i].label), expected[i].label);
        EXPECT_EQ(entries[i].action, expected[i].action);
        // A non-null `checked` function is what makes an entry checkable, so its presence is
        // compared, not its answer.
        EXPECT_EQ(entries[i].checked != nullptr, expected[i].checkable);
        // Must be fatal: the next line dereferences the optional.
        ASSERT_TRUE(EntryOf(expected[i].id).has_value());
        EXPECT_EQ(EntryOf(expected[i].id)->action, expected[i].action);
    }
}

TEST(TrayMenu, UnknownIdentifiersHaveNoEntry) {
    // 15 lies just past the highest id, 14. 0x10001 has 1 in its low 16 bits, so a lookup that cut
    // the id down to 16 bits would wrongly find "Restart all".
    for (int id : {0, -1, 15, 100, 0x10001}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(EntryOf(id).has_value());
    }
}

class NoIcon final : public TrayIcon {
  public:
    bool Start() override { return true; }
    void Stop() override {}
};

// What running one command identifier does to the shared records, with nothing configured and
// nothing running: only the flags and the tray's own fate tell the commands apart.
TEST(TrayMenu, RunCommandCallsTheEntryOfTheIdentifierAndEndsTheTrayOnlyAfterQuit) {
    // The loaded configuration outlives a single test, and paths left by another one would turn
    // the "not specified" warnings into restarts.
    configini::clear();
    struct CommandCase {
        int id;
        bool force;
        bool exited;
        AfterCommand after;
        std::vector<std::string> notices;
    };
    // Id 1 alone raises FORCE; id 8 alone sets EXITED and ends the tray. Ids 0 and 15 have no
    // entry and must pass without any effect.
    const CommandCase cases[] = {
        {1, true, false, AfterCommand::KeepRunning, {"INFO: Restarted all executables."}},
        {2, false, false, AfterCommand::KeepRunning, {}},
        {3,
         false,
         false,
         AfterCommand::KeepRunning,
         {"WARNING: GW Launcher seems to not be specified."}},
        {4,
         false,
         false,
         AfterCommand::KeepRunning,
         {"WARNING: GW Toolbox seems to not be specified."}},
        {5,
         false,
         false,
         AfterCommand::KeepRunning,
         {"WARNING: OpenTexMod seems to not be specified."}},
        {6, false, false, AfterCommand::KeepRunning, {"WARNING: uMod seems to not be specified."}},
        {7, false, false, AfterCommand::KeepRunning, {}},
        {8, false, true, AfterCommand::EndTray, {}},
        {9, false, false, AfterCommand::KeepRunning, {}},
        {10, false, false, AfterCommand::KeepRunning, {}},
        {11, false, false, AfterCommand::KeepRunning, {}},
        {12,
         false,
         false,
         AfterCommand::KeepRunning,
         {"ERROR: Unable to load config file 'config.ini'.\n"
          "Config 'config' is not found at ''..\n"
          "The settings in use are kept."}},
        {13,
         false,
         false,
         AfterCommand::KeepRunning,
         {"INFO: Recent events, newest last:\nNo events yet."}},
        {0, false, false, AfterCommand::KeepRunning, {}},
        {14, false, false, AfterCommand::KeepRunning, {}},
        {15, false, false, AfterCommand::KeepRunning, {}},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.id);
        fakes::FakePlatform platform;
        // New records for each case, since a flag raised by id 1 or 8 would otherwise still be set
        // for the ids after it.
        supervision::SharedRecords records;
        supervision::PlayerActions actions(records, platform);
        NoIcon icon;
        EXPECT_EQ(RunCommand(c.id, &icon, platform, actions), c.after);
        EXPECT_EQ(records.state.FORCE.load(), c.force);
        EXPECT_EQ(records.state.EXITED.load(), c.exited);
        EXPECT_EQ(platform.Notices(), c.notices);
    }
}

}  // namespace
}  // namespace tray
