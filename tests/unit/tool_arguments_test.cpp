// The tools' [arguments] in config.ini: how each entry is read and judged, what each start
// gets, and the warning for an entry that is no text, told like the loop's other warnings.

#include "supervision/tool_arguments.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "check_end_print.h"
#include "config_on_disk.h"
#include "fake_platform.h"
#include "four_tools.h"
#include "supervision/settings.h"
#include "supervision/shared_records.h"
#include "supervision/supervisor.h"

namespace supervision {
namespace {

using fakes::FakePlatform;
using fakes::StartCall;
using Lines = std::vector<std::string>;

// Follows a tool's arguments from the text of config.ini to the start that uses them. The first
// tests load a config text through Read and question the settings directly: the text, whether it
// is a mistake, and the warning. The later ones give a config to RunLoop, which runs the
// supervision loop in the fake platform's virtual time and hands back its starts, timeline and
// notices for comparison. The exit, and a reload if there is one, must be scheduled before the
// loop begins, because the call returns only after the loop has ended.
const std::string kToolboxWarning =
    "WARNING: Arguments in 'config.ini', 'arguments', 'gwtoolbox' are not a text.\n"
    "GWToolBox is started without arguments.";
const std::string kUmodWarning =
    "WARNING: Arguments in 'config.ini', 'arguments', 'umod' are not a text.\n"
    "Umod is started without arguments.";

// The four tools in C:\Tools, with `keepalive` in [keepalive] and `arguments` as the whole
// [arguments] section (nothing: no such section).
std::string Config(const std::string& keepalive, const std::string& arguments) {
    // The section goes last, so each line in `arguments` belongs to it; the lines bring their own
    // line ends.
    const std::string section = arguments.empty() ? "" : "[arguments]\n" + arguments;
    return fakes::FourToolsConfig(keepalive) + "\n" + section;
}

SettingsPtr Read(const std::string& text) {
    // EXPECT and not ASSERT, because a fatal assertion cannot stand in a function that returns a
    // value.
    EXPECT_TRUE(fakes::LoadConfigText(text));
    return ReadSettings("config");
}

TEST(ToolArguments, AreReadAsWrittenAndAnythingButATextIsNone) {
    struct Case {
        const char* line;  // in [arguments]; nothing: the section is not there
        ToolArguments expected;
    };
    // The type decides, not the truth of the value: 0 and False are mistakes just like 5 and True,
    // while None and '' mean no arguments and bring no warning. A list or tuple around a text is
    // no text either. The expected text is empty for a mistake and for no entry alike; the flag
    // tells them apart.
    const Case cases[] = {
        {"", {"", false}},
        {"opentexmod = '/x'\n", {"", false}},  // another tool's entry only
        {"gwtoolbox = None\n", {"", false}},
        {"gwtoolbox = ''\n", {"", false}},
        {"gwtoolbox = '/quiet'\n", {"/quiet", false}},
        // Blanks inside the quotes, double quotes and backslashes reach the tool as written.
        {"gwtoolbox = r'  /a  \"C:\\My Dir\\x.ini\" \\\\ '\n",
         {"  /a  \"C:\\My Dir\\x.ini\" \\\\ ", false}},
        {"gwtoolbox = '-k \\'v\\' \\t'\n", {"-k 'v' \t", false}},
        {"gwtoolbox = \"T\xF6\xF6l\"\n", {"T\xC3\xB6\xC3\xB6l", false}},  // the file is ANSI
        {"gwtoolbox = 5\n", {"", true}},
        {"gwtoolbox = 0\n", {"", true}},
        {"gwtoolbox = 1.5\n", {"", true}},
        {"gwtoolbox = True\n", {"", true}},
        {"gwtoolbox = False\n", {"", true}},
        {"gwtoolbox = ['/quiet']\n", {"", true}},
        {"gwtoolbox = ('/quiet',)\n", {"", true}},
        {"gwtoolbox = {'a': 1}\n", {"", true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const SettingsPtr settings = Read(Config("interval = 60\n", c.line));
        const configini::SettingValue& value =
            settings->arguments[static_cast<std::size_t>(Slot::GW_TOOLBOX_EXE)];
        // The same entry is checked three ways: judged from its raw value, as the text a start
        // would get, and by the warnings of the whole settings. No other tool has a bad entry
        // here, so one warning is the most there can be.
        EXPECT_EQ(JudgeArguments(value), c.expected);
        EXPECT_EQ(settings->Arguments(Slot::GW_TOOLBOX_EXE), c.expected.text);
        EXPECT_EQ(settings->ArgumentsWarnings(), c.expected.not_a_text ? Lines{kToolboxWarning}
                                                                       : Lines{});
    }
}

TEST(ToolArguments, EachToolHasTheEntryOfItsPathKey) {
    // A different letter for each tool, so that two entries mixed up would show.
    const SettingsPtr settings =
        Read(Config("interval = 60\n",
                    "gwlauncher = 'L'\ngwtoolbox = 'T'\nopentexmod = 'O'\numod = 'U'\n"));
    EXPECT_EQ(settings->Arguments(Slot::GW_LAUNCHER_EXE), "L");
    EXPECT_EQ(settings->Arguments(Slot::GW_TOOLBOX_EXE), "T");
    EXPECT_EQ(settings->Arguments(Slot::OPENTEXMOD_EXE), "O");
    EXPECT_EQ(settings->Arguments(Slot::UMOD_EXE), "U");
}

TEST(ToolArguments, TheWarningNamesTheEntryAndTheToolAsTheStartNoticesDo) {
    const std::string expected[] = {
        "WARNING: Arguments in 'config.ini', 'arguments', 'gwlauncher' are not a text.\n"
        "GWLauncher is started without arguments.",
        kToolboxWarning,
        "WARNING: Arguments in 'config.ini', 'arguments', 'opentexmod' are not a text.\n"
        "OpenTexMod is started without arguments.",
        kUmodWarning,
    };
    // The expected texts stand in the order of kToolProfiles. The bound is the number of profiles,
    // so a new profile needs its text in the array above.
    for (std::size_t i = 0; i < kToolProfiles.size(); ++i) {
        EXPECT_EQ(ArgumentsWarningNotice(kToolProfiles[i]), expected[i]);
    }
}

TEST(SettingsRead, ToolboxInEachClientIsJudgedLikeTheOtherSwitches) {
    struct Case {
        const char* line;
        bool on;
    };
    // Unlike the arguments, this switch goes by truth: 1 and 'yes' turn it on; 0, None, '' and a
    // missing entry leave it off.
    const Case cases[] = {
        {"", false},
        {"gwtoolbox_in_each_client = True\n", true},
        {"gwtoolbox_in_each_client = False\n", false},
        {"gwtoolbox_in_each_client = 1\n", true},
        {"gwtoolbox_in_each_client = 0\n", false},
        {"gwtoolbox_in_each_client = None\n", false},
        {"gwtoolbox_in_each_client = ''\n", false},
        {"gwtoolbox_in_each_client = 'yes'\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const SettingsPtr settings = Read(fakes::FourToolsConfig("interval = 60\n", c.line));
        EXPECT_EQ(settings->ToolboxInEachClient(), c.on);
    }
}

// The loop with `text` in force: what it starts and what it tells, until second `quit`.
struct LoopRun {
    std::vector<StartCall> starts;
    // Each entry begins with its virtual second, as in "0 wait 60s".
    Lines timeline;
    Lines notices;
};

// Runs one loop from start to Quit. The script is called once the config is in force and before
// the loop begins, so it can schedule events but does not itself run at a later second.
LoopRun RunLoop(const std::string& text, int quit,
            const std::function<void(FakePlatform&, SharedRecords&)>& script = {}) {
    FakePlatform platform;
    SharedRecords records;
    fakes::StartWithFourTools(records.settings, platform, text);
    if (script) {
        script(platform, records);
    }
    platform.At(quit, [&records] { records.state.RequestExit(); });
    EXPECT_EQ(Main(records, platform).Check(), CheckEnd::Quit);
    return {platform.Starts(), platform.Timeline(), platform.Notices()};
}

TEST(ToolArguments, EachStartGetsItsToolsArguments) {
    // Three ways to have no arguments (None, a number, no entry) stand beside one text. That text
    // ends in a backslash and a double quote, which must arrive without added escaping. All four
    // tools are started although keep-alive is off.
    const LoopRun run = RunLoop(Config("active = False\n",
                                   "gwlauncher = None\ngwtoolbox = r'/quiet \"C:\\a b\\\"'\n"
                                   "opentexmod = 7\n"),
                            5);
    const std::vector<StartCall> expected = {
        {"C:\\Tools", "Launcher.exe", ""},
        {"C:\\Tools", "Toolbox.exe", "/quiet \"C:\\a b\\\""},
        {"C:\\Tools", "TexMod.exe", ""},
        {"C:\\Tools", "uMod.exe", ""},
    };
    EXPECT_EQ(run.starts, expected);
}

// A reload at second `second` that puts `text` in force, as the tray's Reload does.
void ReloadAt(FakePlatform& platform, SharedRecords& records, int second, std::string text) {
    // The text is captured by value, because the action runs long after this function has
    // returned.
    platform.At(second, [&records, text] {
        ASSERT_TRUE(fakes::LoadConfigText(text));
        records.settings.Replace(ReadSettings("config"));
        // Asked for after the new settings are in place, so that the pass works with them. The
        // pass is also why a warning is expected at second 15 and not at the next ordinary check.
        records.pause.AskPass();
    });
}

// OpenTexMod switched off in `text`: its path is ''.
std::string WithOpenTexModOff(std::string text) {
    const std::string path = "opentexmod = r'C:\\Tools\\TexMod.exe'";
    // The path line must stand in `text` exactly as written above: if it is not found, replace
    // throws std::out_of_range. An opentexmod entry under [arguments] does not match, as the
    // search includes the path.
    return text.replace(text.find(path), path.size(), "opentexmod = ''");
}

// The virtual seconds at which the timeline shows a notice.
std::vector<int> NoticeSeconds(const Lines& timeline) {
    std::vector<int> seconds;
    for (const std::string& line : timeline) {
        if (line.find(" notice ") != std::string::npos) {
            // stoi stops at the first character that is no digit, so "15 notice ..." gives 15.
            seconds.push_back(std::stoi(line));
        }
    }
    return seconds;
}

TEST(ToolArguments, NoTextIsToldOnceAfterTheFirstCompletePassAndAgainAfterAReloadThatKeepsIt) {
    const std::string bad_toolbox = "gwtoolbox = 5\n";
    const std::string on = "interval = 10\n";
    const std::string off = "active = False\n";
    struct Case {
        const char* behaviour;
        std::string config;
        std::string reloaded;  // at second 15; nothing: no reload
        Lines notices;
        std::vector<int> seconds;
    };
    // In the row with two tools the config names umod first, yet GWToolbox's warning is expected
    // first: the order of supervision counts, not that of the file.
    const Case cases[] = {
        {"keep-alive on: once, however many passes follow", Config(on, bad_toolbox), "",
         {kToolboxWarning}, {0}},
        {"keep-alive off: every start uses them, so it is told as well", Config(off, bad_toolbox),
         "", {kToolboxWarning}, {0}},
        {"two tools: one warning each, in supervision order",
         Config(on, "umod = True\n" + bad_toolbox), "", {kToolboxWarning, kUmodWarning}, {0, 0}},
        {"a reload that keeps the mistake tells it again", Config(on, bad_toolbox),
         Config(on, bad_toolbox), {kToolboxWarning, kToolboxWarning}, {0, 15}},
        {"so does a reload with keep-alive off", Config(off, bad_toolbox), Config(off, bad_toolbox),
         {kToolboxWarning, kToolboxWarning}, {0, 15}},
        {"a reload that mends it tells nothing more", Config(on, bad_toolbox),
         Config(on, "gwtoolbox = '/quiet'\n"), {kToolboxWarning}, {0}},
        {"a reload that brings the mistake tells it then", Config(on, ""), Config(on, bad_toolbox),
         {kToolboxWarning}, {15}},
        {"a tool switched off is never started: nothing to tell",
         WithOpenTexModOff(Config(on, "opentexmod = [1]\n")), "", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // With a 10 s interval, ending at 35 leaves ordinary passes both before and after the
        // reload at 15, so a warning repeated at every pass would show.
        const LoopRun run = RunLoop(c.config, 35, [&c](FakePlatform& platform, SharedRecords& records) {
            if (!c.reloaded.empty()) {
                ReloadAt(platform, records, 15, c.reloaded);
            }
        });
        EXPECT_EQ(run.notices, c.notices);
        EXPECT_EQ(NoticeSeconds(run.timeline), c.seconds);
    }
}

TEST(ToolArguments, TheWarningComesAfterTheFirstPassHasStartedEveryToolWithoutItsArguments) {
    const LoopRun run = RunLoop(Config("interval = 60\n", "gwtoolbox = 5\n"), 10);
    Lines expected = fakes::StartAllAt(0);
    expected.push_back("0 notice " + kToolboxWarning);
    expected.push_back("0 wait 60s");
    // The whole timeline is compared, which pins the warning between the last of the four starts
    // and the first wait.
    EXPECT_EQ(run.timeline, expected);
    EXPECT_EQ(run.starts.at(1), (StartCall{"C:\\Tools", "Toolbox.exe", ""}));
}

}  // namespace
}  // namespace supervision
