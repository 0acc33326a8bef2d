// The tray of tarrowind.exe as a user and a desktop script meet it, under Wine: the real popup
// menu opened through the icon, each command posted to the "TarrowindTray" window, the icon's
// return after a taskbar restart, and the end of a session. Copies of the stand-in tool play
// the four supervised programs; every one of them is ended by process id afterwards.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "tray_driver.h"

namespace {

using namespace e2e;
using namespace e2e_tray;

// Thirteen em dashes in UTF-8 (E2 80 94 each), seven on the first line and six on the second. The
// menu shows this text as an ordinary item in two places, so the label must match dash for dash.
const std::string kDashes =
    "\xE2\x80\x94\xE2\x80\x94\xE2\x80\x94\xE2\x80\x94\xE2\x80\x94\xE2\x80\x94\xE2\x80\x94"
    "\xE2\x80\x94\xE2\x80\x94\xE2\x80\x94\xE2\x80\x94\xE2\x80\x94\xE2\x80\x94";
// The order the first pass must start the tools in. Tests compare whole vectors against it, so an
// extra, missing or doubled start fails as surely as a swapped one.
const std::vector<std::string> kToolOrder = {"Launcher.exe", "Toolbox.exe", "TexMod.exe",
                                             "uMod.exe"};

// How long a test watches for something that must not happen (a notice, a start).
constexpr auto kQuietSpell = 3s;

// Values for config.ini. The strings are pasted in as they stand, so a path given here must bring
// its own quotes.
struct Settings {
    std::string gwtoolbox;  // empty: the stand-in
    std::string umod;       // empty: the stand-in
    std::string active = "True";
    std::string close_all = "False";
    bool with_icon_file = true;
};

// The starts of `image` among `starts`, in journal order.
std::vector<JournalStart> StartsOf(const std::vector<JournalStart>& starts,
                                   const std::string& image) {
    std::vector<JournalStart> found;
    for (const JournalStart& start : starts) {
        if (start.image_name == image) {
            found.push_back(start);
        }
    }
    return found;
}

// A home folder with tarrowind.exe, its config.ini, its icon and the four stand-ins.
class TrayHome {
  public:
    // Everything the program reads from its folder is in place when the constructor returns, so a
    // test may start it straight away.
    explicit TrayHome(const Settings& settings)
        : tools_(LayOutTools(home_.File(L"tools"))),
          exe_(CopyProgram(ProgramUnderTest(), home_.path())) {
        const std::string folder = Narrow(tools_.folder);
        const auto path = [&](const std::string& given, const char* name) {
            return given.empty() ? "r'" + folder + "\\" + name + "'" : given;
        };
        // The interval of 3600 seconds outlasts a test, so no start after the first pass comes
        // from the interval running out. A test that counts journal lines relies on this.
        WriteBytes(home_.File(L"config.ini"),
                   "[path]\r\ngwlauncher = r'" + folder + "\\Launcher.exe'\r\n" + "gwtoolbox = " +
                       path(settings.gwtoolbox, "Toolbox.exe") + "\r\n" + "opentexmod = r'" +
                       folder + "\\TexMod.exe'\r\n" + "umod = " + path(settings.umod, "uMod.exe") +
                       "\r\n" + "[keepalive]\r\ninterval = 3600\r\nactive = " + settings.active +
                       "\r\n[settings]\r\nclose_all_executables_on_exit = " + settings.close_all +
                       "\r\n");
        if (settings.with_icon_file) {
            CreateDirectoryW(home_.File(L"img").c_str(), nullptr);
            const std::optional<std::string> icon = ReadBytes(KitFile(L"trayicon.ico"));
            // GoogleTest's fatal assertions cannot be used in a constructor. A missing icon is
            // recorded as a failure and an empty file is written in its place, so construction
            // still completes.
            EXPECT_TRUE(icon.has_value());
            WriteBytes(home_.File(L"img\\trayicon.ico"), icon.value_or(""));
        }
    }
    TrayHome(const TrayHome&) = delete;
    TrayHome& operator=(const TrayHome&) = delete;
    ~TrayHome() { EndStandIns(tools_); }

    const Tools& tools() const { return tools_; }
    const std::wstring& exe() const { return exe_; }
    const TempHome& home() const { return home_; }

  private:
    // The order of these members matters: they are initialised from top to bottom, and both tools_
    // and exe_ are built from home_.
    TempHome home_{L"tray"};
    Tools tools_;
    std::wstring exe_;
};

// Waits for the next notice, reads it, presses OK and waits for the box to go.
std::string ReadAndDismiss(const Child& child) {
    // A missing box gives a non-fatal failure and an empty string, because a fatal assertion
    // cannot return a value. The caller's comparison with the expected text then fails too.
    const std::optional<HWND> box = WaitForNoticeBox(child);
    if (!box) {
        ADD_FAILURE() << "no notice box appeared";
        return {};
    }
    // The text has to be read first, since pressing OK takes the box away.
    std::string text = NoticeText(*box);
    PressOk(*box);
    // Waits up to 5 s (200 times 25 ms). Without this, the next call could find the box that is
    // just closing and take it for a second notice.
    for (int i = 0; i < 200 && IsWindow(*box); ++i) {
        std::this_thread::sleep_for(25ms);
    }
    return text;
}

// True when the whole spell passes without a box. A box that does appear is left open, so its text
// can't be had from here.
bool NoNoticeFor(const Child& child, std::chrono::milliseconds spell) {
    return !WaitForNoticeBox(child, spell).has_value();
}

// The program started in `home`, with its tray window found.
Running StartProgram(const TrayHome& home) {
    return StartWithTray(home.exe());
}

void QuitAndWait(const Running& running) {
    // Command ids match menu positions only up to 7. Quit is the fourteenth label but has id 8, so
    // an id can't be counted off the menu.
    PostCommand(running.tray, 8);
    // Comparing optionals lets one check cover both failures: an empty result from the wait and an
    // exit code other than 0.
    EXPECT_EQ(running.child.WaitForExit(), std::optional<DWORD>(0))
        << "the program did not end on Quit with exit code 0";
}

TEST(Tray, TheIconOpensTheRealMenuWithItsEntriesInOrder) {
    TrayHome home(Settings{});
    const Running running = StartProgram(home);
    ASSERT_NE(running.tray, nullptr);
    ASSERT_EQ(CreationOrder(WaitForStarts(home.tools(), 4)), kToolOrder);

    OpenMenuThroughIcon(running.tray);
    const std::optional<HWND> popup = WaitForPopupMenu(running.child.pid());
    ASSERT_TRUE(popup.has_value()) << "the menu did not open";
    const std::optional<std::vector<std::string>> labels = MenuLabels(*popup);
    // Closed before the labels are checked, so that a failed read does not leave the menu open.
    CloseMenu(*popup);
    ASSERT_TRUE(labels.has_value()) << "the menu's items could not be read";
    const std::vector<std::string> expected = {"Restart all",
                                               kDashes,
                                               "Restart GW Launcher",
                                               "Restart GW Toolbox",
                                               "Restart OpenTexmod",
                                               "Restart uMod",
                                               kDashes,
                                               "Pause keep-alive",
                                               "Start with Windows",
                                               "Settings\xE2\x80\xA6",
                                               "Open config.ini",
                                               "Reload config.ini",
                                               "Recent events\xE2\x80\xA6",
                                               "Quit"};
    EXPECT_EQ(*labels, expected);

    QuitAndWait(running);
}

// The parameter is the text written for active in [keepalive]; Restart all must behave alike with
// keep-alive on and off.
class RestartAll : public ::testing::TestWithParam<const char*> {};

TEST_P(RestartAll, EndsTheRunningStandInsAndTheyComeBackInOrder) {
    Settings settings;
    settings.active = GetParam();
    TrayHome home(settings);
    const Running running = StartProgram(home);
    ASSERT_NE(running.tray, nullptr);
    const std::vector<JournalStart> first = WaitForStarts(home.tools(), 4);
    ASSERT_EQ(CreationOrder(first), kToolOrder);

    PostCommand(running.tray, 1);
    EXPECT_EQ(ReadAndDismiss(running.child), "INFO: Restarted all executables.");
    // Checked against the processes recorded before the command, so new copies of the same
    // programs don't disturb it.
    EXPECT_TRUE(WaitUntilEnded(first)) << "a stand-in outlived Restart all";
    const std::vector<JournalStart> all = WaitForStarts(home.tools(), 8);
    // Fatal, because the next line steps four entries into the vector and would run past the end
    // of a shorter one.
    ASSERT_EQ(all.size(), 8u);
    // Entries 0 to 3 are the first starts and 4 to 7 the restarts. Only the second half is
    // compared, as the whole would hold each tool twice.
    EXPECT_EQ(CreationOrder({all.begin() + 4, all.end()}), kToolOrder);
    for (std::size_t i = 4; i < all.size(); ++i) {
        EXPECT_TRUE(ProcessRunning(all[i])) << all[i].image_name;
    }

    QuitAndWait(running);
}

INSTANTIATE_TEST_SUITE_P(KeepAlive, RestartAll, ::testing::Values("True", "False"),
                         [](const auto& info) { return std::string("active_") + info.param; });

TEST(Tray, RestartGwToolboxWithAnEmptyPathShowsOnlyItsWarning) {
    Settings settings;
    settings.gwtoolbox = "''";
    TrayHome home(settings);
    const Running running = StartProgram(home);
    ASSERT_NE(running.tray, nullptr);
    const std::vector<JournalStart> first = WaitForStarts(home.tools(), 3);
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    ASSERT_EQ(CreationOrder(first),
              (std::vector<std::string>{"Launcher.exe", "TexMod.exe", "uMod.exe"}));

    PostCommand(running.tray, 4);
    EXPECT_EQ(ReadAndDismiss(running.child), "WARNING: GW Toolbox seems to not be specified.");
    EXPECT_TRUE(NoNoticeFor(running.child, kQuietSpell)) << "a second notice followed";
    // Read after the quiet spell, so a start that came late would have had time to reach the
    // journal.
    EXPECT_EQ(ReadJournal(home.tools()).size(), 3u);
    for (const JournalStart& start : first) {
        EXPECT_TRUE(ProcessRunning(start)) << start.image_name;
    }

    QuitAndWait(running);
}

TEST(Tray, RestartGwLauncherEndsItAndStartsItAgainAtOnceWhenTheLoopIsIdle) {
    Settings settings;
    settings.active = "False";  // after its pass the loop starts nothing by itself
    TrayHome home(settings);
    const Running running = StartProgram(home);
    ASSERT_NE(running.tray, nullptr);
    const std::vector<JournalStart> first = WaitForStarts(home.tools(), 4);
    ASSERT_EQ(CreationOrder(first), kToolOrder);

    // The journal's order is the order in which the stand-ins got to write, not the order of
    // their starts: the launcher is found by its name.
    const std::vector<JournalStart> old_launcher = StartsOf(first, "Launcher.exe");
    ASSERT_EQ(old_launcher.size(), 1u);

    PostCommand(running.tray, 3);
    EXPECT_EQ(ReadAndDismiss(running.child), "INFO: Restarted GW Launcher.");
    EXPECT_FALSE(ProcessRunning(old_launcher[0])) << "the old launcher still runs";
    // Read once, without waiting: the new start must already be in the journal when the notice has
    // been dismissed. This is the "at once" of the test's name.
    const std::vector<JournalStart> all = ReadJournal(home.tools());
    ASSERT_EQ(all.size(), 5u) << "the launcher was not started again";
    // The first four lines were all there before the command; the fifth came after it.
    const JournalStart& fresh = all[4];
    EXPECT_EQ(fresh.image_name, "Launcher.exe");
    EXPECT_NE(fresh.process, old_launcher[0].process);
    EXPECT_TRUE(ProcessRunning(fresh)) << "the new launcher does not run";
    for (const JournalStart& start : first) {
        if (start.image_name != "Launcher.exe") {
            EXPECT_TRUE(ProcessRunning(start)) << start.image_name << " was ended too";
        }
    }

    QuitAndWait(running);
}

TEST(Tray, RestartUmodWithAMissingFileWarnsThenStillReportsTheRestart) {
    const std::string kMissing =
        "WARNING: Umod path doesn't exists.\nPlease enter a valid Umod path.";
    Settings settings;
    settings.active = "False";
    TrayHome home(settings);
    // uMod runs from the tools folder, while config.ini points at a file that is not there.
    const std::string missing = Narrow(home.home().File(L"gone")) + "\\uMod.exe";
    const std::string folder = Narrow(home.tools().folder);
    // Replaces the file the constructor wrote, and must come before StartProgram so that the first
    // pass meets the missing path.
    WriteBytes(home.home().File(L"config.ini"),
               "[path]\r\ngwlauncher = r'" + folder + "\\Launcher.exe'\r\ngwtoolbox = r'" + folder +
                   "\\Toolbox.exe'\r\nopentexmod = r'" + folder + "\\TexMod.exe'\r\numod = r'" +
                   missing + "'\r\n[keepalive]\r\ninterval = 3600\r\nactive = False\r\n");
    const Child umod = Child::Start(home.tools().folder + L"\\uMod.exe");
    ASSERT_TRUE(umod.started());
    // uMod's own line has to be in the journal before the program starts, so that the later counts
    // are certain to include it.
    ASSERT_EQ(WaitForStarts(home.tools(), 1).size(), 1u);

    const Running running = StartProgram(home);
    ASSERT_NE(running.tray, nullptr);
    // The first pass cannot start uMod from its path: the start procedure's notice and the
    // loop's own.
    EXPECT_EQ(ReadAndDismiss(running.child), kMissing);
    EXPECT_EQ(ReadAndDismiss(running.child), "WARNING: Unable to start Umod!");
    // One uMod started by the test plus Launcher, Toolbox and TexMod from the first pass make
    // four.
    ASSERT_EQ(ReadJournal(home.tools()).size(), 4u);

    PostCommand(running.tray, 6);
    EXPECT_EQ(ReadAndDismiss(running.child), kMissing);
    EXPECT_EQ(ReadAndDismiss(running.child), "INFO: Restarted uMod.");
    EXPECT_TRUE(umod.WaitForExit().has_value()) << "uMod was not ended";
    // Still four: the old uMod was ended, but nothing took its place, although the notice reports
    // a restart.
    EXPECT_EQ(ReadJournal(home.tools()).size(), 4u);

    QuitAndWait(running);
}

struct QuitCase {
    const char* close_all;
    bool ends_tools;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// QuitCase. Without it, a failure would print the struct's raw bytes.
void PrintTo(const QuitCase& c, std::ostream* out) {
    *out << c.close_all;
}

class Quit : public ::testing::TestWithParam<QuitCase> {};

TEST_P(Quit, EndsTheProgramAndTheStandInsExactlyWhenCloseAllIsOn) {
    Settings settings;
    settings.close_all = GetParam().close_all;
    TrayHome home(settings);
    const Running running = StartProgram(home);
    ASSERT_NE(running.tray, nullptr);
    const std::vector<JournalStart> first = WaitForStarts(home.tools(), 4);
    ASSERT_EQ(CreationOrder(first), kToolOrder);
    ASSERT_TRUE(IconPresent(running.tray));

    QuitAndWait(running);
    if (GetParam().ends_tools) {
        EXPECT_TRUE(WaitUntilEnded(first));
    } else {
        // The program has already exited here, so these processes have truly outlived it.
        for (const JournalStart& start : first) {
            EXPECT_TRUE(ProcessRunning(start)) << start.image_name << " did not outlive it";
        }
    }
    EXPECT_FALSE(IsWindow(running.tray)) << "the tray window outlived the program";
}

// The cases are named by index because "[]" has no characters that a test name allows. That value
// must count as off.
INSTANTIATE_TEST_SUITE_P(CloseAll, Quit,
                         ::testing::Values(QuitCase{"True", true}, QuitCase{"False", false},
                                           QuitCase{"[]", false}),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(Tray, AnEmDashEntryDoesNothing) {
    TrayHome home(Settings{});
    const Running running = StartProgram(home);
    ASSERT_NE(running.tray, nullptr);
    const std::vector<JournalStart> first = WaitForStarts(home.tools(), 4);
    ASSERT_EQ(CreationOrder(first), kToolOrder);

    // Ids 2 and 7 are the two dash rows. They are ordinary items, so a command can arrive for
    // them.
    PostCommand(running.tray, 2);
    PostCommand(running.tray, 7);
    EXPECT_TRUE(NoNoticeFor(running.child, kQuietSpell));
    EXPECT_EQ(ReadJournal(home.tools()).size(), 4u);
    for (const JournalStart& start : first) {
        EXPECT_TRUE(ProcessRunning(start)) << start.image_name;
    }
    EXPECT_TRUE(running.child.Running());
    EXPECT_TRUE(IconPresent(running.tray));

    QuitAndWait(running);
}

// The parameter says whether img\trayicon.ico exists; the icon must return in both cases.
class TaskbarRestart : public ::testing::TestWithParam<bool> {};

TEST_P(TaskbarRestart, TheIconComesBackAfterTaskbarCreated) {
    Settings settings;
    settings.with_icon_file = GetParam();
    TrayHome home(settings);
    const Running running = StartProgram(home);
    ASSERT_NE(running.tray, nullptr);
    ASSERT_EQ(WaitForStarts(home.tools(), 4).size(), 4u);
    ASSERT_TRUE(IconPresent(running.tray)) << "no icon to begin with";

    RemoveIconBehindItsBack(running.tray);
    // Proves that the icon is really gone; otherwise the loop below could succeed on the old one.
    ASSERT_FALSE(IconPresent(running.tray));
    // The shell broadcasts this message when it creates a taskbar. Registering the same name
    // yields the same message number in every process, so the program can't tell this one from the
    // shell's.
    PostMessageW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    bool back = false;
    // Looks every 50 ms for up to 10 s, because a posted broadcast returns before the program has
    // handled it.
    for (int i = 0; i < 200 && !back; ++i) {
        std::this_thread::sleep_for(50ms);
        back = IconPresent(running.tray);
    }
    EXPECT_TRUE(back) << "the icon did not come back";

    QuitAndWait(running);
}

INSTANTIATE_TEST_SUITE_P(IconFile, TaskbarRestart, ::testing::Bool(), [](const auto& info) {
    return info.param ? std::string("from_img") : std::string("built_in");
});

TEST(Tray, EndOfSessionEndsTheProgramButNotTheStandIns) {
    Settings settings;
    settings.close_all = "True";  // even so: Windows ends the tools itself
    TrayHome home(settings);
    const Running running = StartProgram(home);
    ASSERT_NE(running.tray, nullptr);
    const std::vector<JournalStart> first = WaitForStarts(home.tools(), 4);
    ASSERT_EQ(CreationOrder(first), kToolOrder);

    DWORD_PTR answer = 0;
    // A result of 0 means that the call failed or timed out, and answer then holds nothing to
    // check, hence the fatal assertion.
    ASSERT_NE(SendMessageTimeoutW(running.tray, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF,
                                  SMTO_ABORTIFHUNG, 10000, &answer),
              0);
    EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE)) << "the program held up the log-off";
    // TRUE says that the session is really ending. The result is not checked, since the program
    // may end while handling the message; its exit code is the test.
    SendMessageTimeoutW(running.tray, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG,
                        10000, &answer);
    EXPECT_EQ(running.child.WaitForExit(), std::optional<DWORD>(0))
        << "the program did not end with exit code 0";
    for (const JournalStart& start : first) {
        EXPECT_TRUE(ProcessRunning(start)) << start.image_name << " was ended";
    }
    EXPECT_EQ(ReadJournal(home.tools()).size(), 4u) << "a tool was started during the log-off";
}

}  // namespace
