// The supervision loop against the fake platform, in virtual time: what it lists, starts, ends
// and shows, in which order, and how long it waits in between.

#include "supervision/supervisor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "check_end_print.h"
#include "config_on_disk.h"
#include "fake_platform.h"
#include "four_tools.h"
#include "libs/configini/configini.h"

namespace supervision {

namespace {

using fakes::FakePlatform;
using fakes::StartAllAt;
using Lines = std::vector<std::string>;

// The loop's notices as the user reads them.
const std::string kLauncherUnableToStart = "ERROR: Unable to start GWLauncher! Exiting...";
const std::string kToolboxUnableToStart = "WARNING: Unable to start GWToolBox!";
const std::string kToolboxRetrieve =
    "WARNING: Unable to retrieve GWToolBox path in 'config.ini', 'path', 'gwtoolbox'.\n"
    "Please check this entry exists and is valid\n"
    "If you just want to disable GWToolBox, just enter an empty path.";
const std::string kLauncherRetrieve =
    "ERROR: Unable to retrieve GWLauncher path in 'config.ini', 'path', 'gwlauncher'.\n"
    "Please check this entry exists and is valid.";
// The tests inject the reason as "Access is denied"; the full stop and the line break after it
// belong to the notice, not to the reason.
const std::string kLauncherListFailed =
    "ERROR: Cannot get GWLauncher process list.\nAccess is denied.\nExiting...";
const std::string kToolboxListFailed =
    "ERROR: Cannot get GWToolBox process list.\nAccess is denied.\nExiting...";
const std::string kIntervalWarning =
    "WARNING: Keep-alive interval in 'config.ini', 'keepalive', 'interval' is missing or not a "
    "number.\nTools are checked every 60 seconds.";

const std::string kLauncherLine = "gwlauncher = r'C:\\Launcher\\Launcher.exe'\n";
const std::string kToolboxLine = "gwtoolbox = r'C:\\Toolbox\\Toolbox.exe'\n";
const std::string kTexmodLine = "opentexmod = r'C:\\Texmod\\TexMod.exe'\n";
const std::string kUmodLine = "umod = r'C:\\uMod\\uMod.exe'\n";
// Strings at namespace scope in one source file are initialized from top to bottom, so this must
// stay below the four lines it joins, and above the case table that uses it.
const std::string kAllPaths = "[path]\n" + kLauncherLine + kToolboxLine + kTexmodLine + kUmodLine;

// The order matters twice: InstallTools pairs these names with its folders by index, and the loop
// is expected to start the tools in this order.
const char* const kImages[] = {"Launcher.exe", "Toolbox.exe", "TexMod.exe", "uMod.exe"};

// Each piece has to end with a line break, or the section header after it would land on the same
// line. An empty keepalive text still gives a [keepalive] section, only without entries.
std::string Config(const std::string& keepalive, const std::string& settings = {},
                   const std::string& paths = kAllPaths) {
    return paths + "[keepalive]\n" + keepalive + "[settings]\n" + settings;
}

void LoadConfig(const std::string& text) { fakes::LoadConfigText(text); }

void InstallTools(FakePlatform& platform) {
    // Folder and image together must spell the paths in kAllPaths, for example C:\Texmod plus
    // TexMod.exe.
    const char* folders[] = {"C:\\Launcher", "C:\\Toolbox", "C:\\Texmod", "C:\\uMod"};
    for (int i = 0; i < 4; ++i) {
        platform.AddDirectory(folders[i]);
        platform.AddProgram(std::string(folders[i]) + "\\" + kImages[i]);
    }
}

void RunAllTools(FakePlatform& platform) {
    // Gives the four processes the distinct ids 100 to 103.
    std::uint32_t pid = 100;
    for (const char* image : kImages) {
        platform.AddProcess(image, pid++);
    }
}

// Mostly joins the lines of StartAllAt, a first pass that starts all four tools within one second,
// with the lines that are particular to a case.
Lines Concat(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// One run of the loop. The table uses designated initializers, which must follow the order of
// these fields; a case that leaves out the last two expects a quit and a raised INITIALIZED flag.
struct LoopCase {
    const char* behaviour;
    std::string config;
    // Called before the loop runs. It sets the starting situation and schedules events at virtual
    // seconds, which then happen while the loop waits.
    std::function<void(FakePlatform&, SharedRecords&)> script;
    // The whole expected record, each line led by its virtual second. It is compared in full, so
    // an extra listing or wait fails the case as much as a missing one.
    Lines timeline;
    CheckEnd end = CheckEnd::Quit;
    // Expected value of INITIALIZED after the run. It stays down in the keep-alive-off cases,
    // although their first pass completes.
    bool initialized = true;
};

// The callback keeps a reference to the records, so they must outlive the run. The quit adds no
// line of its own to the timeline; it shows only in the lines that no longer follow.
void Quit(FakePlatform& platform, SharedRecords& records, int second) {
    platform.At(second, [&records] { records.state.RequestExit(); });
}

const LoopCase kLoopCases[] = {
    {.behaviour = "nothing running: each tool starts only once the one before it is listed",
     .config = Config("interval = 30\n"),
     .script =
         [](FakePlatform& p, SharedRecords& s) {
             // A tool started at second 0 is missing from the listings at 0 and 1 and found at 2,
             // where the next one starts. Four tools take 8 seconds, so the 30 second wait runs
             // from 8 to 38.
             p.SetStartedProgramsAppearAfter(2);
             Quit(p, s, 40);
         },
     .timeline = {"0 list",
                  "0 start Launcher.exe",
                  "0 list Launcher.exe",
                  "0 wait 1s",
                  "1 list Launcher.exe",
                  "1 wait 1s",
                  "2 list Launcher.exe",
                  "2 start Toolbox.exe",
                  "2 list Toolbox.exe",
                  "2 wait 1s",
                  "3 list Toolbox.exe",
                  "3 wait 1s",
                  "4 list Toolbox.exe",
                  "4 start TexMod.exe",
                  "4 list TexMod.exe",
                  "4 wait 1s",
                  "5 list TexMod.exe",
                  "5 wait 1s",
                  "6 list TexMod.exe",
                  "6 start uMod.exe",
                  "6 list uMod.exe",
                  "6 wait 1s",
                  "7 list uMod.exe",
                  "7 wait 1s",
                  "8 list uMod.exe",
                  "8 wait 30s",
                  "38 list",
                  "38 wait 30s"}},
    {.behaviour = "all running at start: nothing starts, one narrow listing per tool",
     .config = Config("interval = 10\n"),
     .script =
         [](FakePlatform& p, SharedRecords& s) {
             // The narrow listings belong to the first pass only; at second 10 the full listing
             // alone is enough to see that nothing is missing.
             RunAllTools(p);
             Quit(p, s, 15);
         },
     .timeline = {"0 list", "0 list Launcher.exe", "0 list Toolbox.exe", "0 list TexMod.exe",
                  "0 list uMod.exe", "0 wait 10s", "10 list", "10 wait 10s"}},
    {.behaviour = "a steady tool that ends is started again at once, and the interval starts anew",
     .config = Config("interval = 60\n"),
     .script =
         [](FakePlatform& p, SharedRecords& s) {
             // The tool has run for 20 seconds, so its end brings a pass at once. The wait after
             // that pass is a whole one: the next pass comes at 20 + 60 = 80, not at 60.
             p.At(20, [&p] { p.EndProcess("TexMod.exe"); });
             Quit(p, s, 130);
         },
     .timeline = Concat({StartAllAt(0),
                         {"0 wait 60s", "20 list", "20 start TexMod.exe", "20 list TexMod.exe",
                          "20 wait 60s", "80 list", "80 wait 60s"}})},
    {.behaviour = "a tool that ends again within the interval of its early pass waits for the "
                  "ordinary pass",
     .config = Config("interval = 60\n"),
     .script =
         [](FakePlatform& p, SharedRecords& s) {
             p.At(20, [&p] { p.EndProcess("TexMod.exe"); });
             // Only 20 seconds after the early pass at 20, with an interval of 60. The loop wakes,
             // starts nothing and goes on waiting for what is left of the interval: 20 + 60 - 40 =
             // 40 seconds.
             p.At(40, [&p] { p.EndProcess("TexMod.exe"); });
             Quit(p, s, 130);
         },
     .timeline = Concat(
         {StartAllAt(0),
          {"0 wait 60s", "20 list", "20 start TexMod.exe", "20 list TexMod.exe", "20 wait 60s",
           "40 wait 40s", "80 list", "80 start TexMod.exe", "80 list TexMod.exe", "80 wait 60s"}})},
    {.behaviour = "once the interval since its early pass is over, a tool gets another",
     .config = Config("interval = 30\n"),
     .script =
         [](FakePlatform& p, SharedRecords& s) {
             p.At(20, [&p] { p.EndProcess("uMod.exe"); });
             // 45 seconds after the early pass at 20, more than the interval of 30, so this end
             // earns a second one. The ordinary pass at 50 in between does not count as an early
             // pass.
             p.At(65, [&p] { p.EndProcess("uMod.exe"); });
             Quit(p, s, 70);
         },
     .timeline = Concat({StartAllAt(0),
                         {"0 wait 30s", "20 list", "20 start uMod.exe", "20 list uMod.exe",
                          "20 wait 30s", "50 list", "50 wait 30s", "65 list", "65 start uMod.exe",
                          "65 list uMod.exe", "65 wait 30s"}})},
    {.behaviour = "a second early pass may come at most a second before a whole interval",
     .config = Config("interval = 30\n"),
     .script =
         [](FakePlatform& p, SharedRecords& s) {
             p.At(20, [&p] { p.EndProcess("uMod.exe"); });
             // 49 - 20 = 29 seconds since the last early pass, one short of the interval of 30,
             // which is just enough.
             p.At(49, [&p] { p.EndProcess("uMod.exe"); });
             Quit(p, s, 55);
         },
     .timeline =
         Concat({StartAllAt(0),
                 {"0 wait 30s", "20 list", "20 start uMod.exe", "20 list uMod.exe", "20 wait 30s",
                  "49 list", "49 start uMod.exe", "49 list uMod.exe", "49 wait 30s"}})},
    {.behaviour = "two seconds before a whole interval is too soon for a second early pass",
     .config = Config("interval = 30\n"),
     .script =
         [](FakePlatform& p, SharedRecords& s) {
             p.At(20, [&p] { p.EndProcess("uMod.exe"); });
             // 48 - 20 = 28 seconds, one too few. The remaining 2 seconds are waited out and the
             // ordinary pass at 50 starts the tool.
             p.At(48, [&p] { p.EndProcess("uMod.exe"); });
             Quit(p, s, 55);
         },
     .timeline = Concat(
         {StartAllAt(0),
          {"0 wait 30s", "20 list", "20 start uMod.exe", "20 list uMod.exe", "20 wait 30s",
           "48 wait 2s", "50 list", "50 start uMod.exe", "50 list uMod.exe", "50 wait 30s"}})},
    {.behaviour = "a tool that ends less than ten seconds after its start waits for the "
                  "ordinary pass",
     .config = Config("interval = 30\n"),
     .script =
         [](FakePlatform& p, SharedRecords& s) {
             // Applies to each start of the tool: begun at 0 it ends at 9, begun again at 30 it
             // ends at 39. Both times it ran for less than ten seconds, so the loop only resumes
             // its wait for the remaining 21.
             p.SetLifetime("Toolbox.exe", 9);
             Quit(p, s, 50);
         },
     .timeline = Concat({StartAllAt(0),
                         {"0 wait 30s", "9 wait 21s", "30 list", "30 start Toolbox.exe",
                          "30 list Toolbox.exe", "30 wait 30s", "39 wait 21s"}})},
    {.behaviour = "each tool has its own early pass: two steady tools that end in turn",
     .config = Config("interval = 60\n"),
     .script =
         [](FakePlatform& p, SharedRecords& s) {
             // Started at 0 and ended at 10: exactly ten seconds already counts as steady.
             p.At(10, [&p] { p.EndProcess("Launcher.exe"); });
             // Only five seconds after the launcher's early pass. With one shared limit for all
             // tools this end would have to wait for the ordinary pass at 70.
             p.At(15, [&p] { p.EndProcess("Toolbox.exe"); });
             Quit(p, s, 20);
         },
     .timeline = Concat(
         {StartAllAt(0),
          {"0 wait 60s", "10 list", "10 start Launcher.exe", "10 list Launcher.exe", "10 wait 60s",
           "15 list", "15 start Toolbox.exe", "15 list Toolbox.exe", "15 wait 60s"}})},
    {.behaviour = "paused: a tool that ends stays down and passes only look; resuming starts it",
     .config = Config("interval = 30\n"),
     .script =
         [](FakePlatform& p, SharedRecords& s) {
             // Pausing leaves no trace in the timeline. The end at 10 wakes the loop, which just
             // waits on for 20 seconds, and the pass at 30 lists without starting anything.
             p.At(5, [&s] { s.pause.SetPaused(true); });
             p.At(10, [&p] { p.EndProcess("TexMod.exe"); });
             // Falls in the middle of the wait from 30 to 60, so the pass at 45 shows that
             // resuming does not wait for the interval to run out.
             p.At(45, [&s] { s.pause.SetPaused(false); });
             Quit(p, s, 50);
         },
     .timeline = Concat({StartAllAt(0),
                         {"0 wait 30s", "10 wait 20s", "30 list", "30 wait 30s", "45 list",
                          "45 start TexMod.exe", "45 list TexMod.exe", "45 wait 30s"}})},
    {.behaviour = "paused: \"Restart all\" still starts what is down",
     .config = Config("interval = 30\n"),
     .script =
         [](FakePlatform& p, SharedRecords& s) {
             p.At(1, [&s] { s.pause.SetPaused(true); });
             p.At(10, [&p] { p.EndProcess("TexMod.exe"); });
             // The pause is still on here. A requested pass starts the missing tool anyway, and
             // the new 30 second wait counts from this pass.
             p.At(12, [&s] { s.state.RequestPass(); });
             Quit(p, s, 20);
         },
     .timeline = Concat({StartAllAt(0),
                         {"0 wait 30s", "10 wait 20s", "12 list", "12 start TexMod.exe",
                          "12 list TexMod.exe", "12 wait 30s"}})},
    {.behaviour = "keep-alive off: one pass, then a pass only when one is requested",
     .config = Config("interval = 5\nactive = False\n"),
     .script =
         [](FakePlatform& p, SharedRecords& s) {
             // Wakes the loop, but with keep-alive off it goes straight back to waiting; the
             // launcher stays down for 50 seconds until the request at 100.
             p.At(50, [&p] { p.EndProcess("Launcher.exe"); });
             p.At(100, [&s] { s.state.RequestPass(); });
             Quit(p, s, 200);
         },
     .timeline =
         Concat({StartAllAt(0),
                 {"0 wait until request", "50 wait until request", "100 list",
                  "100 start Launcher.exe", "100 list Launcher.exe", "100 wait until request"}}),
     .initialized = false},
    {.behaviour = "keep-alive off as the number zero",
     .config = Config("active = 0.0\n"),
     .script = [](FakePlatform& p, SharedRecords& s) { Quit(p, s, 3); },
     .timeline = Concat({StartAllAt(0), {"0 wait until request"}}),
     .initialized = false},
    {.behaviour = "a restart request during the wait starts a pass at once",
     .config = Config("interval = 30\n"),
     .script =
         [](FakePlatform& p, SharedRecords& s) {
             RunAllTools(p);
             // Cuts the 30 second wait short at 5. The pass finds all four running, so it is a
             // full listing and nothing else.
             p.At(5, [&s] { s.state.RequestPass(); });
             Quit(p, s, 20);
         },
     .timeline = {"0 list", "0 list Launcher.exe", "0 list Toolbox.exe", "0 list TexMod.exe",
                  "0 list uMod.exe", "0 wait 30s", "5 list", "5 wait 30s"}},
    {.behaviour = "a restart requested inside a pass ends the next wait at once",
     .config = Config("interval = 30\n"),
     .script =
         [](FakePlatform& p, SharedRecords& s) {
             p.SetStartedProgramsAppearAfter(2);
             // Arrives while the loop waits for the launcher to appear. That pass is not cut
             // short: it runs on to second 8, where the next wait is recorded but ends in the same
             // second, and a second pass follows.
             p.At(1, [&s] { s.state.RequestPass(); });
             Quit(p, s, 20);
         },
     .timeline = {"0 list",
                  "0 start Launcher.exe",
                  "0 list Launcher.exe",
                  "0 wait 1s",
                  "1 list Launcher.exe",
                  "1 wait 1s",
                  "2 list Launcher.exe",
                  "2 start Toolbox.exe",
                  "2 list Toolbox.exe",
                  "2 wait 1s",
                  "3 list Toolbox.exe",
                  "3 wait 1s",
                  "4 list Toolbox.exe",
                  "4 start TexMod.exe",
                  "4 list TexMod.exe",
                  "4 wait 1s",
                  "5 list TexMod.exe",
                  "5 wait 1s",
                  "6 list TexMod.exe",
                  "6 start uMod.exe",
                  "6 list uMod.exe",
                  "6 wait 1s",
                  "7 list uMod.exe",
                  "7 wait 1s",
                  "8 list uMod.exe",
                  "8 wait 30s",
                  "8 list",
                  "8 wait 30s"}},
    {.behaviour = "a quit and a restart together: the quit wins",
     .config = Config("interval = 30\n"),
     .script =
         [](FakePlatform& p, SharedRecords& s) {
             RunAllTools(p);
             // Both are set in one event, so the loop finds them together when it wakes; a request
             // that won would show as "5 list".
             p.At(5, [&s] {
                 s.state.RequestPass();
                 s.state.RequestExit();
             });
         },
     .timeline = {"0 list", "0 list Launcher.exe", "0 list Toolbox.exe", "0 list TexMod.exe",
                  "0 list uMod.exe", "0 wait 30s"}},
    {.behaviour = "workaround: uMod is ended at once, then the launcher starts after a full wait",
     .config = Config("interval = 10\n", "umod_cant_start_gwlauncher_workaround = True\n"),
     .script =
         [](FakePlatform& p, SharedRecords& s) {
             RunAllTools(p);
             // The pass at 15 ends uMod instead of starting the launcher, and starts nothing
             // itself. After one second and a full interval, 15 + 1 + 10 = 26, the next pass
             // starts both the launcher and uMod.
             p.At(15, [&p] { p.EndProcess("Launcher.exe"); });
             Quit(p, s, 35);
         },
     .timeline = {"0 list", "0 list Launcher.exe", "0 list Toolbox.exe", "0 list TexMod.exe",
                  "0 list uMod.exe", "0 wait 10s", "10 list", "10 wait 10s", "15 list",
                  "15 kill uMod.exe", "15 wait 1s", "16 wait 10s", "26 list",
                  "26 start Launcher.exe", "26 list Launcher.exe", "26 start uMod.exe",
                  "26 list uMod.exe", "26 wait 10s"}},
    {.behaviour = "workaround cannot apply in the first pass: uMod's name is not known yet",
     .config = Config("interval = 10\n", "umod_cant_start_gwlauncher_workaround = 1\n"),
     .script =
         [](FakePlatform& p, SharedRecords& s) {
             // Only uMod runs at the start. The launcher is started beside it, and uMod itself
             // gets a narrow listing without a start or a kill.
             p.AddProcess("uMod.exe", 7);
             Quit(p, s, 5);
         },
     .timeline = {"0 list", "0 start Launcher.exe", "0 list Launcher.exe", "0 start Toolbox.exe",
                  "0 list Toolbox.exe", "0 start TexMod.exe", "0 list TexMod.exe",
                  "0 list uMod.exe", "0 wait 10s"}},
    {.behaviour = "workaround off: uMod keeps running and the launcher starts",
     .config = Config("interval = 10\n", "umod_cant_start_gwlauncher_workaround = False\n"),
     .script =
         [](FakePlatform& p, SharedRecords& s) {
             RunAllTools(p);
             // The launcher ends after only 5 seconds, yet gets a pass at once: the loop found it
             // running and did not start it, so the ten second rule does not hold it back.
             p.At(5, [&p] { p.EndProcess("Launcher.exe"); });
             Quit(p, s, 15);
         },
     .timeline = {"0 list", "0 list Launcher.exe", "0 list Toolbox.exe", "0 list TexMod.exe",
                  "0 list uMod.exe", "0 wait 10s", "5 list", "5 start Launcher.exe",
                  "5 list Launcher.exe", "5 wait 10s"}},
    {.behaviour = "a failed full listing: no notice, one second, then a new pass",
     .config = Config("interval = 10\n"),
     .script =
         [](FakePlatform& p, SharedRecords& s) {
             RunAllTools(p);
             p.FailListings(1, "Access is denied");
             // Set at 9 so that it hits the pass at 11. Before the first complete pass a failure
             // is retried after one second; here, after that second, a whole interval follows as
             // well, so the next listing comes at 11 + 1 + 10 = 22.
             p.At(9, [&p] { p.FailListings(1, "Access is denied"); });
             Quit(p, s, 25);
         },
     .timeline = {"0 list failed", "0 wait 1s", "1 list", "1 list Launcher.exe",
                  "1 list Toolbox.exe", "1 list TexMod.exe", "1 list uMod.exe", "1 wait 10s",
                  "11 list failed", "11 wait 1s", "12 wait 10s", "22 list", "22 wait 10s"}},
};

TEST(SupervisorLoop, FollowsItsPassesAndWaits) {
    for (const LoopCase& c : kLoopCases) {
        SCOPED_TRACE(c.behaviour);
        LoadConfig(c.config);
        FakePlatform platform;
        SharedRecords records;
        InstallTools(platform);
        c.script(platform, records);
        int endings = 0;

        // Check runs the whole supervision in virtual time and returns only when it ends, so
        // everything scheduled by the script has to be in place before this line.
        EXPECT_EQ(Main(records, platform, [&endings] { ++endings; }).Check(), c.end);
        EXPECT_EQ(platform.Timeline(), c.timeline);
        EXPECT_EQ(records.state.INITIALIZED.load(), c.initialized);
        // A quit is not an end by itself: the start-up code is told nothing.
        EXPECT_EQ(endings, 0);
    }
}

// Builds the expected lines from kToolAppearListings instead of writing out some 120 of them.
TEST(SupervisorLoop, AToolThatNeverAppearsIsGivenUpAfterSixtyListingsAndTriedOnTheNextPass) {
    LoadConfig(Config("interval = 100\n"));
    FakePlatform platform;
    SharedRecords records;
    InstallTools(platform);
    platform.NeverAppears("Toolbox.exe");
    Quit(platform, records, 200);

    EXPECT_EQ(Main(records, platform).Check(), CheckEnd::Quit);

    Lines expected = {"0 list", "0 start Launcher.exe", "0 list Launcher.exe",
                      "0 start Toolbox.exe"};
    for (int second = 0; second < kToolAppearListings; ++second) {
        expected.push_back(std::to_string(second) + " list Toolbox.exe");
        // The last listing is not followed by a wait. Sixty listings therefore take 59 seconds,
        // and the next tool starts in the same second as that last listing.
        if (second + 1 < kToolAppearListings) {
            expected.push_back(std::to_string(second) + " wait 1s");
        }
    }
    const int gave_up = kToolAppearListings - 1;
    const std::string t = std::to_string(gave_up) + " ";
    for (const std::string& line : {t + "start TexMod.exe", t + "list TexMod.exe",
                                    t + "start uMod.exe", t + "list uMod.exe", t + "wait 100s"}) {
        expected.push_back(line);
    }
    // The wait of 100 seconds starts at the moment of giving up, so with sixty listings the next
    // pass is at 59 + 100 = 159, and it tries the tool again from the start.
    const std::string next = std::to_string(gave_up + 100) + " ";
    expected.push_back(next + "list");
    expected.push_back(next + "start Toolbox.exe");
    expected.push_back(next + "list Toolbox.exe");
    expected.push_back(next + "wait 1s");
    // The quit at 200 ends the second wait for the tool.
    std::vector<std::string> timeline = platform.Timeline();
    // Guards the resize below: on a shorter timeline it would pad with empty lines instead of
    // cutting off the tail.
    ASSERT_GE(timeline.size(), expected.size());
    timeline.resize(expected.size());
    EXPECT_EQ(timeline, expected);
    EXPECT_EQ(platform.Now(), 200);
    // Giving up on a tool is silent; the start itself succeeded, so there is nothing to warn
    // about.
    EXPECT_TRUE(platform.Notices().empty());
}

TEST(SupervisorLoop, AQuitWhileWaitingForAToolEndsTheLoopThere) {
    LoadConfig(Config("interval = 10\n"));
    FakePlatform platform;
    SharedRecords records;
    InstallTools(platform);
    platform.NeverAppears("Launcher.exe");
    Quit(platform, records, 3);

    EXPECT_EQ(Main(records, platform).Check(), CheckEnd::Quit);
    // There is no listing at second 3: the quit is noticed before the loop looks for the tool
    // again, and the other three tools are not started.
    EXPECT_EQ(platform.Timeline(),
              (Lines{"0 list", "0 start Launcher.exe", "0 list Launcher.exe", "0 wait 1s",
                     "1 list Launcher.exe", "1 wait 1s", "2 list Launcher.exe", "2 wait 1s"}));
    EXPECT_EQ(platform.Now(), 3);
    // The first pass was cut off before its end, so the flag must not have been raised.
    EXPECT_FALSE(records.state.INITIALIZED.load());
}

TEST(SupervisorLoop, AQuitDuringTheWaitBetweenPassesEndsItAtOnce) {
    LoadConfig(Config("interval = 3600\n"));
    FakePlatform platform;
    SharedRecords records;
    InstallTools(platform);
    Quit(platform, records, 5);

    EXPECT_EQ(Main(records, platform).Check(), CheckEnd::Quit);
    EXPECT_EQ(platform.Timeline(), Concat({StartAllAt(0), {"0 wait 3600s"}}));
    // The clock stands at the second of the quit, which shows that the loop did not sit out the
    // 3600 seconds.
    EXPECT_EQ(platform.Now(), 5);
}

struct NarrowFailureCase {
    const char* behaviour;
    const char* image;  // whose listing fails
    // 0 means the failure is armed before the run; a later second means it is scheduled.
    int fail_at;        // virtual second of the failing listing
    // Everything up to and including the failed listing. The closing notice is left out, because
    // the test also uses these lines as what had happened when the callback ran.
    Lines timeline;
    std::string notice;
};

// Unlike a failed full listing, which is retried, a failed listing for a single tool ends
// supervision, even when the tool is an optional one.
TEST(SupervisorLoop, AFailedNarrowListingShowsItsNoticeAndEndsSupervision) {
    const NarrowFailureCase cases[] = {
        {"first listing of the launcher",
         "Launcher.exe",
         0,
         {"0 list", "0 start Launcher.exe", "0 list Launcher.exe failed"},
         kLauncherListFailed},
        {"a later listing of the launcher",
         "Launcher.exe",
         2,
         {"0 list", "0 start Launcher.exe", "0 list Launcher.exe", "0 wait 1s",
          "1 list Launcher.exe", "1 wait 1s", "2 list Launcher.exe failed"},
         kLauncherListFailed},
        {"first listing of an optional tool",
         "Toolbox.exe",
         0,
         {"0 list", "0 start Launcher.exe", "0 list Launcher.exe", "0 start Toolbox.exe",
          "0 list Toolbox.exe failed"},
         kToolboxListFailed},
    };
    for (const NarrowFailureCase& c : cases) {
        SCOPED_TRACE(c.behaviour);
        LoadConfig(Config("interval = 10\n"));
        FakePlatform platform;
        SharedRecords records;
        InstallTools(platform);
        if (c.fail_at == 0) {
            platform.FailNextListingOf(c.image, "Access is denied");
        } else {
            // Not there yet when listed before the failure, so the wait goes on until it.
            platform.NeverAppears(c.image);
            // The event at second 2 takes effect before the listing of that same second, so the
            // listings at 0 and 1 succeed without finding the tool and the third one fails.
            platform.At(c.fail_at, [&platform, &c] {
                platform.FailNextListingOf(c.image, "Access is denied");
            });
        }

        // Stores a copy of the timeline per call, which gives both the number of calls and the
        // exact point at which each one came.
        std::vector<Lines> told_at;
        Main main(records, platform, [&] { told_at.push_back(platform.Timeline()); });

        EXPECT_EQ(main.Check(), CheckEnd::ListingFailed);
        Lines expected = c.timeline;
        // Comes in the same second as the failure, but after the callback, whose copy of the
        // timeline ends just before this line.
        expected.push_back(std::to_string(c.fail_at) + " notice " + c.notice);
        EXPECT_EQ(platform.Timeline(), expected);
        EXPECT_FALSE(records.state.INITIALIZED.load());
        // Told once, with everything but the last notice done.
        EXPECT_EQ(told_at, std::vector<Lines>{c.timeline});
    }
}

TEST(SupervisorLoop, GwLauncherThatCannotStartEndsSupervisionAfterTwoNotices) {
    // The launcher entry is absent altogether, so its path cannot be read and no start is
    // attempted.
    const std::string missing_launcher = "[path]\n" + kToolboxLine + kTexmodLine + kUmodLine;
    for (const bool someone_to_tell : {true, false}) {
        SCOPED_TRACE(someone_to_tell ? "start-up is told" : "nobody to tell");
        LoadConfig(Config("interval = 10\n", "", missing_launcher));
        FakePlatform platform;
        SharedRecords records;
        InstallTools(platform);
        std::vector<Lines> told_at;
        // Stays empty in the second round. Calling an empty std::function throws, so that round
        // shows that an end with nobody to tell still returns its result and shows both notices.
        std::function<void()> tell;
        if (someone_to_tell) {
            tell = [&] { told_at.push_back(platform.Timeline()); };
        }

        EXPECT_EQ(Main(records, platform, tell).Check(), CheckEnd::LauncherFailed);
        EXPECT_EQ(platform.Timeline(), (Lines{"0 list", "0 notice " + kLauncherRetrieve,
                                              "0 notice " + kLauncherUnableToStart}));
        EXPECT_TRUE(platform.Starts().empty());
        // Start-up hears of the end between the procedure's notice and the loop's last.
        const std::vector<Lines> expected_told =
            someone_to_tell ? std::vector<Lines>{{"0 list", "0 notice " + kLauncherRetrieve}}
                            : std::vector<Lines>{};
        EXPECT_EQ(told_at, expected_told);
    }
}

// The failure does not hold up the tools after it: TexMod and uMod still start in the same pass.
// The pass at 5 tries the missing entry again and repeats both warnings.
TEST(SupervisorLoop, MissingOptionalEntryBringsItsTwoWarningsOnEveryPass) {
    const std::string missing_toolbox = "[path]\n" + kLauncherLine + kTexmodLine + kUmodLine;
    LoadConfig(Config("interval = 5\n", "", missing_toolbox));
    FakePlatform platform;
    SharedRecords records;
    InstallTools(platform);
    Quit(platform, records, 7);
    int endings = 0;

    EXPECT_EQ(Main(records, platform, [&endings] { ++endings; }).Check(), CheckEnd::Quit);
    // An optional tool's failure does not end supervision, so nothing is told.
    EXPECT_EQ(endings, 0);
    EXPECT_EQ(platform.Timeline(),
              (Lines{"0 list", "0 start Launcher.exe", "0 list Launcher.exe",
                     "0 notice " + kToolboxRetrieve, "0 notice " + kToolboxUnableToStart,
                     "0 start TexMod.exe", "0 list TexMod.exe", "0 start uMod.exe",
                     "0 list uMod.exe", "0 wait 5s", "5 list", "5 notice " + kToolboxRetrieve,
                     "5 notice " + kToolboxUnableToStart, "5 wait 5s"}));
}

TEST(SupervisorLoop, AnOptionalToolSwitchedOffIsSkippedSilently) {
    const std::string off =
        "[path]\n" + kLauncherLine + "gwtoolbox = ''\n" + kTexmodLine + "umod = ''\n";
    LoadConfig(Config("interval = 5\n", "", off));
    FakePlatform platform;
    SharedRecords records;
    InstallTools(platform);
    Quit(platform, records, 7);

    EXPECT_EQ(Main(records, platform).Check(), CheckEnd::Quit);
    // The two tools that are off leave no line at all, not even a narrow listing, and neither pass
    // shows a notice for them.
    EXPECT_EQ(platform.Timeline(),
              (Lines{"0 list", "0 start Launcher.exe", "0 list Launcher.exe", "0 start TexMod.exe",
                     "0 list TexMod.exe", "0 wait 5s", "5 list", "5 wait 5s"}));
}

struct IntervalCase {
    const char* keepalive;
    // Every wait of the run is compared with this, not just the first.
    std::string first_wait;
    bool warns;
};

// 2.5 becomes 3 seconds, and 0.1, zero and negative numbers all become the shortest wait of one
// second without a warning. Only a missing entry or one that is not a number, True included, falls
// back to 60 seconds and warns.
TEST(SupervisorLoop, IntervalGivesWholeSecondWaitsAndAnUnreadableOneWarnsOnce) {
    const IntervalCase cases[] = {
        {"interval = 2.5\n", "wait 3s", false},
        {"interval = 7\n", "wait 7s", false},
        {"interval = 0.1\n", "wait 1s", false},
        {"interval = 0\n", "wait 1s", false},
        {"interval = -4\n", "wait 1s", false},
        {"interval = -0.5\n", "wait 1s", false},
        {"", "wait 60s", true},
        {"interval = None\n", "wait 60s", true},
        {"interval = 'thirty'\n", "wait 60s", true},
        {"interval = True\n", "wait 60s", true},
        {"interval = [30]\n", "wait 60s", true},
    };
    for (const IntervalCase& c : cases) {
        SCOPED_TRACE(c.keepalive);
        LoadConfig(Config(c.keepalive));
        FakePlatform platform;
        SharedRecords records;
        InstallTools(platform);
        // With all four running already, the loop does not wait for tools to appear, so every wait
        // line in the record is one between passes.
        RunAllTools(platform);
        // Three passes, so every wait is seen to have the same length.
        platform.At(200, [&records] { records.state.RequestExit(); });

        EXPECT_EQ(Main(records, platform).Check(), CheckEnd::Quit);
        const Lines timeline = platform.Timeline();
        Lines notices;
        Lines waits;
        for (const std::string& line : timeline) {
            // Drops the second and the blank after it, so "60 wait 60s" becomes "wait 60s" and
            // waits from different passes can be compared.
            const std::string what = line.substr(line.find(' ') + 1);
            if (what.rfind("notice ", 0) == 0) {
                notices.push_back(what.substr(7));
            } else if (what.rfind("wait ", 0) == 0) {
                waits.push_back(what);
            }
        }
        // The run has several passes with the same unreadable interval, so a single entry here
        // means that the warning is not repeated.
        EXPECT_EQ(notices, c.warns ? Lines{kIntervalWarning} : Lines{});
        // Even the longest interval here gives enough: waits of 60 seconds begin at 0, 60, 120 and
        // 180 before the quit at 200.
        ASSERT_GE(waits.size(), 3u);
        for (const std::string& wait : waits) {
            EXPECT_EQ(wait, c.first_wait);
        }
        if (c.warns) {
            // After the first pass, right before the first wait.
            const auto first_wait_line =
                std::find_if(timeline.begin(), timeline.end(),
                             [](const auto& l) { return l.find(" wait ") != std::string::npos; });
            // Without a line before the first wait, the step back below would leave the vector.
            ASSERT_NE(first_wait_line, timeline.begin());
            EXPECT_EQ(*(first_wait_line - 1), "0 notice " + kIntervalWarning);
        }
    }
}

// The cases are written positionally, so the two fields with defaults must stay last; only the
// launcher case sets them.
struct WarningOrderCase {
    const char* behaviour;
    std::function<void(FakePlatform&)> script;
    Lines timeline;
    std::string paths = kAllPaths;
    CheckEnd end = CheckEnd::Quit;
};

TEST(SupervisorLoop, TheIntervalWarningWaitsForTheFirstCompletePassAndComesBeforeTheFirstWait) {
    const WarningOrderCase cases[] = {
        {"nothing running: the four start first", [](FakePlatform&) {},
         Concat({StartAllAt(0),
                 {"0 notice " + kIntervalWarning, "0 wait 60s", "60 list", "60 wait 60s"}})},
        {"a failed first listing is no complete pass",
         [](FakePlatform& p) { p.FailListings(1, "Access is denied"); },
         Concat({{"0 list failed", "0 wait 1s"},
                 StartAllAt(1),
                 {"1 notice " + kIntervalWarning, "1 wait 60s", "61 list", "61 wait 60s"}})},
        {"a launcher that cannot start ends supervision before any wait, and the warning with it",
         [](FakePlatform&) {},
         {"0 list", "0 notice " + kLauncherRetrieve, "0 notice " + kLauncherUnableToStart},
         "[path]\n" + kToolboxLine + kTexmodLine + kUmodLine,
         CheckEnd::LauncherFailed},
    };
    for (const WarningOrderCase& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // Keep-alive is on but no interval is given, which is what triggers the warning in each
        // case that gets as far as a wait.
        LoadConfig(Config("active = True\n", "", c.paths));
        FakePlatform platform;
        SharedRecords records;
        InstallTools(platform);
        c.script(platform);
        // Late enough for the second pass at 60 or 61 and early enough to end the wait after it.
        // The launcher case is over at second 0 and does not reach it.
        Quit(platform, records, 100);

        EXPECT_EQ(Main(records, platform).Check(), c.end);
        EXPECT_EQ(platform.Timeline(), c.timeline);
    }
}

TEST(SupervisorLoop, KeepAliveOffNeedsNoInterval) {
    // The interval is missing here too, but as no timed wait is needed, no warning may appear.
    LoadConfig(Config("active = False\n"));
    FakePlatform platform;
    SharedRecords records;
    InstallTools(platform);
    Quit(platform, records, 10);

    EXPECT_EQ(Main(records, platform).Check(), CheckEnd::Quit);
    EXPECT_TRUE(platform.Notices().empty());
    EXPECT_EQ(platform.Timeline(), Concat({StartAllAt(0), {"0 wait until request"}}));
}

TEST(SupervisorLoop, EachPassStoresItsListingForTheStartProcedures) {
    LoadConfig(Config("interval = 10\n"));
    FakePlatform platform;
    SharedRecords records;
    InstallTools(platform);
    RunAllTools(platform);
    std::optional<process::Listing> seen_in_wait;
    // Second 5 lies in the wait between the passes at 0 and 10, so this sees what the first pass
    // left behind. The value is read before the exit is requested and kept in a local for the
    // checks after the run.
    platform.At(5, [&] {
        seen_in_wait = records.state.ProcessNameList();
        records.state.RequestExit();
    });

    EXPECT_EQ(Main(records, platform).Check(), CheckEnd::Quit);
    ASSERT_TRUE(seen_in_wait.has_value());
    // get_if gives null if the stored listing is a failure, so the assertion below reports it
    // where std::get would throw.
    const auto* snapshot = std::get_if<process::ProcessSnapshot>(&*seen_in_wait);
    ASSERT_NE(snapshot, nullptr);
    for (const char* image : kImages) {
        EXPECT_TRUE(snapshot->contains(image)) << image;
    }
    // And the slots now hold the names the tray needs.
    EXPECT_EQ(records.state.ImageName(Slot::UMOD_EXE), "uMod.exe");
}

}  // namespace
}  // namespace supervision
