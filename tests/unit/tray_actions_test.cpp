/*
 * Checks what the tray menu's actions do to the running tools, to the shared state and to the
 * notices the player sees, with a fake system underneath. Each test loads a config text, fills a
 * FakePlatform with what the case needs, builds a PlayerActions over fresh SharedRecords and calls
 * the tray code. It then compares the kills, starts and notices the fake recorded, and the FORCE
 * and EXITED flags where they matter, with the expected ones. Two wrapper platforms sit between
 * the actions and the fake to add thrown errors and processes that are slow to leave the list. The
 * last test runs tray actions and start procedures on two threads over the same records.
 */
#include "tray/tray_actions.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "config_on_disk.h"
#include "fake_platform.h"
#include "libs/configini/configini.h"
#include "supervision/player_actions.h"
#include "supervision/shared_records.h"
#include "supervision/start_procedure.h"
#include "tray/tray_menu.h"

namespace tray {
namespace {

using fakes::FakePlatform;
using fakes::StartCall;
using supervision::PlayerActions;
using supervision::SharedRecords;
using supervision::Slot;

// Stands for a tray that is present. The tests only need a non-null pointer to pass: with it an
// action shows its own INFO and WARNING notices, with nullptr it keeps them back.
class NoIcon final : public TrayIcon {
  public:
    bool Start() override { return true; }
    void Stop() override {}
};

// Every tool sits in C:\Tools and starts from there.
const std::string kPaths =
    "gwlauncher = r'C:\\Tools\\Launcher.exe'\n"
    "gwtoolbox = r'C:\\Tools\\Toolbox.exe'\n"
    "opentexmod = r'C:\\Tools\\TexMod.exe'\n"
    "umod = r'C:\\Tools\\uMod.exe'\n";
// The position is the Slot value: the tests turn the index into a Slot with static_cast, so this
// order has to follow the enum. It is also the order in which the kills of "restart all" and of
// quit are expected.
const std::array<std::optional<std::string>, 4> kAllKnown = {"Launcher.exe", "Toolbox.exe",
                                                             "TexMod.exe", "uMod.exe"};
// Full paths matching kPaths, registered with the fake as existing files. A row that leaves one
// out makes that tool's file look deleted while the config still names it.
const std::vector<std::string> kAllPrograms = {"C:\\Tools\\Launcher.exe", "C:\\Tools\\Toolbox.exe",
                                               "C:\\Tools\\TexMod.exe", "C:\\Tools\\uMod.exe"};

const std::string kRestartedAll = "INFO: Restarted all executables.";
// The second line is the reason the test hands to FailListings, "no snapshot today", with a full
// stop added. Changing the reason in the test body means changing it here too.
const std::string kListingFailed = "ERROR: Cannot get process list.\nno snapshot today.";
// Comes from a start that finds no file at the configured path, so the row that expects it lists
// no start at all.
const std::string kUmodMissing =
    "WARNING: Umod path doesn't exists.\nPlease enter a valid Umod path.";
// Belongs to the start procedure and not to the restart, which is why it is expected ahead of the
// "INFO: Restarted" notice and not in its place.
const std::string kToolboxStart =
    "WARNING: Unable to start GWToolBox from the path in 'config.ini'.\n"
    "Please check 'config.ini' for GWToolBox.";

// Takes no platform or records, so the loaded config is shared state that outlives a test; each
// test therefore loads its own before acting. The return type has to stay void because ASSERT_TRUE
// returns without a value, and it leaves only this helper, not the calling test.
void LoadConfig(const std::string& paths, const std::string& settings) {
    ASSERT_TRUE(fakes::LoadConfigText("[path]\n" + paths + "\n[settings]\n" + settings));
}

// One row of the action table: the set-up comes first, then from notices onwards what must be seen
// afterwards. The defaults describe a tray with all four tools configured, known and installed,
// and an action that does nothing visible, so a row spells out only its differences. Designated
// initialisers must follow the order of declaration, so moving a field means reordering the rows
// that use it.
struct ActionCase {
    const char* behaviour;
    Action action;
    bool with_tray = true;
    std::string paths = kPaths;
    std::string settings = "";
    // Image names by Slot index. Both std::nullopt and the empty text mean the tool is not known:
    // "restart all" passes over it, and a single restart reports it as not specified.
    std::array<std::optional<std::string>, 4> slots = kAllKnown;
    // Deliberately allowed to disagree with running. A restart has to decide from a new listing:
    // with Launcher.exe here but only explorer.exe running, the launcher is started and nothing is
    // killed.
    std::vector<std::string> latest = {};   // the loop's last full listing
    std::vector<std::string> running = {};  // what runs right now
    std::vector<std::string> programs = kAllPrograms;
    // How many listings fail before they work again. The rows use 1, which the action itself uses
    // up, so the listing taken afterwards for running_after succeeds.
    int failing_listings = 0;
    // The system refuses the start by returning a failure, not by throwing. The attempt is still
    // recorded, so such a row lists it under starts, while running_after stays empty.
    bool starts_fail = false;

    std::vector<std::string> notices = {};
    std::vector<std::string> kills = {};
    std::vector<StartCall> starts = {};
    // The request for an immediate pass of the loop. "Restart all" only kills and leaves the
    // starting to that pass, so its successful rows set force and list no starts; a single restart
    // starts the tool itself and leaves force false.
    bool force = false;
    // Set by quitting in each quit row, including the one whose listing fails: an error while
    // closing the tools must not keep the loop alive.
    bool exited = false;
    std::vector<std::string> running_after = {};  // in the order they were listed
};

// Asks the fake for a full listing, since std::nullopt names no process to filter by. std::get
// throws if the listing holds an error instead of a snapshot, so call this only once the failures
// armed by FailListings are used up.
std::vector<std::string> RunningNames(FakePlatform& platform) {
    std::vector<std::string> names;
    const process::Listing listing = platform.GetRunningProcessNames(std::nullopt);
    for (const auto& [name, pid] : std::get<process::ProcessSnapshot>(listing)) {
        names.push_back(name);
    }
    return names;
}

// The rows read kPaths, kAllKnown, kAllPrograms and the notice texts while they are being built,
// so those constants must stay above this array: objects at namespace scope in one source file are
// initialised from top to bottom. A row with no running_after demands that nothing is left
// running. For example, the uMod row whose programs hold only Launcher.exe expects one kill, no
// start, two notices and an empty process list.
const ActionCase kActionCases[] = {
    // --- Restart all
    {.behaviour = "restart all ends the running tools in supervision order and asks for a pass",
     .action = &GUI_RestartAll,
     .running = {"uMod.exe", "explorer.exe", "TexMod.exe", "Toolbox.exe", "Launcher.exe"},
     .notices = {kRestartedAll},
     .kills = {"Launcher.exe", "Toolbox.exe", "TexMod.exe", "uMod.exe"},
     .force = true,
     .running_after = {"explorer.exe"}},
    {.behaviour = "restart all with nothing running ends nothing and still asks for a pass",
     .action = &GUI_RestartAll,
     .running = {"explorer.exe"},
     .notices = {kRestartedAll},
     .force = true,
     .running_after = {"explorer.exe"}},
    {.behaviour = "restart all without a tray is silent",
     .action = &GUI_RestartAll,
     .with_tray = false,
     .running = {"Launcher.exe", "uMod.exe"},
     .kills = {"Launcher.exe", "uMod.exe"},
     .force = true},
    {.behaviour = "restart all leaves a tool alone whose image name is not known yet",
     .action = &GUI_RestartAll,
     .slots = {"Launcher.exe", std::nullopt, "TexMod.exe", ""},
     .running = {"Launcher.exe", "Toolbox.exe", "uMod.exe"},
     .notices = {kRestartedAll},
     .kills = {"Launcher.exe"},
     .force = true,
     .running_after = {"Toolbox.exe", "uMod.exe"}},
    {.behaviour = "restart all whose listing fails ends nothing and asks for no pass",
     .action = &GUI_RestartAll,
     .running = {"Launcher.exe"},
     .failing_listings = 1,
     .notices = {kListingFailed},
     .running_after = {"Launcher.exe"}},
    {.behaviour = "restart all shows a failed listing even without a tray",
     .action = &GUI_RestartAll,
     .with_tray = false,
     .running = {"Launcher.exe"},
     .failing_listings = 1,
     .notices = {kListingFailed},
     .running_after = {"Launcher.exe"}},

    // --- single restarts
    {.behaviour = "a running tool is ended and started again at once, though the loop's last "
                  "listing still shows it",
     .action = &GUI_RestartGWToolbox,
     .latest = {"Launcher.exe", "Toolbox.exe"},
     .running = {"Launcher.exe", "Toolbox.exe"},
     .notices = {"INFO: Restarted GW Toolbox."},
     .kills = {"Toolbox.exe"},
     .starts = {{"C:\\Tools", "Toolbox.exe"}},
     .running_after = {"Launcher.exe", "Toolbox.exe"}},
    {.behaviour = "a tool that is not running is only started",
     .action = &GUI_RestartGWLauncher,
     .latest = {"Launcher.exe"},
     .running = {"explorer.exe"},
     .notices = {"INFO: Restarted GW Launcher."},
     .starts = {{"C:\\Tools", "Launcher.exe"}},
     .running_after = {"explorer.exe", "Launcher.exe"}},
    {.behaviour = "OpenTexMod is named as the tray names it",
     .action = &GUI_RestartOpenTexmod,
     .running = {"TexMod.exe"},
     .notices = {"INFO: Restarted OpenTexMod."},
     .kills = {"TexMod.exe"},
     .starts = {{"C:\\Tools", "TexMod.exe"}},
     .running_after = {"TexMod.exe"}},
    {.behaviour = "a single restart without a tray ends and starts silently",
     .action = &GUI_RestartUMod,
     .with_tray = false,
     .running = {"uMod.exe"},
     .kills = {"uMod.exe"},
     .starts = {{"C:\\Tools", "uMod.exe"}},
     .running_after = {"uMod.exe"}},
    {.behaviour = "a tool whose image name is not known is not specified",
     .action = &GUI_RestartGWToolbox,
     .slots = {"Launcher.exe", std::nullopt, "TexMod.exe", "uMod.exe"},
     .running = {"Toolbox.exe"},
     .notices = {"WARNING: GW Toolbox seems to not be specified."},
     .running_after = {"Toolbox.exe"}},
    {.behaviour = "a tool switched off by an empty path is not specified and nothing else happens",
     .action = &GUI_RestartGWToolbox,
     .paths = "gwlauncher = r'C:\\Tools\\Launcher.exe'\ngwtoolbox = ''\n",
     .slots = {"Launcher.exe", std::nullopt, std::nullopt, std::nullopt},
     .running = {"Launcher.exe"},
     .notices = {"WARNING: GW Toolbox seems to not be specified."},
     .running_after = {"Launcher.exe"}},
    {.behaviour = "an image name that is the empty text counts as not specified",
     .action = &GUI_RestartGWLauncher,
     .slots = {"", std::nullopt, std::nullopt, std::nullopt},
     .notices = {"WARNING: GW Launcher seems to not be specified."}},
    {.behaviour = "an unknown tool without a tray shows nothing at all",
     .action = &GUI_RestartOpenTexmod,
     .with_tray = false,
     .slots = {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
     .running = {"TexMod.exe"},
     .running_after = {"TexMod.exe"}},
    {.behaviour = "a failed listing ends a single restart before anything is ended",
     .action = &GUI_RestartUMod,
     .running = {"uMod.exe"},
     .failing_listings = 1,
     .notices = {kListingFailed},
     .running_after = {"uMod.exe"}},
    {.behaviour = "uMod whose file has gone is ended, warned about, and still reported restarted",
     .action = &GUI_RestartUMod,
     .running = {"uMod.exe"},
     .programs = {"C:\\Tools\\Launcher.exe"},
     .notices = {kUmodMissing, "INFO: Restarted uMod."},
     .kills = {"uMod.exe"}},
    {.behaviour = "a start that fails shows the start procedure's notice, then the restart's",
     .action = &GUI_RestartGWToolbox,
     .running = {"Toolbox.exe"},
     .starts_fail = true,
     .notices = {kToolboxStart, "INFO: Restarted GW Toolbox."},
     .kills = {"Toolbox.exe"},
     .starts = {{"C:\\Tools", "Toolbox.exe"}}},
    {.behaviour = "with the uMod workaround on, restarting the launcher between a kill and the "
                  "next pass starts the launcher itself and leaves uMod alone",
     .action = &GUI_RestartGWLauncher,
     .settings = "umod_cant_start_gwlauncher_workaround = True\n",
     .latest = {"Launcher.exe", "uMod.exe"},
     .running = {"Launcher.exe", "uMod.exe"},
     .notices = {"INFO: Restarted GW Launcher."},
     .kills = {"Launcher.exe"},
     .starts = {{"C:\\Tools", "Launcher.exe"}},
     .running_after = {"uMod.exe", "Launcher.exe"}},
    {.behaviour = "with the uMod workaround on, restart all ends uMod with the others",
     .action = &GUI_RestartAll,
     .settings = "umod_cant_start_gwlauncher_workaround = True\n",
     .running = {"Launcher.exe", "uMod.exe"},
     .notices = {kRestartedAll},
     .kills = {"Launcher.exe", "uMod.exe"},
     .force = true},

    // --- the em-dash rows
    {.behaviour = "an em-dash row does nothing at all",
     .action = &GUI_DoNothing,
     .running = {"Launcher.exe", "uMod.exe"},
     .running_after = {"Launcher.exe", "uMod.exe"}},

    // --- quit
    {.behaviour = "quit with close_all_executables_on_exit on ends the running tools, then the "
                  "loop",
     .action = &GUI_OnExit,
     .settings = "close_all_executables_on_exit = True\n",
     .running = {"uMod.exe", "Launcher.exe", "TexMod.exe", "Toolbox.exe", "explorer.exe"},
     .kills = {"Launcher.exe", "Toolbox.exe", "TexMod.exe", "uMod.exe"},
     .exited = true,
     .running_after = {"explorer.exe"}},
    {.behaviour = "quit with it on ends only the tools whose image names are known",
     .action = &GUI_OnExit,
     .settings = "close_all_executables_on_exit = True\n",
     .slots = {"Launcher.exe", std::nullopt, std::nullopt, "uMod.exe"},
     .running = {"Launcher.exe", "Toolbox.exe"},
     .kills = {"Launcher.exe"},
     .exited = true,
     .running_after = {"Toolbox.exe"}},
    {.behaviour = "quit with it off leaves the tools running",
     .action = &GUI_OnExit,
     .settings = "close_all_executables_on_exit = False\n",
     .running = {"Launcher.exe", "uMod.exe"},
     .exited = true,
     .running_after = {"Launcher.exe", "uMod.exe"}},
    {.behaviour = "quit without the option leaves the tools running",
     .action = &GUI_OnExit,
     .running = {"Launcher.exe"},
     .exited = true,
     .running_after = {"Launcher.exe"}},
    {.behaviour = "quit whose listing fails tells so and still ends the loop",
     .action = &GUI_OnExit,
     .settings = "close_all_executables_on_exit = True\n",
     .running = {"Launcher.exe"},
     .failing_listings = 1,
     .notices = {kListingFailed},
     .exited = true,
     .running_after = {"Launcher.exe"}},
    {.behaviour = "quit without a tray behaves the same",
     .action = &GUI_OnExit,
     .with_tray = false,
     .settings = "close_all_executables_on_exit = 1\n",
     .running = {"TexMod.exe"},
     .kills = {"TexMod.exe"},
     .exited = true},
};

// Failure output names the case rather than dumping its bytes.
void PrintTo(const ActionCase& c, std::ostream* out) {
    *out << c.behaviour;
}

// Holds no members: the platform and the records are locals of the test body, so no row can see
// what another left behind.
class ActionTable : public ::testing::TestWithParam<ActionCase> {};

// Runs one row in three stages: the system and the shared state are set up, the action is called
// once, then each recorded effect is compared. The comparisons are exact, so an extra kill, start
// or notice fails the row as surely as a missing one.
TEST_P(ActionTable, DoesWhatTheEntrySays) {
    const ActionCase& c = GetParam();
    LoadConfig(c.paths, c.settings);
    FakePlatform platform;
    platform.AddDirectory("C:\\Tools");
    for (const std::string& program : c.programs) {
        platform.AddProgram(program);
    }
    std::uint32_t pid = 100;
    for (const std::string& name : c.running) {
        platform.AddProcess(name, pid++);
    }
    if (c.starts_fail) {
        platform.FailStarts("refused");
    }
    SharedRecords records;
    // Gets the same platform that is passed to the action below. With two different ones, the
    // kills and starts made through PlayerActions would be missing from the lists checked here.
    PlayerActions actions(records, platform);
    for (std::size_t i = 0; i < c.slots.size(); ++i) {
        records.state.SetImageName(static_cast<Slot>(i), c.slots[i]);
    }
    // The process id is a filler; these rows depend only on which names the old listing contains.
    process::ProcessSnapshot latest;
    for (const std::string& name : c.latest) {
        latest.emplace(name, 1);
    }
    records.state.SetProcessNameList(latest);
    // Armed after the rest of the set-up, so the next listing to fail is the one the action asks
    // for.
    if (c.failing_listings > 0) {
        platform.FailListings(c.failing_listings, "no snapshot today");
    }

    NoIcon icon;
    // The null pointer is the "no tray" case. It must silence the action's own INFO and WARNING
    // notices, but not the ERROR of a failed listing.
    c.action(c.with_tray ? &icon : nullptr, platform, actions);

    EXPECT_EQ(platform.Notices(), c.notices);
    EXPECT_EQ(platform.Kills(), c.kills);
    EXPECT_EQ(platform.Starts(), c.starts);
    EXPECT_EQ(records.state.FORCE.load(), c.force);
    EXPECT_EQ(records.state.EXITED.load(), c.exited);
    // The flag must still be clear, because none of the actions in the table may touch it.
    EXPECT_FALSE(records.state.INITIALIZED.load());
    std::vector<std::string> running_after = c.running_after;
    // Only the expected side is sorted, because walking the snapshot yields its names in sorted
    // order. Rows may thus list names in any order: {"uMod.exe", "Launcher.exe"} is compared as
    // Launcher.exe, uMod.exe.
    std::sort(running_after.begin(), running_after.end());
    EXPECT_EQ(RunningNames(platform), running_after);
    // The slots follow the settings; an action never forgets a known name.
    for (std::size_t i = 0; i < c.slots.size(); ++i) {
        // Slots that began unknown or empty are skipped, as nothing is promised about them.
        if (c.slots[i] && !c.slots[i]->empty()) {
            EXPECT_TRUE(records.state.ImageName(static_cast<Slot>(i)).has_value()) << "slot " << i;
        }
    }
}

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique.
// Other characters become '_', and the index in front keeps two rows apart even if their first 60
// characters agree. Row 2 starts as "2_restart_all_without_a_tray_is_silent".
INSTANTIATE_TEST_SUITE_P(Actions, ActionTable, ::testing::ValuesIn(kActionCases),
                         [](const auto& info) {
                             std::string name;
                             for (const char ch : std::string(info.param.behaviour)) {
                                 // The cast matters because std::isalnum is undefined for negative
                                 // values, which a plain char can hold for non-ASCII text.
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return std::to_string(info.index) + "_" + name.substr(0, 60);
                         });

// Values of close_all_executables_on_exit as written in config.ini, and whether quitting ends
// the running tool.
TEST(QuitSwitch, EndsTheToolsExactlyWhenTheValueIsTrue) {
    struct SwitchCase {
        const char* written;
        bool ends_tools;
    };
    // The values follow Python's idea of truth: None, False, zero and empty strings or containers
    // count as false, anything else as true. So 'no' and a single space are true because they are
    // non-empty text, and [0], (0,) and {0: 0} are true because they hold one element, whatever
    // its value.
    const SwitchCase cases[] = {
        {"True", true},   {"False", false}, {"None", false}, {"0", false},  {"0.0", false},
        {"''", false},    {"[]", false},    {"()", false},   {"{}", false}, {"1", true},
        {"-2", true},     {"0.5", true},    {"'no'", true},  {"[0]", true}, {"(0,)", true},
        {"{0: 0}", true}, {"' '", true},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.written);
        LoadConfig(kPaths, std::string("close_all_executables_on_exit = ") + c.written + "\n");
        FakePlatform platform;
        platform.AddProcess("Toolbox.exe", 7);
        SharedRecords records;
        PlayerActions actions(records, platform);
        // The only slot filled, so a true value yields exactly one kill and the other three tools
        // are passed over as unknown.
        records.state.SetImageName(Slot::GW_TOOLBOX_EXE, "Toolbox.exe");
        GUI_OnExit(nullptr, platform, actions);
        EXPECT_EQ(platform.Kills(), c.ends_tools ? std::vector<std::string>{"Toolbox.exe"}
                                                 : std::vector<std::string>{});
        EXPECT_TRUE(records.state.EXITED.load());
        EXPECT_TRUE(platform.Notices().empty());
    }
}

// A platform that fails in one operation, the way a broken system call surfaces.
class FailingPlatform final : public supervision::Platform {
  public:
    // Names the one operation that throws. This differs from FailStarts on the fake, where a start
    // merely returns a failure and the restart is still reported; a thrown error has to replace
    // that report.
    enum class Where { Listing, Kill, Start };
    FailingPlatform(FakePlatform& inner, Where where, bool unknown)
        : inner_(inner), where_(where), unknown_(unknown) {}

    void ShowNotice(std::string_view text) override { inner_.ShowNotice(text); }
    process::Listing GetRunningProcessNames(std::optional<std::string_view> name) override {
        // Fails before the inner platform is reached, so the fake records nothing for the broken
        // call. The same order holds for starts and kills.
        Fail(Where::Listing);
        return inner_.GetRunningProcessNames(name);
    }
    process::StartResult StartProgram(std::string_view folder, std::string_view name,
                                      std::string_view arguments) override {
        Fail(Where::Start);
        return inner_.StartProgram(folder, name, arguments);
    }
    void SilentKillProcess(std::string_view exe) override {
        Fail(Where::Kill);
        inner_.SilentKillProcess(exe);
    }
    bool IsDirectory(std::string_view path) override { return inner_.IsDirectory(path); }
    bool Exists(std::string_view path) override { return inner_.Exists(path); }
    void Sleep(int seconds) override { inner_.Sleep(seconds); }

  private:
    // Throws only for the chosen operation and lets the others pass. That way a case can get
    // through its listing and its kill and break at the start.
    void Fail(Where where) {
        if (where != where_) {
            return;
        }
        if (unknown_) {
            // An int does not derive from std::exception, so only a catch-all handler stops it.
            // This is what checks the wording for an unknown reason, as there is no message to
            // show.
            throw 42;
        }
        throw std::runtime_error("The system refused: access denied");
    }

    // Not owned: the fake must outlive this wrapper, and the test declares it first for that
    // reason. Notices still go through to it, so they can be read there after the failure.
    FakePlatform& inner_;
    Where where_;
    bool unknown_;
};

// Breaks one system call per case and expects the action to swallow the exception, show exactly
// one ERROR notice and leave the flags as listed.
TEST(ActionFailures, AreShownAsErrorNoticesAndNeverLeaveTheAction) {
    struct FailureCase {
        const char* behaviour;
        Action action;
        FailingPlatform::Where where;
        bool unknown;
        bool exited;
    };
    const FailureCase cases[] = {
        {"restart all, listing", &GUI_RestartAll, FailingPlatform::Where::Listing, false, false},
        {"restart all, kill", &GUI_RestartAll, FailingPlatform::Where::Kill, false, false},
        {"restart all, unknown", &GUI_RestartAll, FailingPlatform::Where::Kill, true, false},
        {"single restart, listing", &GUI_RestartGWToolbox, FailingPlatform::Where::Listing, false,
         false},
        {"single restart, kill", &GUI_RestartUMod, FailingPlatform::Where::Kill, false, false},
        {"single restart, start", &GUI_RestartGWLauncher, FailingPlatform::Where::Start, true,
         false},
        {"quit, listing", &GUI_OnExit, FailingPlatform::Where::Listing, false, true},
        {"quit, kill", &GUI_OnExit, FailingPlatform::Where::Kill, true, true},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // Switched on for every case because quitting only lists and kills when it is on; without
        // it the two quit cases would never reach the failing call.
        LoadConfig(kPaths, "close_all_executables_on_exit = True\n");
        FakePlatform fake;
        fake.AddDirectory("C:\\Tools");
        for (const std::string& program : kAllPrograms) {
            fake.AddProgram(program);
        }
        fake.AddProcess("Launcher.exe", 1);
        fake.AddProcess("Toolbox.exe", 2);
        fake.AddProcess("uMod.exe", 3);
        FailingPlatform platform(fake, c.where, c.unknown);
        SharedRecords records;
        // The restarts run on the failing platform, as the tray's actions do.
        PlayerActions actions(records, platform);
        for (std::size_t i = 0; i < kAllKnown.size(); ++i) {
            records.state.SetImageName(static_cast<Slot>(i), kAllKnown[i]);
        }
        NoIcon icon;
        EXPECT_NO_THROW(c.action(&icon, platform, actions));
        const std::vector<std::string> notices = fake.Notices();
        // Exactly one notice also rules out a "Restarted" message after the error. ASSERT stops
        // the test here, as reading notices[0] from an empty vector would be undefined.
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0], c.unknown ? "ERROR: The tray action failed for an unknown reason."
                                        : "ERROR: The system refused: access denied");
        // Holds for "restart all" as well: a listing or kill that throws comes before the pass is
        // requested, so the request is never made.
        EXPECT_FALSE(records.state.FORCE.load());
        EXPECT_EQ(records.state.EXITED.load(), c.exited);
    }
}

// The option to close the tools is on and a known tool is running, so a quit from the menu would
// kill it. The end of the session must only set EXITED: not even a listing may be requested.
TEST(SessionEnd, EndsTheLoopWithoutEndingAnyTool) {
    LoadConfig(kPaths, "close_all_executables_on_exit = True\n");
    FakePlatform platform;
    platform.AddProcess("Launcher.exe", 1);
    SharedRecords records;
    PlayerActions actions(records, platform);
    records.state.SetImageName(Slot::GW_LAUNCHER_EXE, "Launcher.exe");
    OnSessionEnd(actions);
    EXPECT_TRUE(records.state.EXITED.load());
    EXPECT_TRUE(platform.Kills().empty());
    EXPECT_TRUE(platform.ListingRequests().empty());
    EXPECT_TRUE(platform.Notices().empty());
}

}  // namespace
}  // namespace tray

namespace tray {
namespace {

// A system on which an ended process stays listed for a while, as a dying process does.
class LingeringPlatform final : public supervision::Platform {
  public:
    LingeringPlatform(FakePlatform& inner, int listed_after_kill)
        : inner_(inner), listed_after_kill_(listed_after_kill) {}

    void ShowNotice(std::string_view text) override { inner_.ShowNotice(text); }
    process::Listing GetRunningProcessNames(std::optional<std::string_view> name) override {
        // The real listing is taken first and the ended process is added to it. Each listing uses
        // up one of the remaining appearances: with a count of 2, the first two listings after the
        // kill still show the tool and the third does not.
        process::Listing listing = inner_.GetRunningProcessNames(name);
        if (lingering_ && lingering_left_ > 0) {
            --lingering_left_;
            std::get<process::ProcessSnapshot>(listing).emplace(*lingering_, 1);
        }
        return listing;
    }
    process::StartResult StartProgram(std::string_view folder, std::string_view name,
                                      std::string_view arguments) override {
        return inner_.StartProgram(folder, name, arguments);
    }
    void SilentKillProcess(std::string_view exe) override {
        inner_.SilentKillProcess(exe);
        // Remembers only the most recent kill and restarts the count, which is enough for a test
        // that ends a single tool.
        lingering_ = std::string(exe);
        lingering_left_ = listed_after_kill_;
    }
    bool IsDirectory(std::string_view path) override { return inner_.IsDirectory(path); }
    bool Exists(std::string_view path) override { return inner_.Exists(path); }
    void Sleep(int seconds) override { inner_.Sleep(seconds); }

  private:
    FakePlatform& inner_;
    int listed_after_kill_;
    std::optional<std::string> lingering_;
    int lingering_left_ = 0;
};

TEST(SingleRestart, WaitsForTheEndedToolToLeaveTheListBeforeStartingItAgain) {
    struct LingerCase {
        const char* behaviour;
        int listed_after_kill;
        bool started;
        int slept;
        // A nullptr has two meanings: the action is called without a tray, and no notice may
        // appear.
        const char* notice;
    };
    // The figures describe a wait of up to six listings with one second of sleep between them.
    // Shown in five listings, the tool costs five seconds and is gone at the sixth, so it is
    // started. Shown in six, it is still there at the last look, so it is not started, and the
    // sleep stays at five seconds.
    const LingerCase cases[] = {
        {"gone at once", 0, true, 0, "INFO: Restarted GW Toolbox."},
        {"listed for two more listings", 2, true, 2, "INFO: Restarted GW Toolbox."},
        {"gone at the last listing of the wait", 5, true, 5, "INFO: Restarted GW Toolbox."},
        // Never "Restarted" while the old copy still runs.
        {"listed through the whole wait", 6, false, 5,
         "WARNING: GW Toolbox could not be ended and was not restarted."},
        {"never ends", 1000, false, 5,
         "WARNING: GW Toolbox could not be ended and was not restarted."},
        {"never ends, called without a tray", 1000, false, 5, nullptr},
    };
    for (const LingerCase& c : cases) {
        SCOPED_TRACE(c.behaviour);
        LoadConfig(kPaths, "");
        FakePlatform fake;
        fake.AddDirectory("C:\\Tools");
        fake.AddProgram("C:\\Tools\\Toolbox.exe");
        fake.AddProcess("Toolbox.exe", 9);
        LingeringPlatform platform(fake, c.listed_after_kill);
        SharedRecords records;
        PlayerActions actions(records, platform);
        records.state.SetImageName(Slot::GW_TOOLBOX_EXE, "Toolbox.exe");
        NoIcon icon;
        // Without a tray the action shows no "WARNING: " notice.
        GUI_RestartGWToolbox(c.notice != nullptr ? &icon : nullptr, platform, actions);
        EXPECT_EQ(fake.Kills(), std::vector<std::string>{"Toolbox.exe"});
        EXPECT_EQ(fake.Starts().size(), c.started ? 1u : 0u);
        // Counts the fake's recorded sleep, which the wrapper passes on, so the length of the wait
        // can be checked exactly.
        EXPECT_EQ(fake.SleptSeconds(), c.slept);
        EXPECT_EQ(fake.Notices(), c.notice != nullptr ? std::vector<std::string>{c.notice}
                                                      : std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace tray

namespace tray {
namespace {

// The tray thread restarting tools while the loop's thread runs start procedures and takes the
// pass requests: meant for the ThreadSanitizer build as well.
TEST(TrayBesideTheLoop, ActionsAndStartProceduresShareTheStateSafely) {
    LoadConfig(kPaths, "close_all_executables_on_exit = True\n");
    FakePlatform platform;
    platform.AddDirectory("C:\\Tools");
    for (const std::string& program : kAllPrograms) {
        platform.AddProgram(program);
    }
    SharedRecords records;
    PlayerActions actions(records, platform);
    const supervision::StartRecords starts = supervision::StartRecordsOf(records);
    constexpr int kRounds = 40;
    // A plain int is enough: only the loop's thread writes it, and the main thread reads it after
    // join, which orders the two accesses.
    int passes_taken = 0;
    std::thread loop([&] {
        for (int i = 0; i < kRounds; ++i) {
            supervision::RunGuildWarsLauncher(records.settings, starts, platform);
            supervision::RunGWToolBox(records.settings, starts, platform);
            // Taking the request also uses it up, and several requests made between two rounds can
            // count as one. That is why the total has an upper bound but no exact value.
            passes_taken += records.state.TakeForce() ? 1 : 0;
        }
    });
    std::thread tray_thread([&] {
        for (int i = 0; i < kRounds; ++i) {
            GUI_RestartAll(nullptr, platform, actions);
            GUI_RestartGWToolbox(nullptr, platform, actions);
        }
        // Comes after the last restart, so quitting closes whatever is still running while the
        // loop's thread may yet be starting tools.
        GUI_OnExit(nullptr, platform, actions);
    });
    // Both joins must come before the checks and before the locals go out of scope, because the
    // lambdas use the platform, records and actions by reference.
    loop.join();
    tray_thread.join();

    EXPECT_TRUE(records.state.EXITED.load());
    EXPECT_LE(passes_taken, kRounds);
    // No tray is passed, so a notice here could only come from something going wrong in an action
    // or a start procedure.
    EXPECT_TRUE(platform.Notices().empty());
    for (const std::string& kill : platform.Kills()) {
        // Only these two tools are ever started here, so a kill of TexMod.exe or uMod.exe would
        // mean an action ended something that was not running.
        EXPECT_TRUE(kill == "Launcher.exe" || kill == "Toolbox.exe") << kill;
    }
    for (const StartCall& start : platform.Starts()) {
        EXPECT_EQ(start.folder, "C:\\Tools");
    }
    // The name must survive 40 rounds of restarts running beside the start procedures that write
    // it.
    EXPECT_EQ(records.state.ImageName(Slot::GW_TOOLBOX_EXE),
              std::optional<std::string>("Toolbox.exe"));
}

}  // namespace
}  // namespace tray
