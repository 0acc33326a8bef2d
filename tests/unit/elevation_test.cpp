// Tools that need administrator rights, against the fake platform in virtual time: the plain
// start is refused, the shell's start asks the player, and a declined prompt is told once and
// then left alone by keep-alive until the player asks again.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "four_tools.h"
#include "supervision/player_actions.h"
#include "supervision/shared_records.h"
#include "supervision/supervisor.h"
#include "tray/status_text.h"
#include "tray/tray_actions.h"
#include "tray/tray_menu.h"

namespace tray {
namespace {

using fakes::FakePlatform;
using Consent = fakes::FakePlatform::Consent;
using supervision::Main;
using supervision::PlayerActions;
using supervision::SharedRecords;
using Lines = std::vector<std::string>;


// The tests compare whole notices, so the severity word, the line break and the spelling Umod all
// count. The status line and the recent events spell the same tool uMod.
const std::string kUmodDeclined =
    "WARNING: Umod needs administrator rights, and Windows' request for them was declined.\n"
    "Tarrowind will not ask again by itself: pick its restart entry, Restart all or Reload "
    "config.ini to try again, or start Tarrowind as administrator.";

// RunCommand takes a pointer to a tray icon; this one meets the interface without putting anything
// on a taskbar.
class NoIcon final : public TrayIcon {
  public:
    bool Start() override { return true; }
    void Stop() override {}
};

// Call this before Main. The interval of 60 puts the regular passes at 0, 60, 120 and so on, and
// the event times in the tests are chosen around those seconds.
void StartWith(SharedRecords& records, FakePlatform& platform) {
    fakes::StartWithFourTools(records.settings, platform,
                              fakes::FourToolsConfig("interval = 60\n"));
}

// The timeline's lines that start uMod or ask for its rights, without their seconds.
Lines UmodStartsAndPrompts(const FakePlatform& platform) {
    Lines found;
    for (const std::string& line : platform.Timeline()) {
        // In "30 prompt uMod.exe" the first space is at index 2, so what remains is "prompt
        // uMod.exe". Comparing that whole text leaves out the list, check and kill lines.
        const std::string what = line.substr(line.find(' ') + 1);
        if (what == "start uMod.exe" || what == "prompt uMod.exe") {
            found.push_back(line);
        }
    }
    return found;
}

// uMod's line of the status, as the tray shows it.
std::string UmodStatus(PlayerActions& actions) {
    const std::string text = StatusText(actions.Status());
    // Takes the last line, so it depends on uMod coming last in the status. Without any line break
    // rfind gives npos, and npos + 1 wraps to 0, which keeps the whole text.
    return text.substr(text.rfind('\n') + 1);
}

// Main runs on the test's own thread, and the scheduled events run inside its waits. The accepted
// prompt must leave a process that is watched, or the crash at 30 would go unnoticed until the
// pass at 60.
TEST(Elevation, AnAcceptedPromptStartsTheToolAndItIsWatchedLikeAnyOther) {
    FakePlatform platform;
    SharedRecords records;
    PlayerActions actions(records, platform);
    StartWith(records, platform);
    platform.RequireElevation("uMod.exe", Consent::Accept);
    platform.At(30, [&] { platform.EndProcess("uMod.exe", 0xC0000005); });
    platform.At(40, [&] { records.state.RequestExit(); });

    EXPECT_EQ(Main(records, platform).Check(), supervision::CheckEnd::Quit);

    EXPECT_EQ(UmodStartsAndPrompts(platform),
              (Lines{"0 start uMod.exe", "0 prompt uMod.exe",
                     // Its crash is seen at once, and the early pass asks again.
                     "30 start uMod.exe", "30 prompt uMod.exe"}));
    EXPECT_TRUE(platform.Notices().empty());
    // The count covers the start after the crash at 30, not the first start at 0.
    EXPECT_EQ(UmodStatus(actions), "uMod: running, restarted 1 time");
}

// The refusal must be remembered across passes: a loop that forgot it would prompt again at 60,
// 120 and 180.
TEST(Elevation, ADeclinedPromptIsToldOnceAndKeepAliveAsksNoMore) {
    FakePlatform platform;
    SharedRecords records;
    PlayerActions actions(records, platform);
    StartWith(records, platform);
    platform.RequireElevation("uMod.exe", Consent::Decline);
    std::string status_while_declined;
    // Read during the run, after the pass at 180, so the text shows what the player sees while
    // supervision is still going. The exit follows one second later to keep the two apart.
    platform.At(200, [&] { status_while_declined = UmodStatus(actions); });
    platform.At(201, [&] { records.state.RequestExit(); });

    EXPECT_EQ(Main(records, platform).Check(), supervision::CheckEnd::Quit);

    // Passes at 0, 60, 120 and 180: only the first asks.
    EXPECT_EQ(UmodStartsAndPrompts(platform), (Lines{"0 start uMod.exe", "0 prompt uMod.exe"}));
    EXPECT_EQ(platform.Notices(), Lines{kUmodDeclined}) << "no second box of the loop's";
    EXPECT_EQ(status_while_declined, "uMod: needs administrator rights");
    // Second 0 of virtual time is 09:00:00 on the fake's clock. That this event is still the last
    // one shows that the later passes added none.
    EXPECT_EQ(records.news.RecentEvents(10).back(), "09:00:00 uMod could not be started.");
}

// Each of the player's ways to try again asks once more; a second decline is told again.
TEST(Elevation, TheRestartEntryRestartAllAndAReloadEachAskAgain) {
    struct Case {
        const char* way;
        int id;
        // The order differs by case: the restart entry tells the decline before its own INFO line,
        // while the other two tell their INFO line first and the decline after it.
        Lines notices_after;  // after the first decline's notice
    };
    const Case cases[] = {
        {"restart entry", 6, {kUmodDeclined, "INFO: Restarted uMod."}},
        {"restart all", 1, {"INFO: Restarted all executables.", kUmodDeclined}},
        {"reload", kReloadConfigId, {"INFO: Settings reloaded from 'config.ini'.", kUmodDeclined}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        FakePlatform platform;
        SharedRecords records;
        PlayerActions actions(records, platform);
        StartWith(records, platform);
        platform.RequireElevation("uMod.exe", Consent::Decline);
        NoIcon icon;
        // Second 90 lies between the passes at 60 and 120, so a prompt stamped 90 can only come
        // from the command.
        platform.At(90, [&] { RunCommand(c.id, &icon, platform, actions); });
        platform.At(100, [&] {
            // Replaces the earlier answer, so the same command now leads to a running tool.
            platform.RequireElevation("uMod.exe", Consent::Accept);
            RunCommand(c.id, &icon, platform, actions);
        });
        // Leaves more than one interval after the command at 100, so a regular pass also runs
        // before the final status is read.
        platform.At(170, [&] { records.state.RequestExit(); });

        EXPECT_EQ(Main(records, platform).Check(), supervision::CheckEnd::Quit);

        Lines expected_notices{kUmodDeclined};
        expected_notices.insert(expected_notices.end(), c.notices_after.begin(),
                                c.notices_after.end());
        Lines notices = platform.Notices();
        // Stops here if there are too few notices, because the resize below would otherwise pad
        // the list with empty strings.
        ASSERT_GE(notices.size(), expected_notices.size());
        // Only the beginning is compared: the second command at 100 may add notices of its own,
        // which are not the subject here.
        notices.resize(expected_notices.size());
        EXPECT_EQ(notices, expected_notices);
        const Lines asked = UmodStartsAndPrompts(platform);
        // Exactly one, so the command and the pass it causes must not both ask.
        EXPECT_EQ(std::count(asked.begin(), asked.end(), "90 prompt uMod.exe"), 1);
        EXPECT_EQ(std::count(asked.begin(), asked.end(), "100 prompt uMod.exe"), 1);
        // No restart count follows, so restarts the player asks for are not counted as the loop's
        // own.
        EXPECT_EQ(UmodStatus(actions), "uMod: running");
    }
}

// No exit is scheduled, because the first pass itself has to end Main. The decline is told first
// and the closing ERROR second.
TEST(Elevation, GwLauncherDeclinedEndsSupervisionAsAnyFailedLauncherStart) {
    FakePlatform platform;
    SharedRecords records;
    StartWith(records, platform);
    platform.RequireElevation("Launcher.exe", Consent::Decline);

    EXPECT_EQ(Main(records, platform).Check(), supervision::CheckEnd::LauncherFailed);

    EXPECT_EQ(platform.Notices(),
              (Lines{"WARNING: GWLauncher needs administrator rights, and Windows' request for "
                     "them was declined.\nTarrowind will not ask again by itself: pick its "
                     "restart entry, Restart all or Reload config.ini to try again, or start "
                     "Tarrowind as administrator.",
                     "ERROR: Unable to start GWLauncher! Exiting..."}));
}

// The shell's start fails with code 5 instead of the cancelled code, so nothing is remembered as
// declined. Passes at 0 and 60 both try, each giving two notices, and the exit at 61 comes before
// a third.
TEST(Elevation, AShellStartThatFailsOtherwiseIsAnOrdinaryFailedStart) {
    FakePlatform platform;
    SharedRecords records;
    PlayerActions actions(records, platform);
    StartWith(records, platform);
    platform.RequireElevation("uMod.exe", Consent::Fail);
    platform.At(61, [&] { records.state.RequestExit(); });

    EXPECT_EQ(Main(records, platform).Check(), supervision::CheckEnd::Quit);

    const std::string unable = "WARNING: Unable to start Umod from the path in 'config.ini'.\n"
                               "Please check 'config.ini' for Umod.";
    const std::string loop = "WARNING: Unable to start Umod!";
    EXPECT_EQ(platform.Notices(), (Lines{unable, loop, unable, loop})) << "tried at every pass";
    EXPECT_EQ(UmodStatus(actions), "uMod: not running");
}

// Seeing the tool in a listing must clear the remembered decline; otherwise the crash at 100 would
// lead to no new prompt.
TEST(Elevation, ADeclinedToolThatTheListingShowsRunningIsSupervisedAgain) {
    FakePlatform platform;
    SharedRecords records;
    PlayerActions actions(records, platform);
    StartWith(records, platform);
    platform.RequireElevation("uMod.exe", Consent::Decline);
    // The player starts it as administrator by hand; later it crashes.
    platform.At(30, [&] { platform.AddProcess("uMod.exe", 900); });
    // One second after the pass at 60, the first regular one that can list the process added at
    // 30.
    platform.At(61, [&] { EXPECT_EQ(UmodStatus(actions), "uMod: running"); });
    // An end is reported only for a watched pid. The start at 100, not 120, therefore shows that
    // the pass at 60 began to watch pid 900, which the loop had not started itself.
    platform.At(100, [&] { platform.EndProcess("uMod.exe", 0xC0000005); });
    platform.At(101, [&] { records.state.RequestExit(); });

    EXPECT_EQ(Main(records, platform).Check(), supervision::CheckEnd::Quit);

    EXPECT_EQ(UmodStartsAndPrompts(platform),
              (Lines{"0 start uMod.exe", "0 prompt uMod.exe", "100 start uMod.exe",
                     "100 prompt uMod.exe"}));
    // One notice for the decline at 0 and one for the decline at 100: the setting is still
    // Decline, and a fresh request is told afresh.
    EXPECT_EQ(platform.Notices(), (Lines{kUmodDeclined, kUmodDeclined}));
}

}  // namespace
}  // namespace tray
