/*
 * Runs a tool's start procedure against a fake platform and checks its outcome, its notices, the
 * starts and listings it asks for, and the image name left in the tool's slot. A table row gives
 * the [path] lines, the files, processes and listings to pretend, and what must follow. The config
 * store is shared by the whole process, so a test loads its text before it runs the procedure,
 * while records and platform are built afresh. Further tests cover two threads on the same
 * records, a stale listing and the order of the profile table.
 */
#include "supervision/start_procedure.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "config_on_disk.h"
#include "fake_platform.h"
#include "libs/configini/configini.h"

namespace supervision {

// Readable outcomes in failure messages.
void PrintTo(StartOutcome outcome, std::ostream* out) {
    // The outcome's number is the index here, so the names must stand in the order in which
    // StartOutcome declares its values. GoogleTest finds PrintTo through the namespace of its
    // argument, which is why it stands outside the unnamed namespace.
    constexpr const char* kNames[] = {"Started", "Failed", "Disabled"};
    *out << kNames[static_cast<int>(outcome)];
}

namespace {

using fakes::FakePlatform;
using fakes::StartCall;

// The records a start reads and writes.
struct Starting {
    // Must stay the first member: members are initialized in declaration order, and the two below
    // are made from it. As state is a reference into records, a copy of a Starting would still
    // point at the original's state.
    SharedRecords records;
    SupervisorState& state = records.state;
    StartRecords starts = StartRecordsOf(records);
};

// The notices as the user reads them, written out in full.
const std::string kLauncherRetrieve =
    "ERROR: Unable to retrieve GWLauncher path in 'config.ini', 'path', 'gwlauncher'.\n"
    "Please check this entry exists and is valid.";
// The launcher's notices say ERROR, those of the three optional tools WARNING. An empty path also
// ends here for the launcher, while for the others it means switched off and shows nothing.
const std::string kLauncherNotValid =
    "ERROR: GWLauncher path in 'config.ini', 'path', 'gwlauncher' is not valid.\n"
    "Please enter a valid path.";
const std::string kLauncherMissing =
    "ERROR: GWLauncher path doesn't exists.\nPlease enter a valid GWLauncher path.";
const std::string kLauncherStart =
    "ERROR: Unable to start GWLauncher from the path in 'config.ini'.\n"
    "Please check 'config.ini' for GWLauncher.";
// The retrieve notices of the optional tools have a third line about switching the tool off. The
// launcher's has none, because an empty path is not valid there.
const std::string kToolboxRetrieve =
    "WARNING: Unable to retrieve GWToolBox path in 'config.ini', 'path', 'gwtoolbox'.\n"
    "Please check this entry exists and is valid\n"
    "If you just want to disable GWToolBox, just enter an empty path.";
const std::string kToolboxNotValid =
    "WARNING: GWToolBox path in 'config.ini', 'path', 'gwtoolbox' is not valid.\n"
    "Please enter a valid path.";
const std::string kToolboxMissing =
    "WARNING: GWToolBox path doesn't exists.\nPlease enter a valid GWToolBox path.";
const std::string kToolboxStart =
    "WARNING: Unable to start GWToolBox from the path in 'config.ini'.\n"
    "Please check 'config.ini' for GWToolBox.";
const std::string kTexmodRetrieve =
    "WARNING: Unable to retrieve OpenTexMod path in 'config.ini', 'path', 'opentexmod'.\n"
    "Please check this entry exists and is valid\n"
    "If you just want to disable OpenTexMod, just enter an empty path.";
const std::string kTexmodNotValid =
    "WARNING: OpenTexMod path in 'config.ini', 'path', 'opentexmod' is not valid.\n"
    "Please enter a valid path.";
const std::string kTexmodMissing =
    "WARNING: OpenTexMod path doesn't exists.\nPlease enter a valid OpenTexMod path.";
const std::string kTexmodStart =
    "WARNING: Unable to start OpenTexMod from the path in 'config.ini'.\n"
    "Please check 'config.ini' for OpenTexMod.";
const std::string kUmodRetrieve =
    "WARNING: Unable to retrieve Umod path in 'config.ini', 'path', 'umod'.\n"
    "Please check this entry exists and is valid\n"
    "If you just want to disable Umod, just enter an empty path.";
const std::string kUmodNotValid =
    "WARNING: Umod path in 'config.ini', 'path', 'umod' is not valid.\n"
    "Please enter a valid path.";
const std::string kUmodMissing =
    "WARNING: Umod path doesn't exists.\nPlease enter a valid Umod path.";
const std::string kUmodStart =
    "WARNING: Unable to start Umod from the path in 'config.ini'.\n"
    "Please check 'config.ini' for Umod.";

// Writes a config.ini holding `path_section` under [path] and loads it as "config".
void LoadConfig(const std::string& path_section) {
    // [path] comes last, so the lines a row passes land in that section. A row can leave its
    // tool's entry out simply by naming another key.
    fakes::LoadConfigText("[general]\nactive = True\n\n[path]\n" + path_section);
}

// What the loop's last listing left in the state: no listing yet, a failure, or a snapshot. An
// empty snapshot still counts as Listed, and then the procedure asks for no fresh listing.
enum class Latest { Nothing, Failed, Listed };

// One run of the procedure: the fields up to slot_before set the scene, those from outcome on say
// what must follow. The defaults stand for a usable listing that names nothing and a run that ends
// as Started without a notice, so a row writes down only what differs.
struct StartCase {
    const char* behaviour;
    Tool tool;
    // These are the bytes of the file, in the ANSI code page, while the other paths are UTF-8: the
    // byte F6 in the ini text is C3 B6 in directories, programs and starts.
    std::string ini;  // the lines of section [path]
    std::vector<std::string> directories = {};
    // These exist but cannot be started. A row with only such a file passes the path checks and
    // gets the start notice, not the one for a missing path.
    std::vector<std::string> files = {};
    // These exist and can be started. The file is looked up as folder, backslash, image name,
    // whatever separator the entry used: for 'C:/Games/OpenTexMod/OpenTexMod.exe' the row has to
    // register "C:/Games/OpenTexMod\OpenTexMod.exe".
    std::vector<std::string> programs = {};
    Latest latest = Latest::Listed;
    std::vector<std::string> latest_names = {};  // the loop's last listing
    // Matters to the decision only when latest is Nothing or Failed. With a usable listing that
    // lacks the name the tool is started even though it stands here.
    std::vector<std::string> running = {};       // what a fresh listing finds
    // Concerns fresh listings only; a snapshot already in the state stays usable. Together with
    // latest Failed the procedure cannot tell whether the tool runs, and it fails without trying a
    // start.
    bool listings_fail = false;
    bool starts_fail = false;
    // A name from an earlier run. It shows whether the procedure keeps the slot (entry missing or
    // tool switched off), empties it (path not valid) or replaces it.
    std::optional<std::string> slot_before = std::nullopt;

    // Started also covers a tool found already running, so only the starts field tells whether a
    // process was really launched.
    StartOutcome outcome = StartOutcome::Started;
    std::vector<std::string> notices = {};
    // Attempts, not successes: a start that fails is recorded too. The row for readme.txt expects
    // both this call and the start notice.
    std::vector<StartCall> starts = {};
    // nullopt is an empty slot, which differs from a slot holding an empty name. 'C:\\Games\\'
    // splits into "C:\Games" and "", so its row expects "" here.
    std::optional<std::string> slot_after = std::nullopt;
    // The names the procedure narrowed its fresh listings to, in order. It stays empty when the
    // latest listing was usable or the run ended before asking.
    std::vector<std::optional<std::string>> listing_requests = {};
};

// Paths in config.ini are raw literals, so their backslashes stand as written.
const StartCase kStartCases[] = {
    {.behaviour = "launcher starts in its folder when not listed",
     .tool = Tool::GwLauncher,
     .ini = "gwlauncher = r'C:\\Games\\GW Launcher\\GW Launcher.exe'\n",
     .directories = {"C:\\Games\\GW Launcher"},
     .programs = {"C:\\Games\\GW Launcher\\GW Launcher.exe"},
     .latest_names = {"explorer.exe"},
     .starts = {{"C:\\Games\\GW Launcher", "GW Launcher.exe"}},
     .slot_after = "GW Launcher.exe"},
    {.behaviour = "a tool already in the latest listing is not started again",
     .tool = Tool::GwLauncher,
     .ini = "gwlauncher = r'C:\\Games\\Launcher.exe'\n",
     .directories = {"C:\\Games"},
     .programs = {"C:\\Games\\Launcher.exe"},
     .latest_names = {"explorer.exe", "Launcher.exe"},
     .slot_after = "Launcher.exe"},
    {.behaviour = "the latest listing decides, not what runs right now",
     .tool = Tool::GwToolbox,
     .ini = "gwtoolbox = r'C:\\Games\\GWToolbox.exe'\n",
     .directories = {"C:\\Games"},
     .programs = {"C:\\Games\\GWToolbox.exe"},
     .latest_names = {"explorer.exe"},
     .running = {"GWToolbox.exe"},
     .starts = {{"C:\\Games", "GWToolbox.exe"}},
     .slot_after = "GWToolbox.exe"},
    {.behaviour = "names are compared with their case",
     .tool = Tool::Umod,
     .ini = "umod = r'C:\\Games\\uMod.exe'\n",
     .directories = {"C:\\Games"},
     .programs = {"C:\\Games\\uMod.exe"},
     .latest_names = {"umod.exe", "UMOD.EXE"},
     .starts = {{"C:\\Games", "uMod.exe"}},
     .slot_after = "uMod.exe"},
    {.behaviour = "missing launcher entry leaves the slot untouched",
     .tool = Tool::GwLauncher,
     .ini = "gwtoolbox = ''\n",
     .slot_before = "Old.exe",
     .outcome = StartOutcome::Failed,
     .notices = {kLauncherRetrieve},
     .slot_after = "Old.exe"},
    {.behaviour = "launcher entry None counts as missing",
     .tool = Tool::GwLauncher,
     .ini = "gwlauncher = None\n",
     .outcome = StartOutcome::Failed,
     .notices = {kLauncherRetrieve}},
    {.behaviour = "the launcher cannot be switched off by an empty path",
     .tool = Tool::GwLauncher,
     .ini = "gwlauncher = ''\n",
     .slot_before = "Old.exe",
     .outcome = StartOutcome::Failed,
     .notices = {kLauncherNotValid},
     .slot_after = std::nullopt},
    {.behaviour = "a path without separator empties the slot",
     .tool = Tool::GwLauncher,
     .ini = "gwlauncher = 'Launcher.exe'\n",
     .programs = {"Launcher.exe"},
     .slot_before = "Old.exe",
     .outcome = StartOutcome::Failed,
     .notices = {kLauncherNotValid},
     .slot_after = std::nullopt},
    {.behaviour = "a value that is not a text is not valid and empties the slot",
     .tool = Tool::GwLauncher,
     .ini = "gwlauncher = 42\n",
     .slot_before = "Old.exe",
     .outcome = StartOutcome::Failed,
     .notices = {kLauncherNotValid},
     .slot_after = std::nullopt},
    {.behaviour = "a list of texts is not a path either",
     .tool = Tool::GwToolbox,
     .ini = "gwtoolbox = [r'C:\\Games\\GWToolbox.exe']\n",
     .outcome = StartOutcome::Failed,
     .notices = {kToolboxNotValid}},
    {.behaviour = "missing folder: the slot learns the name before the check",
     .tool = Tool::GwLauncher,
     .ini = "gwlauncher = r'C:\\Nowhere\\Launcher.exe'\n",
     .outcome = StartOutcome::Failed,
     .notices = {kLauncherMissing},
     .slot_after = "Launcher.exe"},
    {.behaviour = "missing file in an existing folder",
     .tool = Tool::GwLauncher,
     .ini = "gwlauncher = r'C:\\Games\\Launcher.exe'\n",
     .directories = {"C:\\Games"},
     .outcome = StartOutcome::Failed,
     .notices = {kLauncherMissing},
     .slot_after = "Launcher.exe"},
    {.behaviour = "a folder part that is a file is not a folder",
     .tool = Tool::GwLauncher,
     .ini = "gwlauncher = r'C:\\Games\\Launcher.exe'\n",
     .files = {"C:\\Games", "C:\\Games\\Launcher.exe"},
     .outcome = StartOutcome::Failed,
     .notices = {kLauncherMissing},
     .slot_after = "Launcher.exe"},
    {.behaviour = "an empty folder part is no folder",
     .tool = Tool::GwLauncher,
     .ini = "gwlauncher = r'\\Launcher.exe'\n",
     .programs = {"\\Launcher.exe"},
     .outcome = StartOutcome::Failed,
     .notices = {kLauncherMissing},
     .slot_after = "Launcher.exe"},
    {.behaviour = "a path ending in a backslash passes the checks and fails to start",
     .tool = Tool::GwLauncher,
     .ini = "gwlauncher = 'C:\\\\Games\\\\'\n",
     // Windows finds the folder itself at "C:\Games\".
     .directories = {"C:\\Games", "C:\\Games\\"},
     .latest_names = {"explorer.exe"},
     .outcome = StartOutcome::Failed,
     .notices = {kLauncherStart},
     .starts = {{"C:\\Games", ""}},
     .slot_after = ""},
    {.behaviour = "an existing file that is not a program fails at the start",
     .tool = Tool::GwLauncher,
     .ini = "gwlauncher = r'C:\\Games\\readme.txt'\n",
     .directories = {"C:\\Games"},
     .files = {"C:\\Games\\readme.txt"},
     .outcome = StartOutcome::Failed,
     .notices = {kLauncherStart},
     .starts = {{"C:\\Games", "readme.txt"}},
     .slot_after = "readme.txt"},
    {.behaviour = "both separators: split at the last backslash",
     .tool = Tool::GwToolbox,
     .ini = "gwtoolbox = r'C:\\Games\\bin/GWToolbox.exe'\n",
     .directories = {"C:\\Games"},
     .programs = {"C:\\Games\\bin/GWToolbox.exe"},
     .starts = {{"C:\\Games", "bin/GWToolbox.exe"}},
     .slot_after = "bin/GWToolbox.exe"},
    {.behaviour = "forward slashes only",
     .tool = Tool::OpenTexMod,
     .ini = "opentexmod = 'C:/Games/OpenTexMod/OpenTexMod.exe'\n",
     .directories = {"C:/Games/OpenTexMod"},
     .programs = {"C:/Games/OpenTexMod\\OpenTexMod.exe"},
     .starts = {{"C:/Games/OpenTexMod", "OpenTexMod.exe"}},
     .slot_after = "OpenTexMod.exe"},
    {.behaviour = "a relative path is handed on as it stands",
     .tool = Tool::Umod,
     .ini = "umod = r'tools\\uMod.exe'\n",
     .directories = {"tools"},
     .programs = {"tools\\uMod.exe"},
     .starts = {{"tools", "uMod.exe"}},
     .slot_after = "uMod.exe"},
    {.behaviour = "a folder outside ASCII, written in the ANSI code page",
     .tool = Tool::GwToolbox,
     .ini = "gwtoolbox = r'C:\\T\xF6\xF6ls\\GWToolbox.exe'\n",
     .directories = {"C:\\T\xC3\xB6\xC3\xB6ls"},
     .programs = {"C:\\T\xC3\xB6\xC3\xB6ls\\GWToolbox.exe"},
     .starts = {{"C:\\T\xC3\xB6\xC3\xB6ls", "GWToolbox.exe"}},
     .slot_after = "GWToolbox.exe"},
    {.behaviour = "an empty optional path switches the tool off silently",
     .tool = Tool::GwToolbox,
     .ini = "gwtoolbox = ''\n",
     .outcome = StartOutcome::Disabled},
    {.behaviour = "switching off leaves a learnt name in place",
     .tool = Tool::Umod,
     .ini = "umod = \"\"\n",
     .slot_before = "uMod.exe",
     .outcome = StartOutcome::Disabled,
     .slot_after = "uMod.exe"},
    {.behaviour = "before the first listing a narrow listing decides: running",
     .tool = Tool::GwLauncher,
     .ini = "gwlauncher = r'C:\\Games\\Launcher.exe'\n",
     .directories = {"C:\\Games"},
     .programs = {"C:\\Games\\Launcher.exe"},
     .latest = Latest::Nothing,
     .running = {"Launcher.exe"},
     .slot_after = "Launcher.exe",
     .listing_requests = {"Launcher.exe"}},
    {.behaviour = "before the first listing a narrow listing decides: not running",
     .tool = Tool::GwLauncher,
     .ini = "gwlauncher = r'C:\\Games\\Launcher.exe'\n",
     .directories = {"C:\\Games"},
     .programs = {"C:\\Games\\Launcher.exe"},
     .latest = Latest::Nothing,
     .running = {"launcher.exe"},
     .starts = {{"C:\\Games", "Launcher.exe"}},
     .slot_after = "Launcher.exe",
     .listing_requests = {"Launcher.exe"}},
    {.behaviour = "after a failed listing a narrow listing decides",
     .tool = Tool::OpenTexMod,
     .ini = "opentexmod = r'C:\\Games\\OpenTexMod.exe'\n",
     .directories = {"C:\\Games"},
     .programs = {"C:\\Games\\OpenTexMod.exe"},
     .latest = Latest::Failed,
     .starts = {{"C:\\Games", "OpenTexMod.exe"}},
     .slot_after = "OpenTexMod.exe",
     .listing_requests = {"OpenTexMod.exe"}},
    {.behaviour = "no listing at all: cannot tell, so cannot start",
     .tool = Tool::GwLauncher,
     .ini = "gwlauncher = r'C:\\Games\\Launcher.exe'\n",
     .directories = {"C:\\Games"},
     .programs = {"C:\\Games\\Launcher.exe"},
     .latest = Latest::Failed,
     .listings_fail = true,
     .outcome = StartOutcome::Failed,
     .notices = {kLauncherStart},
     .slot_after = "Launcher.exe",
     .listing_requests = {"Launcher.exe"}},
    {.behaviour = "a usable listing needs no fresh one",
     .tool = Tool::GwLauncher,
     .ini = "gwlauncher = r'C:\\Games\\Launcher.exe'\n",
     .directories = {"C:\\Games"},
     .programs = {"C:\\Games\\Launcher.exe"},
     .listings_fail = true,
     .starts = {{"C:\\Games", "Launcher.exe"}},
     .slot_after = "Launcher.exe"},
};

// Sets up config, platform and state as the row describes. The records exist before the config is
// loaded here, so the rows rely on the entry being looked up during the run and not copied when
// the records are built.
void Arrange(const StartCase& c, SupervisorState& state, FakePlatform& platform) {
    LoadConfig(c.ini);
    for (const std::string& path : c.directories) {
        platform.AddDirectory(path);
    }
    for (const std::string& path : c.files) {
        platform.AddFile(path);
    }
    for (const std::string& path : c.programs) {
        platform.AddProgram(path);
    }
    // One counter serves both loops, so no id is given twice within a row. With GWToolbox.exe
    // running and explorer.exe in the last listing, they get 100 and 101.
    std::uint32_t pid = 100;
    for (const std::string& name : c.running) {
        platform.AddProcess(name, pid++);
    }
    if (c.listings_fail) {
        platform.FailListings(1000, "Process32NextW failed (31)");
    }
    if (c.starts_fail) {
        platform.FailStarts("CreateProcessW failed (2)");
    }
    // For Latest::Nothing neither branch runs and the state stays as it was built, which is the
    // situation before the loop's first listing.
    if (c.latest == Latest::Listed) {
        process::ProcessSnapshot snapshot;
        for (const std::string& name : c.latest_names) {
            snapshot.emplace(name, pid++);
        }
        state.SetProcessNameList(snapshot);
    } else if (c.latest == Latest::Failed) {
        state.SetProcessNameList(process::ListingFailure{"CreateToolhelp32Snapshot failed (8)"});
    }
    // Without a name the slot is not touched, so it begins empty as in fresh records.
    if (c.slot_before) {
        state.SetImageName(ProfileOf(c.tool).slot, c.slot_before);
    }
}

TEST(StartProcedure, FollowsItsStepsForEveryKindOfPath) {
    for (const StartCase& c : kStartCases) {
        SCOPED_TRACE(c.behaviour);
        // New records and a new platform for each row keep slots, notices and recorded calls from
        // leaking into the next one. The config store does outlive the row, but Arrange loads it
        // again.
        Starting s;
        SupervisorState& state = s.state;
        FakePlatform platform;
        Arrange(c, state, platform);

        StartOutcome outcome =
            RunStartProcedure(ProfileOf(c.tool), s.records.settings, s.starts, platform);

        // Expectations instead of assertions, so one wrong row shows all its differences and the
        // rows after it still run.
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(platform.Notices(), c.notices);
        EXPECT_EQ(platform.Starts(), c.starts);
        // The name is stored after the split and before the path is checked. For
        // 'C:\Nowhere\Launcher.exe' the run fails, yet the slot holds "Launcher.exe".
        EXPECT_EQ(state.ImageName(ProfileOf(c.tool).slot), c.slot_after);
        // Catches a needless listing as well as a missing one: a usable snapshot must lead to no
        // request, a missing or failed one to a single request for the image name.
        EXPECT_EQ(platform.ListingRequests(), c.listing_requests);
        // The procedure only starts tools: ending a process or waiting is not part of it, whatever
        // the path.
        EXPECT_TRUE(platform.Kills().empty());
        EXPECT_EQ(platform.SleptSeconds(), 0);
        // The procedure writes its own slot only.
        for (const ToolProfile& other : kToolProfiles) {
            if (other.tool != c.tool) {
                EXPECT_EQ(state.ImageName(other.slot), std::nullopt) << other.procedure;
            }
        }
    }
}

// One row per notice: each tool, each failing step, the text exactly as shown.
struct NoticeCase {
    // A row fails at one step. The entry is missing or None, the path has no separator, the folder
    // does not exist, or the start itself is refused.
    Tool tool;
    const char* ini;
    bool starts_fail;
    // A reference to one of the constants above, not a copy. They must therefore be defined before
    // the table and live as long as it does; a text built in the row itself would not do.
    const std::string& notice;
};

const NoticeCase kNoticeCases[] = {
    {Tool::GwLauncher, "other = 1\n", false, kLauncherRetrieve},
    {Tool::GwLauncher, "gwlauncher = 'Launcher.exe'\n", false, kLauncherNotValid},
    {Tool::GwLauncher, "gwlauncher = r'C:\\Missing\\Launcher.exe'\n", false, kLauncherMissing},
    {Tool::GwLauncher, "gwlauncher = r'C:\\Games\\Tool.exe'\n", true, kLauncherStart},
    {Tool::GwToolbox, "gwtoolbox = None\n", false, kToolboxRetrieve},
    {Tool::GwToolbox, "gwtoolbox = 'GWToolbox.exe'\n", false, kToolboxNotValid},
    {Tool::GwToolbox, "gwtoolbox = r'C:\\Missing\\GWToolbox.exe'\n", false, kToolboxMissing},
    {Tool::GwToolbox, "gwtoolbox = r'C:\\Games\\Tool.exe'\n", true, kToolboxStart},
    {Tool::OpenTexMod, "other = 1\n", false, kTexmodRetrieve},
    {Tool::OpenTexMod, "opentexmod = 'OpenTexMod.exe'\n", false, kTexmodNotValid},
    {Tool::OpenTexMod, "opentexmod = r'C:\\Missing\\OpenTexMod.exe'\n", false, kTexmodMissing},
    {Tool::OpenTexMod, "opentexmod = r'C:\\Games\\Tool.exe'\n", true, kTexmodStart},
    {Tool::Umod, "umod = None\n", false, kUmodRetrieve},
    {Tool::Umod, "umod = 'uMod.exe'\n", false, kUmodNotValid},
    {Tool::Umod, "umod = r'C:\\Missing\\uMod.exe'\n", false, kUmodMissing},
    {Tool::Umod, "umod = r'C:\\Games\\Tool.exe'\n", true, kUmodStart},
};

TEST(StartProcedure, EachToolShowsItsOwnNoticeForEachFailingStep) {
    for (const NoticeCase& c : kNoticeCases) {
        SCOPED_TRACE(c.notice);
        LoadConfig(c.ini);
        Starting s;
        SupervisorState& state = s.state;
        // An empty snapshot says that nothing runs. Without it the procedure would ask for a
        // listing of its own before it came to the start.
        state.SetProcessNameList(process::ProcessSnapshot{});
        FakePlatform platform;
        platform.AddDirectory("C:\\Games");
        // Only the rows with starts_fail point here, so they pass the path checks and reach the
        // refused start. "C:\Missing" is never added, which makes the rows using it end at the
        // folder check.
        platform.AddProgram("C:\\Games\\Tool.exe");
        if (c.starts_fail) {
            platform.FailStarts("CreateProcessW failed (5)");
        }

        EXPECT_EQ(RunStartProcedure(ProfileOf(c.tool), s.records.settings, s.starts, platform),
                  StartOutcome::Failed);
        // Compares the whole list, so a second notice for the same failure would be noticed too.
        EXPECT_EQ(platform.Notices(), std::vector<std::string>{c.notice});
    }
}

TEST(StartProcedure, NamedProceduresRunTheirOwnTool) {
    // The four image names differ, so a procedure that read another tool's entry or wrote another
    // tool's slot would show up in the checks below.
    LoadConfig(
        "gwlauncher = r'C:\\G\\Launcher.exe'\n"
        "gwtoolbox = r'C:\\G\\Toolbox.exe'\n"
        "opentexmod = r'C:\\G\\Texmod.exe'\n"
        "umod = r'C:\\G\\uMod.exe'\n");
    Starting s;
    SupervisorState& state = s.state;
    state.SetProcessNameList(process::ProcessSnapshot{});
    FakePlatform platform;
    platform.AddDirectory("C:\\G");
    for (const char* name : {"Launcher.exe", "Toolbox.exe", "Texmod.exe", "uMod.exe"}) {
        platform.AddProgram(std::string("C:\\G\\") + name);
    }

    EXPECT_EQ(RunGuildWarsLauncher(s.records.settings, s.starts, platform), StartOutcome::Started);
    EXPECT_EQ(RunGWToolBox(s.records.settings, s.starts, platform), StartOutcome::Started);
    EXPECT_EQ(RunOpenTexMod(s.records.settings, s.starts, platform), StartOutcome::Started);
    EXPECT_EQ(RunUmod(s.records.settings, s.starts, platform), StartOutcome::Started);

    // The recorded starts keep the order of the four calls above.
    EXPECT_EQ(platform.Starts(), (std::vector<StartCall>{{"C:\\G", "Launcher.exe"},
                                                         {"C:\\G", "Toolbox.exe"},
                                                         {"C:\\G", "Texmod.exe"},
                                                         {"C:\\G", "uMod.exe"}}));
    EXPECT_EQ(state.ImageName(Slot::GW_LAUNCHER_EXE), "Launcher.exe");
    EXPECT_EQ(state.ImageName(Slot::GW_TOOLBOX_EXE), "Toolbox.exe");
    EXPECT_EQ(state.ImageName(Slot::OPENTEXMOD_EXE), "Texmod.exe");
    EXPECT_EQ(state.ImageName(Slot::UMOD_EXE), "uMod.exe");
    EXPECT_TRUE(platform.Notices().empty());
}

TEST(StartProcedure, EveryRunSplitsThePathAgain) {
    LoadConfig("umod = 'uMod.exe'\n");
    Starting s;
    SupervisorState& state = s.state;
    // A leftover from an earlier valid path. The new entry has no separator, so the run must empty
    // the slot instead of keeping the old name.
    state.SetImageName(Slot::UMOD_EXE, "Stale.exe");
    FakePlatform platform;
    EXPECT_EQ(RunUmod(s.records.settings, s.starts, platform), StartOutcome::Failed);
    EXPECT_EQ(state.ImageName(Slot::UMOD_EXE), std::nullopt);
    // The second run goes through the same steps and shows the notice again; the procedure does
    // not remember that it has already complained.
    EXPECT_EQ(RunUmod(s.records.settings, s.starts, platform), StartOutcome::Failed);
    EXPECT_EQ(platform.Notices(), (std::vector<std::string>{kUmodNotValid, kUmodNotValid}));
}

// The loop and the tray may run the same tool's procedure at once while the loop lists again;
// under ThreadSanitizer this shows that they meet only through the state's lock.
TEST(StartProcedure, LoopAndTrayMayRunItSideBySide) {
    // The store is filled before the threads begin and is only read while they run.
    LoadConfig("gwtoolbox = r'C:\\G\\Toolbox.exe'\n");
    Starting s;
    SupervisorState& state = s.state;
    FakePlatform platform;
    platform.AddDirectory("C:\\G");
    platform.AddProgram("C:\\G\\Toolbox.exe");
    constexpr int kRuns = 200;

    auto run = [&] {
        for (int i = 0; i < kRuns; ++i) {
            // Holds whether this run launches the tool or finds it running, so the outcome does
            // not depend on how the two threads interleave.
            EXPECT_EQ(RunGWToolBox(s.records.settings, s.starts, platform), StartOutcome::Started);
        }
    };
    std::thread loop([&] {
        for (int i = 0; i < kRuns; ++i) {
            // Replaces the snapshot while the other thread may be reading it. Until the first one
            // is stored, a run on either thread decides by its own narrow listing.
            state.SetProcessNameList(platform.GetRunningProcessNames(std::nullopt));
            EXPECT_EQ(RunGWToolBox(s.records.settings, s.starts, platform), StartOutcome::Started);
        }
    });
    std::thread tray(run);
    // Both threads must be finished before the checks below, and before the locals they hold by
    // reference go away.
    loop.join();
    tray.join();

    EXPECT_TRUE(platform.Notices().empty());
    EXPECT_EQ(state.ImageName(Slot::GW_TOOLBOX_EXE), "Toolbox.exe");
    // No process was added beforehand, so at least one run has to find the tool absent and start
    // it. The exact number of starts is left open.
    EXPECT_FALSE(platform.Starts().empty());
}

// A listing taken just before a tool's end still names its process: taken after the end was
// seen, it must neither show the tool running nor watch the ended process again. Another
// process of the tool, or the same id once it runs again, counts as ever.
TEST(TakeListedTool, AProcessWhoseEndWasSeenIsNotTakenFromAStaleListing) {
    FakePlatform platform;
    Starting s;
    platform.AddProcess("uMod.exe", 7);
    TakeListedTool(Slot::UMOD_EXE, "uMod.exe", 7, s.starts.tracking, platform);
    // Index 3 is uMod, the fourth tool in supervision order. The test stops here if the process
    // was not taken, since there would be no end to see.
    ASSERT_TRUE(TakeStatus(s.records.Status()).running[3]);

    // No listing is taken between this call and the check below: the watch set up by
    // TakeListedTool alone has to clear the running mark.
    platform.EndProcess("uMod.exe", 0xC0000005);
    ASSERT_FALSE(TakeStatus(s.records.Status()).running[3]);
    // The same name and id as before stand for a listing made while process 7 was still alive.
    TakeListedTool(Slot::UMOD_EXE, "uMod.exe", 7, s.starts.tracking, platform);
    EXPECT_FALSE(TakeStatus(s.records.Status()).running[3]) << "the stale listing has no say";
    // A new watch on the ended process could report its end a second time, which the event count
    // below also rules out.
    EXPECT_EQ(platform.Watched(Slot::UMOD_EXE), std::nullopt);
    EXPECT_EQ(s.records.news.RecentEvents(10).size(), 1u) << "the end is told once";

    // Windows hands out process ids again, so the refusal must hold for the ended process and not
    // for the number 7 as such.
    platform.AddProcess("uMod.exe", 7);
    TakeListedTool(Slot::UMOD_EXE, "uMod.exe", 7, s.starts.tracking, platform);
    EXPECT_TRUE(TakeStatus(s.records.Status()).running[3]) << "a new process with the id runs";
}

// Pins the table's order, which the status relies on when it counts tools by index. The loop runs
// to the size of kToolProfiles, so a profile added there needs an entry in each of the four arrays
// below.
TEST(ToolProfiles, KeepSupervisionOrderAndTheirNames) {
    const char* procedures[] = {"RunGuildWarsLauncher", "RunGWToolBox", "RunOpenTexMod", "RunUmod"};
    const char* keys[] = {"gwlauncher", "gwtoolbox", "opentexmod", "umod"};
    const Slot slots[] = {Slot::GW_LAUNCHER_EXE, Slot::GW_TOOLBOX_EXE, Slot::OPENTEXMOD_EXE,
                          Slot::UMOD_EXE};
    // Only the launcher is not optional; for it an empty path is a failure instead of Disabled.
    const bool optional[] = {false, true, true, true};
    for (std::size_t i = 0; i < kToolProfiles.size(); ++i) {
        SCOPED_TRACE(keys[i]);
        EXPECT_EQ(kToolProfiles[i].procedure, procedures[i]);
        EXPECT_EQ(kToolProfiles[i].key, keys[i]);
        EXPECT_EQ(kToolProfiles[i].slot, slots[i]);
        EXPECT_EQ(kToolProfiles[i].optional, optional[i]);
        // Compares addresses: ProfileOf must hand out the table's own entry, not an equal copy.
        EXPECT_EQ(&ProfileOf(kToolProfiles[i].tool), &kToolProfiles[i]);
    }
}

}  // namespace
}  // namespace supervision
