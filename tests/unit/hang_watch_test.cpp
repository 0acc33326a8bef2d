// The hang checks beside the loop, against the fake platform in virtual time: a round of checks
// runs every five virtual seconds, as the checks' own thread runs them on Windows. A tool whose
// windows answer none of the checks for the hang time is ended, that process alone, and the
// loop starts it again at once as a keep-alive restart.

#include "supervision/hang_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "fake_platform.h"
#include "four_tools.h"
#include "supervision/player_actions.h"
#include "supervision/shared_records.h"
#include "supervision/status_view.h"
#include "supervision/supervisor.h"
#include "tray/status_text.h"
#include "tray/tray_menu.h"

namespace tray {
namespace {

using fakes::FakePlatform;
using supervision::HangRecords;
using supervision::HangWatch;
using supervision::Main;
using supervision::SharedRecords;
using supervision::Slot;
using supervision::WindowsAnswer;
using Lines = std::vector<std::string>;

using fakes::kFourToolImages;

std::string Config(const std::string& keepalive) {
    return fakes::FourToolsConfig(keepalive);
}

void StartWith(SharedRecords& records, FakePlatform& platform, const std::string& text) {
    fakes::StartWithFourTools(records.settings, platform, text);
}

// The whole status, as the tray shows it.
std::string Status(SharedRecords& records) {
    return StatusText(supervision::TakeStatus(records.Status()));
}

// A round of checks every five seconds from second 5 to `last`; and what uMod's status line
// read after each round.
class Rounds {
  public:
    Rounds(SharedRecords& records, FakePlatform& platform, int last)
        : watch_(HangRecords::Of(records), platform) {
        for (int second = 5; second <= last; second += 5) {
            platform.At(second, [this, &records, second] {
                watch_.CheckRound();
                const std::string text = Status(records);
                umod_[second] = text.substr(text.rfind('\n') + 1);
            });
        }
    }
    std::string UmodAt(int second) const {
        const auto found = umod_.find(second);
        return found == umod_.end() ? "(no round)" : found->second;
    }

  private:
    HangWatch watch_;
    std::map<int, std::string> umod_;
};

// The seconds at which the timeline shows `what` (e.g. "end 5003").
std::vector<std::int64_t> SecondsOf(const FakePlatform& platform, const std::string& what) {
    std::vector<std::int64_t> seconds;
    for (const std::string& line : platform.Timeline()) {
        const std::size_t space = line.find(' ');
        if (line.substr(space + 1) == what) {
            seconds.push_back(std::stoll(line.substr(0, space)));
        }
    }
    return seconds;
}

TEST(HangWatch, AToolSilentForTheWholeHangTimeIsEndedAndStartedAgainAsAKeepAliveRestart) {
    FakePlatform platform;
    SharedRecords records;
    StartWith(records, platform, Config("interval = 60\nrestart_hung_after = 15\n"));
    for (const char* image : kFourToolImages) {
        platform.SetWindows(image, WindowsAnswer::Answered);
    }
    Rounds rounds(records, platform, 50);
    // uMod freezes at second 18.
    platform.At(18, [&] { platform.SetWindows("uMod.exe", WindowsAnswer::NoAnswer); });
    // The copy started after the end answers.
    platform.At(36, [&] { platform.SetWindows("uMod.exe", WindowsAnswer::Answered); });
    platform.At(51, [&] { records.state.RequestExit(); });

    EXPECT_EQ(Main(records, platform).Check(), supervision::CheckEnd::Quit);

    ASSERT_TRUE(platform.Watched(Slot::UMOD_EXE).has_value());
    const std::vector<std::uint32_t> ended = platform.HungEnds();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_NE(ended.front(), *platform.Watched(Slot::UMOD_EXE)) << "a new process is watched";
    // Silent at the rounds of 20, 25, 30 and 35: fifteen seconds from the first one.
    EXPECT_EQ(SecondsOf(platform, "end " + std::to_string(ended.front())),
              std::vector<std::int64_t>{35});
    EXPECT_EQ(rounds.UmodAt(15), "uMod: running");
    EXPECT_EQ(rounds.UmodAt(20), "uMod: not responding");
    EXPECT_EQ(rounds.UmodAt(30), "uMod: not responding");
    // The pass that starts it again follows the round at once.
    EXPECT_EQ(rounds.UmodAt(40), "uMod: running, restarted 1 time");

    const Lines events = records.news.RecentEvents(3);
    EXPECT_EQ(events, (Lines{"09:00:00 uMod started.",
                             "09:00:35 uMod stopped responding for 15 s and was ended.",
                             "09:00:35 uMod started again by keep-alive."}));
    EXPECT_EQ(records.news.TakeBalloons(),
              (std::vector<supervision::Balloon>{
                  {"uMod stopped responding",
                   "It did not respond for 15 s. Tarrowind ended it and started it again."}}));
}

TEST(HangWatch, OneAnswerStartsTheCountAgainAndAToolWithoutWindowsIsNeverHung) {
    FakePlatform platform;
    SharedRecords records;
    StartWith(records, platform, Config("interval = 60\nrestart_hung_after = 15\n"));
    platform.SetWindows("uMod.exe", WindowsAnswer::NoAnswer);
    // GWToolbox has no window at all, OpenTexMod always answers.
    platform.SetWindows("TexMod.exe", WindowsAnswer::Answered);
    Rounds rounds(records, platform, 120);
    platform.At(17, [&] { platform.SetWindows("uMod.exe", WindowsAnswer::Answered); });
    platform.At(22, [&] { platform.SetWindows("uMod.exe", WindowsAnswer::NoAnswer); });
    // The copy started after the end answers.
    platform.At(41, [&] { platform.SetWindows("uMod.exe", WindowsAnswer::Answered); });
    platform.At(121, [&] { records.state.RequestExit(); });

    EXPECT_EQ(Main(records, platform).Check(), supervision::CheckEnd::Quit);

    // Silent at 5, 10 and 15 (ten seconds), answered at 20, silent again from 25: ended at 40.
    ASSERT_EQ(platform.HungEnds().size(), 1u);
    EXPECT_EQ(SecondsOf(platform, "end " + std::to_string(platform.HungEnds().front())),
              std::vector<std::int64_t>{40});
    EXPECT_EQ(rounds.UmodAt(20), "uMod: running");
    EXPECT_EQ(rounds.UmodAt(25), "uMod: not responding");
    EXPECT_EQ(rounds.UmodAt(120), "uMod: running, restarted 1 time");
    const std::string text = Status(records);
    EXPECT_NE(text.find("GWToolbox: running\n"), std::string::npos) << text;
    EXPECT_TRUE(platform.Notices().empty());
}

// Checks run only with a hang time set, keep-alive on and not paused: a frozen tool then reads
// running and is left alone.
TEST(HangWatch, NothingIsCheckedWithoutAHangTimeWhilePausedOrWithKeepAliveOff) {
    struct Case {
        const char* behaviour;
        std::string keepalive;
        bool pause;
    };
    const Case cases[] = {
        {"no hang time", "interval = 60\n", false},
        {"hang time 0", "interval = 60\nrestart_hung_after = 0\n", false},
        {"paused", "interval = 60\nrestart_hung_after = 15\n", true},
        {"keep-alive off", "active = False\nrestart_hung_after = 15\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        FakePlatform platform;
        SharedRecords records;
        supervision::PlayerActions actions(records, platform);
        StartWith(records, platform, Config(c.keepalive));
        for (const char* image : kFourToolImages) {
            platform.SetWindows(image, WindowsAnswer::NoAnswer);
        }
        if (c.pause) {
            platform.At(1, [&] { RunCommand(kPauseId, nullptr, platform, actions); });
        }
        Rounds rounds(records, platform, 60);
        platform.At(61, [&] { records.state.RequestExit(); });

        EXPECT_EQ(Main(records, platform).Check(), supervision::CheckEnd::Quit);

        EXPECT_TRUE(platform.HungEnds().empty());
        const Lines lines = platform.Timeline();
        EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find(" check ") != std::string::npos;
        }));
        EXPECT_EQ(rounds.UmodAt(60), "uMod: running");
    }
}

TEST(HangWatch, OnlyTheWatchedProcessIsEndedNotAnotherCopyOfTheSameName) {
    FakePlatform platform;
    SharedRecords records;
    StartWith(records, platform, Config("interval = 60\nrestart_hung_after = 15\n"));
    platform.SetWindows("uMod.exe", WindowsAnswer::NoAnswer);
    Rounds rounds(records, platform, 20);
    // A second copy of uMod, not the one the program started and watches.
    platform.At(2, [&] { platform.AddProcess("uMod.exe", 999); });
    platform.At(21, [&] { records.state.RequestExit(); });

    EXPECT_EQ(Main(records, platform).Check(), supervision::CheckEnd::Quit);

    const std::vector<std::uint32_t> ended = platform.HungEnds();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_NE(ended.front(), 999u);
    const process::Listing listing = platform.GetRunningProcessNames("uMod.exe");
    EXPECT_EQ(std::get<process::ProcessSnapshot>(listing).at("uMod.exe"), 999u)
        << "the other copy still runs";
}

TEST(HangWatch, AHangTimeThatIsNoNumberIsToldOnceAfterTheFirstPass) {
    FakePlatform platform;
    SharedRecords records;
    StartWith(records, platform, Config("interval = 60\nrestart_hung_after = 'long'\n"));
    platform.SetWindows("uMod.exe", WindowsAnswer::NoAnswer);
    Rounds rounds(records, platform, 60);
    platform.At(121, [&] { records.state.RequestExit(); });

    EXPECT_EQ(Main(records, platform).Check(), supervision::CheckEnd::Quit);

    EXPECT_EQ(platform.Notices(), Lines{supervision::HangTimeWarningNotice()});
    EXPECT_EQ(supervision::HangTimeWarningNotice(),
              "WARNING: Hang time in 'config.ini', 'keepalive', 'restart_hung_after' is not a "
              "number.\nHung tools are not restarted.");
    EXPECT_TRUE(platform.HungEnds().empty());
    // Started before the box, which waits for the first pass to be over.
    const Lines lines = platform.Timeline();
    EXPECT_EQ(lines.back().find("notice"), std::string::npos);
}

// A quit while a frozen window is waited for: the round that would have ended the tool ends
// nothing and tells nothing, for the program is on its way out.
TEST(HangWatch, AQuitDuringACheckEndsNothing) {
    struct Case {
        const char* behaviour;
        bool quit_during_check;
        std::size_t hung_ends;
    };
    const Case cases[] = {
        {"the round at 20 runs its course", false, 1},
        {"the user quits during the round at 20", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        FakePlatform platform;
        SharedRecords records;
        StartWith(records, platform, Config("interval = 60\nrestart_hung_after = 15\n"));
        platform.SetWindows("uMod.exe", WindowsAnswer::NoAnswer);
        Rounds rounds(records, platform, 20);
        platform.DuringChecks([&](const std::atomic<bool>&) {
            if (c.quit_during_check && platform.Now() == 20) {
                records.state.RequestExit();
            }
        });
        platform.At(21, [&] { records.state.RequestExit(); });

        EXPECT_EQ(Main(records, platform).Check(), supervision::CheckEnd::Quit);

        EXPECT_EQ(platform.HungEnds().size(), c.hung_ends);
        const Lines events = records.news.RecentEvents(10);
        EXPECT_EQ(std::count_if(events.begin(), events.end(),
                                [](const std::string& line) {
                                    return line.find("stopped responding") != std::string::npos;
                                }),
                  static_cast<std::ptrdiff_t>(c.hung_ends));
        EXPECT_EQ(records.news.TakeBalloons().size(), c.hung_ends);
    }
}

// The checks' own thread, in real time: asleep while nothing is watched, awake for a tool
// that is, and gone once the user quits. A lost wake-up shows as a test that never ends.
TEST(HangWatch, TheThreadSleepsUntilAToolIsWatchedAndEndsOnQuit) {
    FakePlatform platform;
    SharedRecords records;
    StartWith(records, platform, Config("interval = 60\nrestart_hung_after = 15\n"));
    HangWatch watch(HangRecords::Of(records), platform);
    ASSERT_TRUE(watch.Start());
    auto checked = [&] {
        const Lines lines = platform.Timeline();
        return std::any_of(lines.begin(), lines.end(),
                           [](const std::string& line) { return line == "0 check 42"; });
    };
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(checked()) << "nothing is watched yet";

    records.board.SetRunning(Slot::UMOD_EXE, true);
    records.watched.SetWatched(Slot::UMOD_EXE, 42);
    while (!checked()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    records.state.RequestExit();
    watch.Stop();
}

// A check that waits for a frozen window is cut short by the quit: the thread, and with it the
// way out, does not wait for the window's time to run out. The fake's window would keep the
// check 20 real seconds.
TEST(HangWatch, AQuitCutsACheckInProgressShort) {
    FakePlatform platform;
    SharedRecords records;
    StartWith(records, platform, Config("interval = 60\nrestart_hung_after = 15\n"));
    platform.SetWindows("uMod.exe", WindowsAnswer::NoAnswer);
    std::atomic<bool> waiting{false};
    std::atomic<bool> given_up{false};
    platform.DuringChecks([&](const std::atomic<bool>& give_up) {
        waiting = true;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!give_up.load() && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        given_up = give_up.load();
    });
    HangWatch watch(HangRecords::Of(records), platform);
    records.board.SetRunning(Slot::UMOD_EXE, true);
    records.watched.SetWatched(Slot::UMOD_EXE, 42);
    ASSERT_TRUE(watch.Start());
    while (!waiting.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    records.state.RequestExit();
    watch.Stop();

    EXPECT_TRUE(given_up.load()) << "the check ran its full time after the quit";
    EXPECT_TRUE(platform.HungEnds().empty());
}

}  // namespace
}  // namespace tray
