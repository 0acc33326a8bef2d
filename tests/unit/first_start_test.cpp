// What follows the loop's end, against the fake platform: after GW Launcher could not be
// started the settings window is offered, and a Save starts supervision again as at start-up;
// every other end, and every refusal on the way, ends the program.

#include "supervision/first_start.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "check_end_print.h"
#include "config_on_disk.h"
#include "fake_platform.h"
#include "four_tools.h"
#include "supervision/settings.h"
#include "supervision/shared_records.h"

namespace supervision {

namespace {

using fakes::FakePlatform;
using fakes::StartAllAt;
using Lines = std::vector<std::string>;

const std::string kLauncherRetrieve =
    "ERROR: Unable to retrieve GWLauncher path in 'config.ini', 'path', 'gwlauncher'.\n"
    "Please check this entry exists and is valid.";
const std::string kLauncherUnableToStart = "ERROR: Unable to start GWLauncher! Exiting...";
const std::string kLauncherLine = "gwlauncher = r'C:\\Tools\\Launcher.exe'\n";

std::string FullConfig() { return fakes::FourToolsConfig("interval = 30\n"); }

// The same config without its gwlauncher line.
std::string WithoutLauncher(std::string text) {
    const std::size_t at = text.find(kLauncherLine);
    EXPECT_NE(at, std::string::npos);
    return text.erase(at, kLauncherLine.size());
}

// The program around the loop, as the steps see it: which steps ran, each with the number of
// notices shown before it, and what the player does.
struct Program {
    FakePlatform platform;
    SharedRecords records;
    Lines steps;
    bool folder_free = true;
    bool quit_at_last_notice = false;         // the player quits from the tray meanwhile
    std::optional<std::string> saved_config;  // nothing: the player cancels
    std::function<void()> in_window;          // what else happens while the window is open
    std::optional<std::string> load_failure;

    void Step(const std::string& name) {
        steps.push_back(name + " after " + std::to_string(platform.Notices().size()));
    }

    FirstStartSteps Steps() {
        return {
            .claim_folder =
                [this] {
                    Step("claim");
                    return folder_free;
                },
            .settings_window =
                [this] {
                    Step("window");
                    if (in_window) {
                        in_window();
                    }
                    if (saved_config) {
                        fakes::WriteConfigText(*saved_config);
                    }
                    return saved_config.has_value();
                },
            .load_config =
                [this]() -> std::optional<std::string> {
                    Step("load");
                    if (load_failure) {
                        return load_failure;
                    }
                    EXPECT_TRUE(fakes::LoadConfigText(*saved_config));
                    return std::nullopt;
                },
            .read_settings = [] { return ReadSettings("config"); },
        };
    }

    CheckEnd Run() {
        const auto before_last_notice = [this] {
            Step("release");
            if (quit_at_last_notice) {
                records.state.RequestExit();
            }
        };
        return Supervise(records, platform, before_last_notice, Steps());
    }
};

TEST(FirstStart, SaveAfterAMissingLauncherStartsAllFourToolsWithTheNewSettings) {
    Program program;
    fakes::StartWithFourTools(program.records.settings, program.platform,
                              WithoutLauncher(FullConfig()));
    program.saved_config = FullConfig();
    program.platform.At(10, [&program] { program.records.state.RequestExit(); });

    EXPECT_EQ(program.Run(), CheckEnd::Quit);

    // The two notices, the window once the last is dismissed, then the first pass again.
    Lines expected{"0 list", "0 notice " + kLauncherRetrieve, "0 notice " + kLauncherUnableToStart};
    for (const std::string& line : StartAllAt(0)) {
        expected.push_back(line);
    }
    expected.push_back("0 wait 30s");
    EXPECT_EQ(program.platform.Timeline(), expected);
    EXPECT_EQ(program.steps, (Lines{"release after 1", "claim after 2", "window after 2",
                                    "load after 2"}));
}

struct EndCase {
    const char* behaviour;
    std::string config;
    std::function<void(Program&)> setup;
    CheckEnd end;
    Lines steps;
    Lines notices;
};

TEST(FirstStart, EveryOtherEndEndsTheProgram) {
    const std::string missing_launcher = WithoutLauncher(FullConfig());
    const Lines two_notices{kLauncherRetrieve, kLauncherUnableToStart};
    const std::string load_failure =
        "ERROR: Unable to load config file 'config.ini'.\nLine 1 is broken.\nExiting...";
    const std::string listing_failure =
        "ERROR: Cannot get GWLauncher process list.\nAccess is denied.\nExiting...";
    const EndCase cases[] = {
        {"another copy supervises from the folder by now: no window", missing_launcher,
         [](Program& p) { p.folder_free = false; }, CheckEnd::LauncherFailed,
         {"release after 1", "claim after 2"}, two_notices},
        {"the player cancels the window", missing_launcher, [](Program&) {},
         CheckEnd::LauncherFailed, {"release after 1", "claim after 2", "window after 2"},
         two_notices},
        {"the player quit from the tray while the notices were open: no window", missing_launcher,
         [](Program& p) {
             p.quit_at_last_notice = true;
             p.saved_config = FullConfig();
         },
         CheckEnd::LauncherFailed, {"release after 1"}, two_notices},
        {"the saved config.ini does not load: its notice, and the end", missing_launcher,
         [&](Program& p) {
             p.saved_config = FullConfig();
             p.load_failure = load_failure;
         },
         CheckEnd::LauncherFailed,
         {"release after 1", "claim after 2", "window after 2", "load after 2"},
         {kLauncherRetrieve, kLauncherUnableToStart, load_failure}},
        {"a listing that fails while waiting for a tool: no window", FullConfig(),
         [](Program& p) {
             p.saved_config = FullConfig();
             p.platform.FailNextListingOf("Launcher.exe", "Access is denied");
         },
         CheckEnd::ListingFailed, {"release after 0"}, {listing_failure}},
        {"a quit from the tray: no window", FullConfig(),
         [](Program& p) {
             p.saved_config = FullConfig();
             p.platform.At(5, [&p] { p.records.state.RequestExit(); });
         },
         CheckEnd::Quit, {}, {}},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.behaviour);
        Program program;
        fakes::StartWithFourTools(program.records.settings, program.platform, c.config);
        c.setup(program);

        EXPECT_EQ(program.Run(), c.end);
        EXPECT_EQ(program.steps, c.steps);
        EXPECT_EQ(program.platform.Notices(), c.notices);
    }
}

// GW Launcher can also fail on a later pass, for instance after a reload that dropped its line.
// After the Save the loop starts over: from a first pass, judging each tool by the program its
// new path names, and repeating a pass whose listing failed at once, as at start-up.
TEST(FirstStart, AfterALaterFailureTheLoopStartsOverFromItsFirstPass) {
    Program program;
    fakes::StartWithFourTools(program.records.settings, program.platform, FullConfig());
    program.platform.AddDirectory("C:\\Other");
    program.platform.AddProgram("C:\\Other\\Box.exe");
    std::string moved_toolbox = FullConfig();
    const std::string toolbox = "C:\\Tools\\Toolbox.exe";
    moved_toolbox.replace(moved_toolbox.find(toolbox), toolbox.size(), "C:\\Other\\Box.exe");
    program.saved_config = moved_toolbox;
    // A reload at second 5 takes a config.ini without GW Launcher's line.
    program.platform.At(5, [&program] {
        ASSERT_TRUE(fakes::LoadConfigText(WithoutLauncher(FullConfig())));
        program.records.settings.Replace(ReadSettings("config"));
        program.records.pause.AskPass();
    });
    // The first listing after the Save fails.
    program.in_window = [&program] { program.platform.FailListings(1, "Access is denied"); };
    program.platform.At(20, [&program] { program.records.state.RequestExit(); });

    EXPECT_EQ(program.Run(), CheckEnd::Quit);

    Lines expected = StartAllAt(0);
    for (const std::string& line :
         Lines{"0 wait 30s", "5 list", "5 notice " + kLauncherRetrieve,
               "5 notice " + kLauncherUnableToStart, "5 list failed", "5 wait 1s", "6 list",
               "6 start Box.exe", "6 list Box.exe", "6 wait 30s"}) {
        expected.push_back(line);
    }
    EXPECT_EQ(program.platform.Timeline(), expected);
    EXPECT_EQ(program.steps, (Lines{"release after 1", "claim after 2", "window after 2",
                                    "load after 2"}));
}

}  // namespace
}  // namespace supervision
