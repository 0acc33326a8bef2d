// Toolbox put into each Guild Wars client, against the fake platform and its scripted game, in
// virtual time: which clients get a launch and when, what the events, balloons and status say,
// and what the loop, the restarts and Quit leave alone.

#include "supervision/toolbox_in_clients.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fake_game.h"
#include "fake_platform.h"
#include "config_on_disk.h"
#include "four_tools.h"
#include "supervision/client_news.h"
#include "supervision/player_actions.h"
#include "supervision/supervisor.h"
#include "tray/status_text.h"

namespace supervision {
namespace {

using fakes::FakeGame;
using fakes::FakePlatform;
using Lines = std::vector<std::string>;

// Runs the supervision loop over a fake platform whose game clients follow a script. A World ties
// the platform, the shared records, the clients' watch and the player's actions together; a test
// starts clients, schedules what happens at which virtual second, arranges the exit and then calls
// Run. Afterwards it reads the launches from the platform's timeline and the events and balloons
// from the news, while a status from mid-run has to be taken by a scheduled action. Some tests do
// without the loop and check the launch arguments, the choice of clients that are due, and the
// clients' record. One lets the game change on a second thread while the loop runs.
constexpr const char* kClientMode = "gwtoolbox_in_each_client = True\n";

// The four tools in C:\Tools, GW Launcher, OpenTexMod and uMod running; the game's watch set up
// as the program sets it up.
struct World {
    // Without arguments a World is in client mode with a check every 60 s; an empty `settings`
    // leaves GWToolbox an ordinary tool.
    explicit World(const std::string& settings = kClientMode,
                   const std::string& keepalive = "interval = 60\n") {
        fakes::StartWithFourTools(records.settings, platform,
                                  fakes::FourToolsConfig(keepalive, settings));
        // Toolbox.exe is left out on purpose: as an ordinary tool it is then for the loop to
        // start, and in client mode nothing should start it as a tool.
        platform.AddProcess("Launcher.exe", 100);
        platform.AddProcess("TexMod.exe", 102);
        platform.AddProcess("uMod.exe", 103);
        // The clients are marked as watched only if the platform accepted the watch.
        if (platform.WatchClients(watch)) {
            records.clients.SetWatched();
        }
    }
    FakeGame& game() { return platform.Game(); }
    CheckEnd Run() { return Main(records, platform).Check(); }
    void QuitAt(int second) {
        // The action keeps a pointer to this World, so the World must stay where it is until the
        // run is over.
        platform.At(second, [this] { records.state.RequestExit(); });
    }
    // The launches as "second arguments".
    Lines Launches() const {
        Lines launches;
        for (const std::string& line : platform.Timeline()) {
            if (line.find(" launch ") != std::string::npos) {
                launches.push_back(line);
            }
        }
        return launches;
    }
    // The recent events without their time of day.
    Lines Events() const {
        Lines events;
        for (const std::string& line : records.news.RecentEvents(200)) {
            // The time of day and the blank after it take nine characters; substr would throw for
            // a line shorter than that.
            events.push_back(line.substr(9));
        }
        return events;
    }
    bool HasEvent(const std::string& text) const {
        const Lines events = Events();
        // Compares whole events, so a text with anything before or after it does not count.
        return std::find(events.begin(), events.end(), text) != events.end();
    }
    std::string Status() { return tray::StatusText(TakeStatus(records.Status())); }

    // The order of these members matters: the watch and the actions are built from the platform
    // and the records, which therefore come first and are destroyed last.
    FakePlatform platform;
    SharedRecords records;
    ClientNews watch{records.clients, records.news, platform};
    PlayerActions actions{records, platform};
};

// The script runs before the loop does, so what it calls directly holds from second 0 and what it
// passes to At happens later. The expected launches are the full list, seconds included.
struct LaunchCase {
    const char* behaviour;
    std::function<void(World&)> script;
    Lines launches;
};

// The seconds follow from a launch taking one second and the 60 s wait beginning after it. Two
// clients at the start are served at 0 and 1. With one client the next check comes at 61, and if
// that launches again, the one after it at 122.
const LaunchCase kLaunchCases[] = {
    {.behaviour = "two ready clients at start: one launch each, /pid first",
     .script =
         [](World& w) {
             w.game().StartClient(7001);
             w.game().StartClient(7002);
             w.QuitAt(130);
         },
     .launches = {"0 launch Toolbox.exe /pid 7001 /quiet", "1 launch Toolbox.exe /pid 7002 /quiet"}},
    {.behaviour = "no client: no launch, however many checks",
     .script = [](World& w) { w.QuitAt(200); },
     .launches = {}},
    {.behaviour = "a client started later gets it at once, not at the next check",
     .script =
         [](World& w) {
             // Between two ordinary checks, so a launch at 20 can only come from the client's
             // arrival.
             w.platform.At(20, [&w] { w.game().StartClient(7001); });
             w.QuitAt(130);
         },
     .launches = {"20 launch Toolbox.exe /pid 7001 /quiet"}},
    {.behaviour = "a client without its window gets nothing until it shows one",
     .script =
         [](World& w) {
             // The false starts the client without a window. Its window at 75 falls between checks
             // too, so the launch at 75 answers the window itself.
             w.game().StartClient(7001, false);
             w.platform.At(75, [&w] { w.game().ShowWindow(7001); });
             w.QuitAt(130);
         },
     .launches = {"75 launch Toolbox.exe /pid 7001 /quiet"}},
    {.behaviour = "a client that has Toolbox already gets no launch",
     .script =
         [](World& w) {
             w.game().StartClient(7001);
             w.game().LoadToolbox(7001);
             w.QuitAt(130);
         },
     .launches = {}},
    {.behaviour = "Toolbox closed inside the game is back at the next ordinary check",
     .script =
         [](World& w) {
             w.game().StartClient(7001);
             // Losing Toolbox starts no pass of its own: nothing happens at 30, and the client is
             // served at the check at 61.
             w.platform.At(30, [&w] { w.game().UnloadToolbox(7001); });
             w.QuitAt(130);
         },
     .launches = {"0 launch Toolbox.exe /pid 7001 /quiet", "61 launch Toolbox.exe /pid 7001 /quiet"}},
    {.behaviour = "a launcher that fails: tried at each ordinary check, stopped after three",
     .script =
         [](World& w) {
             w.game().SetLauncher(FakeGame::Launcher::Fails, 1);
             w.game().StartClient(7001);
             // After the third failure at 122 there are further checks from 183 on; ending at 400
             // gives them time to show that no fourth launch comes.
             w.QuitAt(400);
         },
     .launches = {"0 launch Toolbox.exe /pid 7001 /quiet", "61 launch Toolbox.exe /pid 7001 /quiet",
                  "122 launch Toolbox.exe /pid 7001 /quiet"}},
    {.behaviour = "a failed client is not tried again when another client shows up",
     .script =
         [](World& w) {
             w.game().SetLauncher(FakeGame::Launcher::Fails, 1);
             w.game().StartClient(7001);
             // The newcomer brings a pass at 10, which must serve 7002 alone. The run ends at 50,
             // before an ordinary check could rightly try 7001 again.
             w.platform.At(10, [&w] { w.game().StartClient(7002); });
             w.QuitAt(50);
         },
     .launches = {"0 launch Toolbox.exe /pid 7001 /quiet", "10 launch Toolbox.exe /pid 7002 /quiet"}},
    {.behaviour = "a launcher still open after 30 s: no second launch while it runs",
     .script =
         [](World& w) {
             w.game().SetLauncher(FakeGame::Launcher::StaysOpen);
             w.game().StartClient(7001);
             // The first launch is given up as open at 30, so the checks come at 90 and 150. At 90
             // the old launcher still runs and blocks a new one; it ends at 100, and 150 is the
             // first check that may launch.
             w.platform.At(100, [&w] {
                 w.game().SetLauncher(FakeGame::Launcher::PutsIn);
                 w.game().EndStuckLaunchers();
             });
             w.QuitAt(200);
         },
     .launches = {"0 launch Toolbox.exe /pid 7001 /quiet", "150 launch Toolbox.exe /pid 7001 /quiet"}},
    {.behaviour = "a client run as administrator gets no launch",
     .script =
         [](World& w) {
             w.game().StartClient(7001);
             w.game().RunAsAdministrator(7001);
             w.QuitAt(130);
         },
     .launches = {}},
    {.behaviour = "paused: a client gets nothing, also after Toolbox went",
     .script =
         [](World& w) {
             w.game().StartClient(7001);
             // The launch at 0 is already done by now, so the pause has to hold back two clients:
             // 7001, which loses Toolbox, and 7002, which is new.
             w.platform.At(10, [&w] { w.actions.TogglePause(); });
             w.platform.At(20, [&w] {
                 w.game().UnloadToolbox(7001);
                 w.game().StartClient(7002);
             });
             w.QuitAt(130);
         },
     .launches = {"0 launch Toolbox.exe /pid 7001 /quiet"}},
    {.behaviour = "Restart GWToolbox puts it into every client without it, at once",
     .script =
         [](World& w) {
             w.game().StartClient(7001);
             w.platform.At(20, [&w] { w.game().UnloadToolbox(7001); });
             // Ending at 50 keeps the check at 61 out of the run, so the launch at 30 is the
             // restart's doing.
             w.platform.At(30, [&w] { w.actions.RestartTool(Tool::GwToolbox); });
             w.QuitAt(50);
         },
     .launches = {"0 launch Toolbox.exe /pid 7001 /quiet", "30 launch Toolbox.exe /pid 7001 /quiet"}},
    {.behaviour = "Restart all tries a client that had failed three times again",
     .script =
         [](World& w) {
             w.game().SetLauncher(FakeGame::Launcher::Fails, 1);
             w.game().StartClient(7001);
             // The three failures at 0, 61 and 122 have stopped the tries by now. The launcher is
             // mended before the restart, so that the one launch at 200 succeeds.
             w.platform.At(200, [&w] {
                 w.game().SetLauncher(FakeGame::Launcher::PutsIn);
                 w.actions.RestartAll();
             });
             w.QuitAt(230);
         },
     .launches = {"0 launch Toolbox.exe /pid 7001 /quiet", "61 launch Toolbox.exe /pid 7001 /quiet",
                  "122 launch Toolbox.exe /pid 7001 /quiet", "200 launch Toolbox.exe /pid 7001 /quiet"}},
};

TEST(ToolboxInClients, EachReadyClientWithoutToolboxGetsOneLaunchWhenDue) {
    for (const LaunchCase& c : kLaunchCases) {
        SCOPED_TRACE(c.behaviour);
        // A fresh World for each row: virtual time, clients and counted failures must not carry
        // over.
        World w;
        c.script(w);
        EXPECT_EQ(w.Run(), CheckEnd::Quit);
        EXPECT_EQ(w.Launches(), c.launches);
        // The launcher is never a tool: not started as one, not watched, its end never told.
        for (const auto& start : w.platform.Starts()) {
            EXPECT_NE(start.name, "Toolbox.exe");
        }
        EXPECT_FALSE(w.platform.Watched(Slot::GW_TOOLBOX_EXE));
        for (const std::string& event : w.Events()) {
            EXPECT_EQ(event.find("GWToolbox ended"), std::string::npos) << event;
        }
    }
}

TEST(ToolboxInClients, EventsBalloonAndStatusSayWhereToolboxIs) {
    World w;
    w.game().StartClient(7001);
    w.game().StartClient(7002);
    w.game().RunAsAdministrator(7002);
    // 7001 got its launch at second 0, while the launcher still worked; from here on launches
    // fail, which leaves 7003 as the client that cannot be served.
    w.platform.At(10, [&w] { w.game().SetLauncher(FakeGame::Launcher::Fails, 1); });
    w.platform.At(20, [&w] { w.game().StartClient(7003); });
    // Late enough for all three tries, which are a check apart, to have failed before the client
    // ends.
    w.platform.At(400, [&w] { w.game().EndClient(7003, 0xC0000005); });
    std::string status_at_30;
    // Taken during the run, because 7003 is gone by its end.
    w.platform.At(30, [&w, &status_at_30] { status_at_30 = w.Status(); });
    w.QuitAt(450);
    ASSERT_EQ(w.Run(), CheckEnd::Quit);

    EXPECT_TRUE(w.HasEvent("Guild Wars started (pid 7001)."));
    EXPECT_TRUE(w.HasEvent("GWToolbox put into Guild Wars (pid 7001)."));
    EXPECT_TRUE(w.HasEvent("GWToolbox could not be put into Guild Wars (pid 7003): its launcher "
                           "ended, exit code 1."));
    EXPECT_TRUE(w.HasEvent("Guild Wars (pid 7003) ended after 5 min 0 s: crashed: access "
                           "violation (0xC0000005)."));
    const Lines events = w.Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), CannotLookEvent(7002)), 1)
        << "told once, however many checks look";
    EXPECT_EQ(std::count(events.begin(), events.end(),
                         "GWToolbox could not be put into Guild Wars (pid 7003): its launcher "
                         "ended, exit code 1."),
              3);
    // The exact list: three failures bring one balloon between them, and neither the client run as
    // administrator nor the crash of 7003 adds another.
    EXPECT_EQ(w.records.news.TakeBalloons(), std::vector<Balloon>{ToolboxGaveUpBalloon(7003)});

    // The line breaks at both ends pin the whole line. 7003 has failed once by now, but it is not
    // named as failed while tries are left.
    EXPECT_NE(status_at_30.find("\nGWToolbox: in 1 of 3 clients; cannot look into pid 7002 "
                                "(administrator)\n"),
              std::string::npos)
        << status_at_30;
    EXPECT_NE(status_at_30.find("\nGuild Wars: pid 7001, 7002, 7003"), std::string::npos)
        << status_at_30;
}

TEST(ToolboxInClients, StatusWaitsForTheGameAndMarksAClientWithoutItsWindow) {
    World w;
    std::string no_game;
    w.platform.At(5, [&w, &no_game] { no_game = w.Status(); });
    w.platform.At(10, [&w] { w.game().StartClient(7001, false); });
    std::string starting;
    // The check at 60 has passed, and without a window the client must still be shown as starting.
    // It counts all the same: "0 of 1 client", in the singular.
    w.platform.At(70, [&w, &starting] { starting = w.Status(); });
    w.QuitAt(80);
    ASSERT_EQ(w.Run(), CheckEnd::Quit);
    EXPECT_NE(no_game.find("\nGWToolbox: waiting for Guild Wars\n"), std::string::npos) << no_game;
    EXPECT_EQ(no_game.find("Guild Wars: pid"), std::string::npos) << no_game;
    EXPECT_NE(starting.find("\nGWToolbox: in 0 of 1 client\n"), std::string::npos) << starting;
    EXPECT_NE(starting.find("\nGuild Wars: pid 7001 (starting)"), std::string::npos) << starting;
}

TEST(ToolboxInClients, SwitchedOffGWToolboxIsATool) {
    // The entry left out and the entry set to False must act alike.
    for (const char* settings : {"", "gwtoolbox_in_each_client = False\n"}) {
        SCOPED_TRACE(settings);
        World w(settings);
        // A client is there and ready, so the absence of launches is due to the setting and not to
        // a lack of clients.
        w.game().StartClient(7001);
        w.QuitAt(30);
        ASSERT_EQ(w.Run(), CheckEnd::Quit);
        EXPECT_TRUE(w.Launches().empty());
        const auto starts = w.platform.Starts();
        EXPECT_EQ(std::count_if(starts.begin(), starts.end(),
                                [](const auto& s) { return s.name == "Toolbox.exe"; }),
                  1);
        EXPECT_EQ(w.Status().find("GWToolbox: running") != std::string::npos, true) << w.Status();
    }
}

// A launcher that ended with 0 while no look into its client could tell (its module list caught
// as it changed): no failure yet and no second launch; the next look decides, and tells.
TEST(ToolboxInClients, ALaunchWhoseClientCannotBeLookedIntoYetIsDecidedByTheNextLook) {
    struct Case {
        const char* behaviour;
        FakeGame::Launcher launcher;
        Lines told;
    } cases[] = {
        {"Toolbox is in after all", FakeGame::Launcher::PutsIn,
         {"GWToolbox put into Guild Wars (pid 7001)."}},
        {"Toolbox is not in", FakeGame::Launcher::ExitsZero,
         {"GWToolbox could not be put into Guild Wars (pid 7001): its launcher ended (exit code "
          "0), but Toolbox is not in the client."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        World w;
        w.game().SetLauncher(c.launcher);
        w.game().StartClient(7001);
        w.game().LooksCannotTellAfterLaunch(7001, 3);
        // Counted at 30, when the launcher has ended but the check after it has not come, to prove
        // that the outcome is held back and not told early.
        std::size_t told_before_the_check = 0;
        w.platform.At(30, [&w, &told_before_the_check] {
            for (const std::string& event : w.Events()) {
                // rfind with position 0 matches only at the start of the text, so events that
                // merely mention GWToolbox are not counted.
                told_before_the_check += event.rfind("GWToolbox", 0) == 0 ? 1 : 0;
            }
        });
        w.QuitAt(70);
        ASSERT_EQ(w.Run(), CheckEnd::Quit);
        Lines told;
        for (const std::string& event : w.Events()) {
            if (event.rfind("GWToolbox", 0) == 0) {
                told.push_back(event);
            }
        }
        EXPECT_EQ(told_before_the_check, 0u) << "nothing is told before a look can tell";
        EXPECT_EQ(told, c.told);
        // This holds for the failure as well: the check that finds Toolbox missing records it and
        // does not launch again in the same pass.
        EXPECT_EQ(w.Launches(), Lines{"0 launch Toolbox.exe /pid 7001 /quiet"});
    }
}

TEST(ToolboxInClients, TurnedOnByAReloadPutsItIntoTheRunningClientsAtThatPass) {
    World w("");
    w.game().StartClient(7001);
    w.platform.At(20, [&w] {
        const std::string text = fakes::FourToolsConfig("interval = 60\n", kClientMode);
        // The text is only written to the file here; Reload has to read it, judge it and bring the
        // pass that launches at 20.
        fakes::WriteConfigText(text);
        EXPECT_EQ(w.actions.Reload(), std::nullopt);
    });
    w.QuitAt(40);
    ASSERT_EQ(w.Run(), CheckEnd::Quit);
    EXPECT_EQ(w.Launches(), Lines{"20 launch Toolbox.exe /pid 7001 /quiet"});
}

TEST(ToolboxInClients, QuitWithCloseAllEndsNeitherAClientNorALauncher) {
    World w(std::string(kClientMode) + "close_all_executables_on_exit = True\n");
    w.game().StartClient(7001);
    // A Toolbox.exe that runs at Quit is a launcher in this mode, so it must be missing from the
    // kills below although all tools are to be closed.
    w.platform.AddProcess("Toolbox.exe", 101);
    w.platform.At(10, [&w] {
        // The tools are ended before the exit is requested, while the loop is still there.
        EXPECT_EQ(w.actions.EndToolsBeforeQuit(), std::nullopt);
        w.actions.Quit();
    });
    ASSERT_EQ(w.Run(), CheckEnd::Quit);
    EXPECT_EQ(w.platform.Kills(), (Lines{"Launcher.exe", "TexMod.exe", "uMod.exe"}));
    EXPECT_TRUE(w.game().Running(7001));
}

TEST(ToolboxInClients, LaunchArgumentsPutThePidFirstThenTheToolsOwn) {
    // With no arguments of the tool's own, no blank is left at the end.
    EXPECT_EQ(LaunchArguments(42, ""), "/pid 42 /quiet");
    EXPECT_EQ(LaunchArguments(42, "/noupdate \"a b\""), "/pid 42 /quiet /noupdate \"a b\"");
}

TEST(ToolboxInClients, ClientsDueFollowTheirTriggerAndTheirLastFailure) {
    using std::chrono::seconds;
    GameClient fresh;
    fresh.id = {1, 1};
    fresh.ready = true;
    fresh.toolbox = ToolboxIn::Missing;
    GameClient failed = fresh;
    // Failed at second 100. With the 60 s interval used below, an ordinary pass may try it again
    // at 160, and already at 159.
    failed.id = {2, 2};
    failed.failures = 1;
    failed.last_failure = seconds(100);
    GameClient not_ready = fresh;
    not_ready.id = {3, 3};
    not_ready.ready = false;
    // While waits_for_player is set, this client is due under no trigger, not even Player.
    GameClient waiting = failed;
    waiting.id = {4, 4};
    waiting.failures = 3;
    waiting.waits_for_player = true;
    GameClient has_it = fresh;
    has_it.id = {5, 5};
    has_it.toolbox = ToolboxIn::In;
    const std::vector<GameClient> clients{fresh, failed, not_ready, waiting, has_it};
    struct Case {
        ToolboxTrigger trigger;
        int now;
        std::vector<std::uint32_t> due;
    } cases[] = {
        {ToolboxTrigger::NewClient, 200, {1}},
        {ToolboxTrigger::Pass, 130, {1}},
        {ToolboxTrigger::Pass, 159, {1, 2}},  // a second early: the checks' own jitter
        {ToolboxTrigger::Pass, 160, {1, 2}},
        {ToolboxTrigger::Player, 101, {1, 2}},
    };
    // The failed client shows what a trigger does: a new client leaves it out even 100 s after its
    // failure, a pass at 130 finds it too early, and the player gets it tried after one second.
    // The fresh client is due in every row, and the clients without a window or with Toolbox in
    // none.
    for (const Case& c : cases) {
        EXPECT_EQ(ClientsDue(clients, c.trigger, seconds(c.now), seconds(60)), c.due) << c.now;
    }
}

TEST(TextureTools, AnEndWhileTheGameRunsIsToldOnceAndItsRestartNotAgain) {
    World w("");
    w.game().StartClient(7001);
    // uMod ends while a client runs, and the run goes on past the next check. The loss is to be
    // told once, and the loop's start of uMod must not bring the second kind of event on top.
    w.platform.At(30, [&w] { w.platform.EndProcess("uMod.exe", 0); });
    w.QuitAt(100);
    ASSERT_EQ(w.Run(), CheckEnd::Quit);
    const Lines events = w.Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), TexturesLostEvent(Slot::UMOD_EXE)), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), TexturesNotInClientsEvent(Slot::UMOD_EXE)),
              0);
    const std::vector<Balloon> balloons = w.records.news.TakeBalloons();
    EXPECT_EQ(std::count(balloons.begin(), balloons.end(), TexturesLostBalloon(Slot::UMOD_EXE)), 1);
}

TEST(TextureTools, RestartEntriesAndStartsWhileTheGameRunsAreTold) {
    struct Case {
        const char* behaviour;
        bool client;
        std::function<void(World&)> action;
        Lines told;
    } cases[] = {
        {"its restart entry while a client runs", true,
         [](World& w) { w.actions.RestartTool(Tool::Umod); },
         {TexturesLostEvent(Slot::UMOD_EXE)}},
        {"its restart entry with no client", false,
         [](World& w) { w.actions.RestartTool(Tool::Umod); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        World w("");
        if (c.client) {
            w.game().StartClient(7001);
        }
        w.platform.At(20, [&w, &c] { c.action(w); });
        w.QuitAt(40);
        ASSERT_EQ(w.Run(), CheckEnd::Quit);
        Lines told;
        for (const std::string& event : w.Events()) {
            // Collects by a phrase and not by a whole event, so an unexpected event about the
            // running game would make the comparison fail as well.
            if (event.find("Guild Wars runs") != std::string::npos) {
                told.push_back(event);
            }
        }
        EXPECT_EQ(told, c.told);
    }
    // A texture tool that Tarrowind starts while a client already runs.
    World w("");
    // uMod is gone and the client is there before the loop begins, so it is the loop's own start
    // of uMod that must be told as not reaching that client.
    w.platform.EndProcess("uMod.exe");
    w.game().StartClient(7001);
    w.QuitAt(10);
    ASSERT_EQ(w.Run(), CheckEnd::Quit);
    EXPECT_TRUE(w.HasEvent(TexturesNotInClientsEvent(Slot::UMOD_EXE)));
}

}  // namespace
}  // namespace supervision

namespace supervision {
namespace {

// The clients' watch reports on a thread of its own while the loop's passes look at the same
// clients: run under ThreadSanitizer as well. However the two interleave, every client that
// ended is gone from the record in the end, and each got at most one launch.
TEST(ToolboxInClients, AWatchOnItsOwnThreadAndTheLoopAgreeOnTheClients) {
    // A short interval gives many passes for the other thread's changes to fall into.
    World w(kClientMode, "interval = 1\n");
    std::thread watch([&w] {
        for (std::uint32_t pid = 8000; pid < 8300; ++pid) {
            // The mix covers several lives: 8000 has its window from the start, 8001 gets it
            // later, and 8003 ends without ever showing one.
            w.game().StartClient(pid, pid % 2 == 0);
            if (pid % 3 == 0) {
                w.game().ShowWindow(pid);
            }
            w.game().EndClient(pid, pid % 5);
        }
        w.game().StartClient(9001);
        // Requested by this thread once its last client is started, so the loop cannot end before
        // all the changes have been made.
        w.records.state.RequestExit();
    });
    EXPECT_EQ(w.Run(), CheckEnd::Quit);
    // Joined before the records are read, so nothing changes them during the checks.
    watch.join();
    // A last look, as the next pass would take it.
    LookAtClients(ClientRecordsOf(w.records), w.platform, true);
    const std::vector<GameClient> left = w.records.clients.Clients();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].id.pid, 9001u);
    Lines launches = w.Launches();
    // Sorted by the part from " launch " on, without the second. Two launches for the same pid
    // become neighbours, which is all that the loop below compares; with fewer than two launches
    // it compares nothing.
    std::sort(launches.begin(), launches.end(), [](const std::string& a, const std::string& b) {
        return a.substr(a.find(" launch ")) < b.substr(b.find(" launch "));
    });
    for (std::size_t i = 1; i < launches.size(); ++i) {
        EXPECT_NE(launches[i].substr(launches[i].find(" launch ")),
                  launches[i - 1].substr(launches[i - 1].find(" launch ")));
    }
}

}  // namespace
}  // namespace supervision

namespace supervision {
namespace {

// The status follows every change of what it shows of a client, and only those.
TEST(GameClientsRecord, TellsTheStatusOfEachChangeItShows) {
    struct Case {
        const char* change;
        void (*apply)(GameClient&);
        bool told;
    } cases[] = {
        {"ready", [](GameClient& c) { c.ready = true; }, true},
        {"Toolbox found in it", [](GameClient& c) { c.toolbox = ToolboxIn::In; }, true},
        {"waits for the player", [](GameClient& c) { c.waits_for_player = true; }, true},
        {"a launcher left open", [](GameClient& c) { c.stuck_launcher = {{9, 9}}; }, true},
        {"a failure counted", [](GameClient& c) { c.failures += 1; }, false},
        {"a launch under way", [](GameClient& c) { c.launching = true; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        Wake wake;
        StatusSignal status(wake);
        GameClients clients(wake, status);
        ASSERT_TRUE(clients.Add({7, 7}));
        // Read after Add, so that a change told for the new client itself is not taken for the one
        // under test.
        const std::uint64_t before = status.Generation();
        // Update reports that the client is known, not that the status changed: it is true for the
        // untold changes as well.
        EXPECT_TRUE(clients.Update(7, [&c](GameClient& client) { c.apply(client); }));
        EXPECT_EQ(status.Generation() != before, c.told);
    }
    Wake wake;
    StatusSignal status(wake);
    GameClients clients(wake, status);
    EXPECT_FALSE(clients.Update(7, [](GameClient&) {})) << "not known";
    ASSERT_TRUE(clients.Add({7, 7}));
    EXPECT_FALSE(clients.Add({7, 7})) << "known already";
    // Removing must leave a memory of the identity: {7, 7} stays refused afterwards, while {7, 8},
    // with the same pid but another second part, is accepted.
    ASSERT_TRUE(clients.Remove(7));
    EXPECT_FALSE(clients.Add({7, 7})) << "a listing taken before its end still names it";
    EXPECT_TRUE(clients.Add({7, 8})) << "a later process under the same id";
}

}  // namespace
}  // namespace supervision
