// The recent events and the balloons, as the loop and the tray make them against the fake
// platform in virtual time (09:00:00 at second 0): what each kind of pass says of its starts,
// how the ends that the exit watch sees are told, and that the player's own actions are told
// as theirs and never as ends.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config_on_disk.h"
#include "fake_platform.h"
#include "four_tools.h"
#include "supervision/player_actions.h"
#include "supervision/shared_records.h"
#include "supervision/supervisor.h"
#include "tray/tray_actions.h"
#include "tray/tray_menu.h"

namespace tray {
namespace {

using fakes::FakePlatform;
using supervision::Balloon;
using supervision::Main;
using Lines = std::vector<std::string>;

using fakes::FourToolsConfig;
using fakes::kFourToolImages;

std::string Config(const std::string& keepalive, const std::string& settings = "",
                   const std::string& texmod = "TexMod.exe") {
    return FourToolsConfig(keepalive, settings, texmod);
}

// The fake system, the records the program's threads share, and the tray's way to them.
class RecentEvents : public ::testing::Test {
  protected:
    // Tests that run the loop call this first, because Main reads its settings from the same
    // `records`.
    void StartWith(const std::string& text) {
        fakes::StartWithFourTools(records.settings, platform, text);
    }
    // Runs a menu command by its id, as a click would. It works on the same records and platform
    // as the loop, so a test can call it from an At() action while Check() is running.
    void Pick(int id) { RunCommand(id, nullptr, platform, actions); }
    // Asks for as many events as the log can hold, so a test sees all that was kept and not just
    // the newest twenty that the menu entry shows.
    Lines AllEvents() const { return records.news.RecentEvents(supervision::EventLog::kCapacity); }

    FakePlatform platform;
    supervision::SharedRecords records;
    // Declared after `records` and `platform`, since it is built from both and members are
    // constructed in the order of their declaration.
    supervision::PlayerActions actions{records, platform};
};

// Two kinds of end side by side: GWToolbox crashes once after a normal run, while uMod dies right
// after each start. Only the first brings an early pass; uMod stays down from second 2 until the
// pass that GWToolbox's crash causes at second 20.
TEST_F(RecentEvents, KeepAliveTellsItsStartsAndHowEachToolEnded) {
    StartWith(Config("interval = 60\n"));
    // uMod cannot find a DLL: it dies two seconds after every start.
    platform.SetLifetime("uMod.exe", 2, 0xC0000135);
    platform.At(20, [&] { platform.EndProcess("Toolbox.exe", 0xC0000005); });
    // Late enough for uMod's third end at second 82: the early pass at 20 is followed by an
    // ordinary one at 80, and uMod lives two seconds.
    platform.At(90, [&] { records.state.RequestExit(); });

    // The actions given to At() run as virtual time reaches them inside this call, so they must
    // all be set before it.
    EXPECT_EQ(Main(records, platform).Check(), supervision::CheckEnd::Quit);

    const std::string dll = "uMod ended after 2 s: crashed: a DLL it needs was not found "
                            "(0xC0000135).";
    EXPECT_EQ(AllEvents(),
              (Lines{
                  "09:00:00 GW Launcher started.",
                  "09:00:00 GWToolbox started.",
                  "09:00:00 OpenTexMod started.",
                  "09:00:00 uMod started.",
                  "09:00:02 " + dll,
                  "09:00:20 GWToolbox ended after 20 s: crashed: access violation (0xC0000005).",
                  // The crash calls for a pass at once, which starts whatever is missing.
                  "09:00:20 GWToolbox started again by keep-alive.",
                  "09:00:20 uMod started again by keep-alive.",
                  "09:00:22 " + dll,
                  // The next ordinary pass, an interval after the early one.
                  "09:01:20 uMod started again by keep-alive.",
                  "09:01:22 " + dll,
              }));
    // uMod's first two ends bring no balloon. The one at 09:01:22 is the third in a row and brings
    // a single balloon for all of them, which names the interval from the settings.
    EXPECT_EQ(records.news.TakeBalloons(),
              (std::vector<Balloon>{
                  {"GWToolbox crashed",
                   "It had run for 20 s: access violation. Tarrowind started it again."},
                  {"uMod keeps ending",
                   "It ended within seconds of its start 3 times in a row. Tarrowind tries again "
                   "at every check, every 60 s; see Recent events."},
              }));
    EXPECT_TRUE(records.news.TakeBalloons().empty()) << "each balloon is taken once";
}

// One run with an action every few seconds, all before the first interval of 60 s is over, so
// every start after second 0 comes from an action and not from an ordinary pass.
TEST_F(RecentEvents, ThePlayersActionsAreToldAsTheirsAndTheToolsTheyEndAreNotToldAsEnded) {
    StartWith(Config("interval = 60\n"));
    // The reload at second 50 turns to this program, so the fake system gets it beforehand.
    platform.AddProgram("C:\\Tools\\TexMod2.exe");
    platform.At(10, [&] { Pick(4); });  // Restart GW Toolbox
    platform.At(20, [&] { Pick(1); });  // Restart all
    platform.At(30, [&] { Pick(kPauseId); });
    // A crash while paused: it is told at once, but the tool stays down until keep-alive is
    // resumed at second 40. Its run of 11 s counts from Restart all at second 20, not from
    // start-up.
    platform.At(31, [&] { platform.EndProcess("TexMod.exe", 0xC0000005); });
    // The same command pauses and resumes. Resuming makes a pass at once, so OpenTexMod is back at
    // second 40 and does not wait for the interval.
    platform.At(40, [&] { Pick(kPauseId); });
    platform.At(50, [&] {
        fakes::WriteConfigText(Config("interval = 60\n", "", "TexMod2.exe"));
        Pick(kReloadConfigId);
    });
    platform.At(55, [&] {
        // The tuple is never closed, so the file does not parse and the reload is refused.
        fakes::WriteConfigText(Config("interval = (1,\n"));
        Pick(kReloadConfigId);
    });
    // Picked after the last event and before the exit. The list then has 16 lines, under the
    // twenty that the entry shows, so the notice must hold the whole of it.
    platform.At(59, [&] { Pick(kRecentEventsId); });
    platform.At(60, [&] { records.state.RequestExit(); });

    EXPECT_EQ(Main(records, platform).Check(), supervision::CheckEnd::Quit);

    // The restarts at seconds 10 and 20 end running tools, yet have no "ended" line beside them.
    // The only such line belongs to the crash at second 31.
    const Lines expected{
        "09:00:00 GW Launcher started.",
        "09:00:00 GWToolbox started.",
        "09:00:00 OpenTexMod started.",
        "09:00:00 uMod started.",
        "09:00:10 GWToolbox restarted from the menu.",
        "09:00:20 GW Launcher restarted from the menu.",
        "09:00:20 GWToolbox restarted from the menu.",
        "09:00:20 OpenTexMod restarted from the menu.",
        "09:00:20 uMod restarted from the menu.",
        "09:00:30 Keep-alive paused.",
        "09:00:31 OpenTexMod ended after 11 s: crashed: access violation (0xC0000005).",
        "09:00:40 Keep-alive resumed.",
        "09:00:40 OpenTexMod started again by keep-alive.",
        "09:00:50 Settings reloaded from 'config.ini'.",
        // The new path is a new program: started as at start-up, the old one left running.
        "09:00:50 OpenTexMod started.",
        "09:00:55 Settings not reloaded: 'config.ini' has a mistake; the settings in use are "
        "kept.",
    };
    EXPECT_EQ(AllEvents(), expected);
    std::string shown = "INFO: Recent events, newest last:";
    for (const std::string& line : expected) {
        shown += "\n" + line;
    }
    // back() on an empty vector is undefined, so the test must stop here if nothing was shown.
    ASSERT_FALSE(platform.Notices().empty());
    // Only the last notice is compared, as the actions before it may have shown notices of their
    // own.
    EXPECT_EQ(platform.Notices().back(), shown);
    // Only the crash makes a balloon, and its second sentence tells why the tool was not started
    // again.
    EXPECT_EQ(records.news.TakeBalloons(),
              (std::vector<Balloon>{{"OpenTexMod crashed",
                                     "It had run for 11 s: access violation. Keep-alive is "
                                     "paused."}}));
}

// With keep-alive off, an end is still seen and told, but no pass follows it. The missing tool
// comes back only when the player reloads, resumes or restarts all, and the first two say
// "started", not "started again by keep-alive".
TEST_F(RecentEvents, WithKeepAliveOffOnlyRestartAllTellsItsStartsAsTheMenus) {
    StartWith(Config("active = False\n"));
    platform.At(10, [&] { platform.EndProcess("Toolbox.exe", 0xC0000409); });
    platform.At(20, [&] { Pick(kReloadConfigId); });
    // An ordinary exit code, not a crash: it gets a line among the events but no balloon. The 10 s
    // count from the start that the reload made at second 20.
    platform.At(30, [&] { platform.EndProcess("Toolbox.exe", 7); });
    platform.At(31, [&] { Pick(kPauseId); });
    // Resuming starts what is missing even though the settings have keep-alive off, hence
    // GWToolbox's start at second 32.
    platform.At(32, [&] { Pick(kPauseId); });
    platform.At(40, [&] { Pick(1); });  // Restart all
    platform.At(50, [&] { records.state.RequestExit(); });

    EXPECT_EQ(Main(records, platform).Check(), supervision::CheckEnd::Quit);

    EXPECT_EQ(AllEvents(),
              (Lines{
                  "09:00:00 GW Launcher started.",
                  "09:00:00 GWToolbox started.",
                  "09:00:00 OpenTexMod started.",
                  "09:00:00 uMod started.",
                  "09:00:10 GWToolbox ended after 10 s: crashed: fast fail (0xC0000409).",
                  "09:00:20 Settings reloaded from 'config.ini'.",
                  "09:00:20 GWToolbox started.",
                  "09:00:30 GWToolbox ended after 10 s: exit code 7.",
                  "09:00:31 Keep-alive paused.",
                  "09:00:32 Keep-alive resumed.",
                  "09:00:32 GWToolbox started.",
                  "09:00:40 GW Launcher restarted from the menu.",
                  "09:00:40 GWToolbox restarted from the menu.",
                  "09:00:40 OpenTexMod restarted from the menu.",
                  "09:00:40 uMod restarted from the menu.",
              }));
    EXPECT_EQ(records.news.TakeBalloons(),
              (std::vector<Balloon>{
                  {"GWToolbox crashed", "It had run for 10 s: fast fail. Keep-alive is off."}}));
}

TEST_F(RecentEvents, TheUModWorkaroundTellsItsEndAndNoEndOfItsOwn) {
    StartWith(Config("interval = 60\n", "umod_cant_start_gwlauncher_workaround = True\n"));
    // Each process needs its own id; the four tools get 100 to 103.
    std::uint32_t pid = 100;
    for (const char* image : kFourToolImages) {
        platform.AddProcess(image, pid++);
    }
    // GW Launcher's end makes the program end uMod as well. That second end is told once, as the
    // program's own doing, and not again as an end that the exit watch saw.
    platform.At(10, [&] { platform.EndProcess("Launcher.exe"); });
    // Four seconds after the pass that starts both again: 10 + 1 + 60 = 71, which is 09:01:11.
    platform.At(75, [&] { records.state.RequestExit(); });

    EXPECT_EQ(Main(records, platform).Check(), supervision::CheckEnd::Quit);

    EXPECT_EQ(AllEvents(),
              (Lines{
                  // Running since long before: the first pass starts nothing.
                  "09:00:10 GW Launcher ended after 1 h 0 min: closed normally (exit code 0).",
                  "09:00:10 uMod ended by Tarrowind so that GW Launcher can start.",
                  // A second's pause after the end, then an interval to the next pass.
                  "09:01:11 GW Launcher started again by keep-alive.",
                  "09:01:11 uMod started again by keep-alive.",
              }));
    // Neither a normal close nor an end made by the program itself is worth a balloon.
    EXPECT_TRUE(records.news.TakeBalloons().empty());
}

TEST_F(RecentEvents, AStartThatFailsIsToldBesideItsNotice) {
    StartWith(Config("interval = 60\n"));
    platform.FailStarts("The system cannot find the file specified");
    // Not reached when the test passes: the failed start of GW Launcher ends the run at second 0,
    // before the other tools are tried, and the result is LauncherFailed and not Quit.
    platform.At(5, [&] { records.state.RequestExit(); });

    EXPECT_EQ(Main(records, platform).Check(), supervision::CheckEnd::LauncherFailed);

    EXPECT_EQ(AllEvents(), (Lines{"09:00:00 GW Launcher could not be started."}));
    EXPECT_EQ(platform.Notices().size(), 2u) << "the notices are shown as ever";
}

// Needs no loop and no settings: the events go straight into the log, and the menu entry reads
// them from there.
TEST_F(RecentEvents, TheEntryShowsTheNewestTwentyOldestFirst) {
    for (int i = 1; i <= 25; ++i) {
        records.news.RecordEvent({12, 0, i}, "event " + std::to_string(i));
    }
    Pick(kRecentEventsId);

    std::string expected = "INFO: Recent events, newest last:";
    // Of 25 events the newest twenty are 6 to 25, so the first line shown is "12:00:06 event 6".
    for (int i = 6; i <= 25; ++i) {
        expected += "\n12:00:" + std::string(i < 10 ? "0" : "") + std::to_string(i) + " event " +
                    std::to_string(i);
    }
    // Compares the whole list of notices, so the entry must show exactly one.
    EXPECT_EQ(platform.Notices(), Lines{expected});
}

}  // namespace
}  // namespace tray
