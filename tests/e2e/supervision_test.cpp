// The supervision loop of tarrowind.exe under Wine, with copies of the stand-in tool as the four
// tools: start order, keep-alive, one pass, and the notices read from the real boxes.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "settings_window_driver.h"
#include "supervision_fixture.h"

namespace e2e_supervision {
namespace {

const std::vector<std::string> kInOrder = {"GWLauncher.exe", "GWToolbox.exe", "OpenTexMod.exe",
                                           "uMod.exe"};

std::string KeepAlive(const std::string& lines) {
    return "[keepalive]\r\n" + lines + "[settings]\r\n";
}

TEST_F(Supervision, NothingRunningStartsTheFourInOrderEachInItsFolder) {
    WriteConfig(AllPaths() + KeepAlive("interval = 60\r\nactive = True\r\n"));
    StartProgram();

    ASSERT_TRUE(WaitForJournalLines(4)) << "started so far: " << Journal().size();
    // Each was created only after the one before it was listed by the loop.
    EXPECT_EQ(ImagesInCreationOrder(), kInOrder);
    for (const Tool& tool : kTools) {
        SCOPED_TRACE(tool.image);
        const std::vector<JournalLine> lines = Journal();
        const auto line = std::find_if(lines.begin(), lines.end(),
                                       [&](const JournalLine& l) { return l.image == tool.image; });
        ASSERT_NE(line, lines.end());
        EXPECT_EQ(line->folder, Narrow(home_.File(tool.folder)));
        // Started once, and still running.
        EXPECT_EQ(ProcessIdsOf(tool.image), std::vector<DWORD>{line->pid});
    }
    EXPECT_TRUE(e2e::NoticeBoxes(program_->pid()).empty());
    EXPECT_TRUE(program_->Running());
}

TEST_F(Supervision, AllFourAlreadyRunningStartsNothing) {
    for (const Tool& tool : kTools) {
        StartToolByHand(tool);
    }
    ASSERT_TRUE(WaitForJournalLines(4));
    WriteConfig(AllPaths() + KeepAlive("interval = 1\r\n"));
    StartProgram();

    // Several passes go by (one a second); none of them starts anything.
    std::this_thread::sleep_for(4s);
    EXPECT_EQ(Journal().size(), 4u);
    EXPECT_TRUE(e2e::NoticeBoxes(program_->pid()).empty());
    EXPECT_TRUE(program_->Running());
}

TEST_F(Supervision, KeepAliveStartsAToolEndedWithTaskkillAgain) {
    WriteConfig(AllPaths() + KeepAlive("interval = 2\r\n"));
    StartProgram();
    ASSERT_TRUE(WaitForJournalLines(4));

    const e2e::ProcessIdentity ended = e2e::IdentityOf(JournalPid("OpenTexMod.exe"));
    ASSERT_NE(ended.created, 0u) << "OpenTexMod did not run";
    const auto killed_at = std::chrono::steady_clock::now();
    ASSERT_TRUE(TaskkillById(ended.pid));
    ASSERT_TRUE(WaitForJournalLines(5)) << "OpenTexMod was not started again";
    const auto back_after = std::chrono::steady_clock::now() - killed_at;

    EXPECT_EQ(JournalImages().back(), "OpenTexMod.exe");
    // Wine may give the new process the old one's id: the creation time tells them apart.
    const e2e::ProcessIdentity back = e2e::IdentityOf(JournalPid("OpenTexMod.exe"));
    EXPECT_FALSE(e2e::StillRuns(ended)) << "the ended OpenTexMod still runs";
    EXPECT_NE(back, ended);
    EXPECT_TRUE(e2e::StillRuns(back)) << "the new OpenTexMod does not run";
    // How long it took is a figure for the benchmarks, not a pass mark here.
    RecordProperty("back_after_ms",
                   static_cast<int>(
                       std::chrono::duration_cast<std::chrono::milliseconds>(back_after).count()));
    // Only the ended tool came back.
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(Journal().size(), 5u);
}

TEST_F(Supervision, KeepAliveOffMakesOnePassOnly) {
    WriteConfig(AllPaths() + KeepAlive("interval = 1\r\nactive = False\r\n"));
    StartProgram();
    ASSERT_TRUE(WaitForJournalLines(4));
    EXPECT_EQ(ImagesInCreationOrder(), kInOrder);

    ASSERT_TRUE(TaskkillById(JournalPid("GWToolbox.exe")));
    // With an interval of one second, keep-alive would have started it again several times.
    std::this_thread::sleep_for(4s);
    EXPECT_EQ(Journal().size(), 4u);
    EXPECT_TRUE(ProcessIdsOf("GWToolbox.exe").empty());
    // The program itself goes on, waiting for the tray.
    EXPECT_TRUE(program_->Running());
}

TEST_F(Supervision, MissingGwToolboxEntryWarnsTwiceOnEveryPassAndTheOthersRun) {
    std::string paths = "[path]\r\n";
    for (const Tool& tool : kTools) {
        if (std::string(tool.key) != "gwtoolbox") {
            paths += PathLine(tool);
        }
    }
    WriteConfig(paths + KeepAlive("interval = 1\r\n"));
    StartProgram();

    const std::string retrieve =
        "WARNING: Unable to retrieve GWToolBox path in 'config.ini', 'path', 'gwtoolbox'.\n"
        "Please check this entry exists and is valid\n"
        "If you just want to disable GWToolBox, just enter an empty path.";
    const std::string unable = "WARNING: Unable to start GWToolBox!";
    // Two passes: the loop stands still while each box is open.
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(NextNotice(), retrieve);
        EXPECT_EQ(NextNotice(), unable);
        if (pass == 1) {
            ASSERT_TRUE(WaitForJournalLines(3));
            EXPECT_EQ(ImagesInCreationOrder(),
                      (std::vector<std::string>{"GWLauncher.exe", "OpenTexMod.exe", "uMod.exe"}));
        }
    }
    EXPECT_EQ(Journal().size(), 3u);
    EXPECT_TRUE(program_->Running());
}

TEST_F(Supervision, InvalidGwLauncherPathShowsItsTwoNoticesThenTheSettingsWindow) {
    std::string paths = "[path]\r\ngwlauncher = 'GWLauncher.exe'\r\n";
    for (std::size_t i = 1; i < kTools.size(); ++i) {
        paths += PathLine(kTools[i]);
    }
    WriteConfig(paths + KeepAlive("interval = 1\r\n"));
    StartProgram();

    EXPECT_EQ(NextNotice(),
              "ERROR: GWLauncher path in 'config.ini', 'path', 'gwlauncher' is not valid.\n"
              "Please enter a valid path.");
    EXPECT_EQ(NextNotice(), "ERROR: Unable to start GWLauncher! Exiting...");
    // The window the player mends the path in, instead of the end; Cancel there ends the
    // program, having started nothing.
    const std::optional<HWND> window = e2e_settings::WaitForSettingsWindow(*program_);
    ASSERT_TRUE(window.has_value()) << "no settings window after the notices\n"
                                    << e2e::PrefixState();
    EXPECT_TRUE(e2e::NoticeBoxes(program_->pid()).empty());
    EXPECT_TRUE(Journal().empty());
    const std::optional<DWORD> code = e2e_settings::CancelAndWaitForExit(*window, *program_);
    ASSERT_TRUE(code.has_value()) << "the program is still running after Cancel";
    EXPECT_EQ(*code, 0u);
    EXPECT_TRUE(Journal().empty());
}

const std::string kIntervalWarning =
    "WARNING: Keep-alive interval in 'config.ini', 'keepalive', 'interval' is missing or not a "
    "number.\nTools are checked every 60 seconds.";

struct IntervalCase {
    const char* description;
    const char* keepalive;
};

void PrintTo(const IntervalCase& c, std::ostream* out) {
    *out << c.description;
}

class UnreadableInterval : public Supervision,
                           public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(UnreadableInterval, TheFourStartWhileNobodyPressesOkAndTheWarningComesOnceAfterThem) {
    WriteConfig(AllPaths() + KeepAlive(GetParam().keepalive));
    StartProgram();

    // Nobody presses anything: the warning comes once the pass has started all four.
    const std::optional<HWND> box = e2e::WaitForNoticeBox(*program_);
    ASSERT_TRUE(box.has_value()) << "no warning";
    for (const Tool& tool : kTools) {
        EXPECT_FALSE(ProcessIdsOf(tool.image).empty()) << tool.image << " was not started first";
    }
    EXPECT_EQ(e2e::NoticeText(*box), kIntervalWarning);
    EXPECT_EQ(e2e::NoticeBoxes(program_->pid()).size(), 1u);
    ASSERT_TRUE(WaitForJournalLines(4));
    EXPECT_EQ(ImagesInCreationOrder(), kInOrder);

    e2e::PressOk(*box);
    ASSERT_TRUE(WaitFor([&] { return e2e::NoticeBoxes(program_->pid()).empty(); }));
    EXPECT_TRUE(program_->Running());
}

INSTANTIATE_TEST_SUITE_P(Intervals, UnreadableInterval,
                         ::testing::Values(IntervalCase{"Missing", "active = True\r\n"},
                                           IntervalCase{"NotANumber", "interval = 'often'\r\n"}),
                         [](const auto& info) { return std::string(info.param.description); });

// A first copy that ends by itself, its last notice left open, and a corrected copy started
// from the same folder meanwhile.
struct RelaunchCase {
    const char* description;
    // config.ini of the first copy, given the four tools' path lines.
    std::string (*first_config)(const std::string& paths);
    // What the first copy shows before its last notice; each is pressed.
    std::vector<std::string> earlier_notices;
    // The notice left open, given the full path of config.ini.
    std::string (*last_notice)(const std::string& config_path);
};

void PrintTo(const RelaunchCase& c, std::ostream* out) {
    *out << c.description;
}

class CorrectedRelaunch : public Supervision, public ::testing::WithParamInterface<RelaunchCase> {};

TEST_P(CorrectedRelaunch, RunsAndKeepsSupervisingAfterTheFirstCopyHasEnded) {
    const RelaunchCase& c = GetParam();
    WriteConfig(c.first_config(AllPaths()));
    StartProgram();
    for (const std::string& notice : c.earlier_notices) {
        EXPECT_EQ(NextNotice(), notice);
    }
    const std::optional<HWND> last = e2e::WaitForNoticeBox(*program_);
    ASSERT_TRUE(last.has_value()) << "the first copy showed no last notice";
    EXPECT_EQ(e2e::NoticeText(*last), c.last_notice(Narrow(home_.File(L"config.ini"))));
    EXPECT_TRUE(Journal().empty());

    // The player mends config.ini and starts the program again, the first notice still open.
    WriteConfig(AllPaths() + KeepAlive("interval = 1\r\n"));
    const e2e::Child corrected = e2e::Child::Start(exe_);
    ASSERT_TRUE(corrected.started());
    ASSERT_TRUE(WaitForJournalLines(4)) << "the corrected copy started " << Journal().size();
    EXPECT_EQ(ImagesInCreationOrder(), kInOrder);
    EXPECT_TRUE(e2e::NoticeBoxes(corrected.pid()).empty());

    // The corrected copy holds the folder: the first one ends when its notice is dismissed,
    // with no settings window even when its launcher was at fault.
    e2e::PressOk(*last);
    const std::optional<DWORD> first_code = program_->WaitForExit();
    ASSERT_TRUE(first_code.has_value()) << "the first copy did not end\n" << e2e::PrefixState();
    EXPECT_EQ(*first_code, 0u);

    // Still supervising: a tool ended now is started again.
    EXPECT_TRUE(corrected.Running());
    const DWORD ended = JournalPid("GWToolbox.exe");
    ASSERT_TRUE(TaskkillById(ended));
    ASSERT_TRUE(WaitForJournalLines(5)) << "GWToolbox was not started again";
    EXPECT_EQ(JournalImages().back(), "GWToolbox.exe");

    // And it holds the folder now: one more start ends at once, silently, starting nothing.
    const e2e::Child third = e2e::Child::Start(exe_);
    ASSERT_TRUE(third.started());
    const std::optional<DWORD> third_code = third.WaitForExit();
    ASSERT_TRUE(third_code.has_value()) << "a third copy runs beside the corrected one";
    EXPECT_EQ(*third_code, 0u);
    EXPECT_TRUE(e2e::NoticeBoxes(third.pid()).empty());
    EXPECT_EQ(Journal().size(), 5u);
    EXPECT_TRUE(corrected.Running());
}

// A slip a player makes while editing: the section of the paths a second time (line 6).
std::string DuplicatedSection(const std::string& paths) {
    return paths + "[path]\r\n" + KeepAlive("interval = 1\r\n");
}

std::string DuplicatedSectionNotice(const std::string& config_path) {
    return "ERROR: Unable to load config file 'config.ini'.\nUnable to read config 'config' at '" +
           config_path + "': line 6: section 'path' already exists..\nExiting...";
}

std::string LauncherPathLeadsNowhere(const std::string& paths) {
    const std::size_t launcher = paths.find("GWLauncher.exe'");
    return paths.substr(0, launcher) + "Nowhere.exe'" +
           paths.substr(launcher + std::string("GWLauncher.exe'").size()) +
           KeepAlive("interval = 1\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    LastNotices, CorrectedRelaunch,
    ::testing::Values(
        RelaunchCase{"SettingsDidNotLoad", DuplicatedSection, {}, DuplicatedSectionNotice},
        RelaunchCase{"LauncherCouldNotStart",
                     LauncherPathLeadsNowhere,
                     {"ERROR: GWLauncher path doesn't exists.\nPlease enter a valid GWLauncher "
                      "path."},
                     [](const std::string&) {
                         return std::string("ERROR: Unable to start GWLauncher! Exiting...");
                     }}),
    [](const auto& info) { return std::string(info.param.description); });

}  // namespace
}  // namespace e2e_supervision
