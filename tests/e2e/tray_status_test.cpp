// What the tray shows and the entries that change how tarrowind.exe supervises, driven from
// outside under Wine: the status in the "TarrowindTray" window's text, pausing keep-alive,
// "Start with Windows" against the real Startup folder, reloading config.ini and opening it in
// the editor. Copies of the stand-in tool play the four supervised programs; every one of them
// is ended afterwards, and every shortcut a test made is taken out of the Startup folder again.
//
// The hover text is not looked at here: the notification area under Wine keeps it where no
// other process can read it back, and its length limit is covered by the native unit tests of
// the status text.

#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "tray_driver.h"

namespace {

using namespace e2e;
using namespace e2e_tray;

constexpr int kRestartAll = 1;
constexpr int kRestartGwToolbox = 4;
constexpr int kQuit = 8;
constexpr int kPause = 9;
constexpr int kStartWithWindows = 10;
constexpr int kOpenConfig = 11;
constexpr int kReloadConfig = 12;

const std::string kTitle = "Tarrowind v2022.08.23";
const std::string kReloaded = "INFO: Settings reloaded from 'config.ini'.";

// How long a test watches for something that must not happen (a start, a notice).
constexpr auto kQuietSpell = 5s;

// The [path] values of config.ini as written (literals), in supervision order.
struct Paths {
    std::string launcher;
    std::string toolbox;
    std::string texmod;
    std::string umod;
};

std::string Ansi(const std::string& utf8) {
    const std::wstring wide = Widen(utf8);
    const int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), size,
                        nullptr, nullptr);
    return bytes;
}

// A home folder with tarrowind.exe, its config.ini and the four stand-ins.
class StatusHome {
  public:
    explicit StatusHome(std::wstring_view label = L"status")
        : home_(label),
          tools_(LayOutTools(home_.File(L"tools"))),
          exe_(CopyProgram(ProgramUnderTest(), home_.path())) {}
    StatusHome(const StatusHome&) = delete;
    StatusHome& operator=(const StatusHome&) = delete;
    ~StatusHome() { EndStandIns(tools_); }

    // The literal that names `image` in the tools folder.
    std::string Tool(const char* image) const {
        return "r'" + Narrow(tools_.folder) + "\\" + image + "'";
    }
    Paths StandIns() const {
        return {Tool("Launcher.exe"), Tool("Toolbox.exe"), Tool("TexMod.exe"), Tool("uMod.exe")};
    }
    // config.ini is read in the ANSI code page: the UTF-8 text is written in it.
    void WriteConfig(const Paths& paths, const std::string& interval,
                     const std::string& active = "True") const {
        WriteBytes(config(), Ansi("[path]\r\ngwlauncher = " + paths.launcher +
                                 "\r\ngwtoolbox = " + paths.toolbox +
                                 "\r\nopentexmod = " + paths.texmod + "\r\numod = " + paths.umod +
                                 "\r\n[keepalive]\r\ninterval = " + interval +
                                 "\r\nactive = " + active +
                                 "\r\n[settings]\r\nclose_all_executables_on_exit = False\r\n"));
    }

    const Tools& tools() const { return tools_; }
    const std::wstring& exe() const { return exe_; }
    const std::wstring& folder() const { return home_.path(); }
    std::wstring config() const { return home_.File(L"config.ini"); }

  private:
    TempHome home_;
    Tools tools_;
    std::wstring exe_;
};

Running StartProgram(const StatusHome& home) {
    return StartWithTray(home.exe());
}

// The names in the home folder: a failure report or error log the program left there shows.
std::string FilesIn(const std::wstring& folder) {
    std::string names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        names += ' ';
        names += Narrow(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

// Quit ends the program, and ends it the ordinary way: a crash or an abort on the way out is
// an end too, but one that tells of a fault.
void QuitAndWait(const Running& running, const StatusHome& home) {
    PostCommand(running.tray, kQuit);
    const std::optional<DWORD> exit_code = running.child.WaitForExit();
    EXPECT_TRUE(exit_code.has_value())
        << "the program did not end on Quit; its tray window "
        << (IsWindow(running.tray) ? "is still there" : "has gone") << "\nin its home:"
        << FilesIn(home.folder()) << "\n"
        << PrefixState();
    if (exit_code) {
        const std::optional<std::string> error_log =
            ReadBytes(home.folder() + L"\\tarrowind_errors.log");
        EXPECT_EQ(*exit_code, 0u) << "its error log: " << error_log.value_or("(none)");
    }
}

// Whether the window's text becomes `expected` within `patience`; the text seen last otherwise.
::testing::AssertionResult TextBecomes(HWND window, const std::string& expected,
                                       std::chrono::milliseconds patience) {
    if (WaitFor([&] { return WindowText(window) == expected; }, patience)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the window's text is\n"
                                         << WindowText(window) << "\nnot\n"
                                         << expected;
}

// The status text; each line says "running", "not running" or "off", with any restart count.
std::string StatusOf(const std::string& title_suffix, const std::array<const char*, 4>& lines) {
    return kTitle + title_suffix + "\nGW Launcher: " + lines[0] + "\nGWToolbox: " + lines[1] +
           "\nOpenTexMod: " + lines[2] + "\nuMod: " + lines[3];
}

const std::string kAllRunning = StatusOf("", {"running", "running", "running", "running"});

std::vector<JournalStart> StartsOf(const std::vector<JournalStart>& starts,
                                   const std::string& image) {
    std::vector<JournalStart> found;
    std::copy_if(starts.begin(), starts.end(), std::back_inserter(found),
                 [&](const JournalStart& start) { return start.image_name == image; });
    return found;
}

// The one start of `image` in the journal so far; fails the test when there is not exactly one.
std::optional<JournalStart> OnlyStartOf(const Tools& tools, const std::string& image) {
    const std::vector<JournalStart> found = StartsOf(ReadJournal(tools), image);
    if (found.size() != 1) {
        ADD_FAILURE() << found.size() << " starts of " << image << " in the journal";
        return std::nullopt;
    }
    return found.front();
}

// Every visible dialog box of process `pid`, whatever its title: a notice of the program's, or
// one the system showed on its behalf.
std::vector<HWND> DialogBoxesOf(DWORD pid) {
    struct Search {
        DWORD pid;
        std::vector<HWND> boxes;
    } search{pid, {}};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t class_name[16] = {};
            GetClassNameW(window, class_name, 16);
            if (owner == s->pid && IsWindowVisible(window) &&
                std::wstring_view(class_name) == L"#32770") {
                s->boxes.push_back(window);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.boxes;
}

bool NoDialogBoxFor(DWORD pid, std::chrono::milliseconds spell) {
    return !WaitFor([&] { return !DialogBoxesOf(pid).empty(); }, spell);
}

// The items of the real menu, opened through the icon and closed again before this returns,
// so that the next command meets no open menu.
std::vector<MenuItem> ReadMenu(const Running& running) {
    OpenMenuThroughIcon(running.tray);
    const std::optional<HWND> popup = WaitForPopupMenu(running.child.pid());
    if (!popup) {
        ADD_FAILURE() << "the menu did not open";
        return {};
    }
    const std::optional<std::vector<MenuItem>> items = MenuItems(*popup);
    CloseMenu(*popup);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(*popup) || !IsWindowVisible(*popup); }, 10s))
        << "the menu did not close";
    if (!items) {
        ADD_FAILURE() << "the menu's items could not be read";
        return {};
    }
    return *items;
}

// Whether the entry labelled `label` shows a check mark; fails the test when there is none.
bool Checked(const std::vector<MenuItem>& items, const std::string& label) {
    const auto found = std::find_if(items.begin(), items.end(),
                                    [&](const MenuItem& item) { return item.label == label; });
    if (found == items.end()) {
        ADD_FAILURE() << "no entry \"" << label << "\" in the menu";
        return false;
    }
    return found->checked;
}

// ---- The status in the window's text ----------------------------------------------------------

struct StatusCase {
    const char* name;
    const char* toolbox;  // nullptr: the stand-in
    const char* texmod;
    const char* umod;
    const char* active;
    std::size_t starts;
    const char* expected_suffix;
    std::array<const char*, 4> expected_lines;
};

void PrintTo(const StatusCase& c, std::ostream* out) {
    *out << c.name;
}

class StatusText : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusText, TheWindowsTextShowsEachToolOnceTheFirstPassHasStartedThem) {
    const StatusCase& c = GetParam();
    StatusHome home;
    Paths paths = home.StandIns();
    paths.toolbox = c.toolbox != nullptr ? c.toolbox : paths.toolbox;
    paths.texmod = c.texmod != nullptr ? c.texmod : paths.texmod;
    paths.umod = c.umod != nullptr ? c.umod : paths.umod;
    home.WriteConfig(paths, "3600", c.active);
    const Running running = StartProgram(home);
    ASSERT_NE(running.tray, nullptr);
    ASSERT_EQ(WaitForStarts(home.tools(), c.starts).size(), c.starts);

    EXPECT_TRUE(TextBecomes(running.tray, StatusOf(c.expected_suffix, c.expected_lines), 2s));

    QuitAndWait(running, home);
}

INSTANTIATE_TEST_SUITE_P(
    Tools, StatusText,
    ::testing::Values(
        StatusCase{"all_four", nullptr, nullptr, nullptr, "True", 4, "",
                   {"running", "running", "running", "running"}},
        StatusCase{"opentexmod_off", nullptr, "''", nullptr, "True", 3, "",
                   {"running", "running", "off", "running"}},
        StatusCase{"gwtoolbox_and_umod_off", "''", nullptr, "''", "True", 2, "",
                   {"running", "off", "running", "off"}},
        StatusCase{"keep_alive_off", nullptr, nullptr, nullptr, "False", 4, " (keep-alive off)",
                   {"running", "running", "running", "running"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Pause keep-alive -------------------------------------------------------------------------

TEST(PauseKeepAlive, AToolEndedWhilePausedStaysDownUntilResumedAndTheMenuShowsTheCheck) {
    StatusHome home;
    home.WriteConfig(home.StandIns(), "2");
    const Running running = StartProgram(home);
    ASSERT_NE(running.tray, nullptr);
    ASSERT_EQ(WaitForStarts(home.tools(), 4).size(), 4u);
    ASSERT_TRUE(TextBecomes(running.tray, kAllRunning, 2s));
    EXPECT_FALSE(Checked(ReadMenu(running), "Pause keep-alive"));

    PostCommand(running.tray, kPause);
    const std::string paused_all_running =
        StatusOf(" (keep-alive paused)", {"running", "running", "running", "running"});
    ASSERT_TRUE(TextBecomes(running.tray, paused_all_running, 2s));
    EXPECT_TRUE(Checked(ReadMenu(running), "Pause keep-alive"));

    const std::optional<JournalStart> toolbox = OnlyStartOf(home.tools(), "Toolbox.exe");
    ASSERT_TRUE(toolbox.has_value());
    EndProcess(toolbox->process);
    ASSERT_FALSE(ProcessRunning(*toolbox));
    EXPECT_TRUE(TextBecomes(
        running.tray,
        StatusOf(" (keep-alive paused)", {"running", "not running", "running", "running"}), 2s));
    // Two intervals and more: passes run, but start nothing.
    std::this_thread::sleep_for(kQuietSpell);
    EXPECT_EQ(ReadJournal(home.tools()).size(), 4u) << "a tool was started while paused";
    EXPECT_EQ(WindowText(running.tray),
              StatusOf(" (keep-alive paused)", {"running", "not running", "running", "running"}));
    EXPECT_TRUE(NoticeBoxes(running.child.pid()).empty());

    PostCommand(running.tray, kPause);
    EXPECT_EQ(WaitForStarts(home.tools(), 5, 3s).size(), 5u) << "not started again on resume";
    const std::vector<JournalStart> again = StartsOf(ReadJournal(home.tools()), "Toolbox.exe");
    ASSERT_EQ(again.size(), 2u);
    EXPECT_NE(again[1].process, toolbox->process);
    EXPECT_TRUE(ProcessRunning(again[1]));
    // Keep-alive started it again, and counts it.
    EXPECT_TRUE(TextBecomes(
        running.tray,
        StatusOf("", {"running", "running, restarted 1 time", "running", "running"}), 2s));
    EXPECT_FALSE(Checked(ReadMenu(running), "Pause keep-alive"));

    QuitAndWait(running, home);
}

TEST(PauseKeepAlive, TheRestartEntriesStillRestartWhilePaused) {
    StatusHome home;
    home.WriteConfig(home.StandIns(), "2");
    const Running running = StartProgram(home);
    ASSERT_NE(running.tray, nullptr);
    const std::vector<JournalStart> first = WaitForStarts(home.tools(), 4);
    ASSERT_EQ(first.size(), 4u);
    PostCommand(running.tray, kPause);
    const std::string paused_all_running =
        StatusOf(" (keep-alive paused)", {"running", "running", "running", "running"});
    ASSERT_TRUE(TextBecomes(running.tray, paused_all_running, 3s));

    // One tool.
    const std::optional<JournalStart> old_toolbox = OnlyStartOf(home.tools(), "Toolbox.exe");
    ASSERT_TRUE(old_toolbox.has_value());
    PostCommand(running.tray, kRestartGwToolbox);
    EXPECT_EQ(ReadAndDismissNotice(running.child), "INFO: Restarted GW Toolbox.");
    EXPECT_FALSE(ProcessRunning(*old_toolbox)) << "the old GWToolbox still runs";
    const std::vector<JournalStart> after_one = WaitForStarts(home.tools(), 5);
    ASSERT_EQ(after_one.size(), 5u);
    EXPECT_EQ(after_one[4].image_name, "Toolbox.exe");
    EXPECT_TRUE(ProcessRunning(after_one[4]));
    for (const JournalStart& start : first) {
        if (start.image_name != "Toolbox.exe") {
            EXPECT_TRUE(ProcessRunning(start)) << start.image_name << " was ended too";
        }
    }

    // All of them.
    PostCommand(running.tray, kRestartAll);
    EXPECT_EQ(ReadAndDismissNotice(running.child), "INFO: Restarted all executables.");
    std::vector<JournalStart> current(after_one.begin(), after_one.end());
    current.erase(std::remove_if(current.begin(), current.end(),
                                 [&](const JournalStart& s) { return s.process == old_toolbox->process; }),
                  current.end());
    EXPECT_TRUE(WaitUntilEnded(current)) << "a tool outlived Restart all";
    const std::vector<JournalStart> all = WaitForStarts(home.tools(), 9);
    ASSERT_EQ(all.size(), 9u);
    EXPECT_EQ(CreationOrder({all.begin() + 5, all.end()}),
              (std::vector<std::string>{"Launcher.exe", "Toolbox.exe", "TexMod.exe", "uMod.exe"}));
    for (std::size_t i = 5; i < all.size(); ++i) {
        EXPECT_TRUE(ProcessRunning(all[i])) << all[i].image_name;
    }
    // Still paused: the restarts did not resume keep-alive.
    EXPECT_TRUE(TextBecomes(running.tray, paused_all_running, 3s));
    EXPECT_TRUE(Checked(ReadMenu(running), "Pause keep-alive"));

    QuitAndWait(running, home);
}

// ---- Start with Windows -----------------------------------------------------------------------

// COM on this thread for the shortcut objects.
class ComThread {
  public:
    ComThread() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ComThread(const ComThread&) = delete;
    ComThread& operator=(const ComThread&) = delete;
    ~ComThread() {
        if (SUCCEEDED(result_)) {
            CoUninitialize();
        }
    }
    bool ok() const { return SUCCEEDED(result_); }

  private:
    HRESULT result_;
};

std::wstring StartupFolder() {
    PWSTR path = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Startup, KF_FLAG_CREATE, nullptr, &path)) &&
        path != nullptr) {
        folder = path;
    }
    CoTaskMemFree(path);
    return folder;
}

struct Shortcut {
    std::wstring name;  // the file's name in the folder
    std::wstring target;
    std::wstring working_folder;
};

// Every shortcut in `folder`, with what it starts, read back through the shell's own object.
std::vector<Shortcut> ShortcutsIn(const std::wstring& folder) {
    std::vector<Shortcut> shortcuts;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((folder + L"\\*.lnk").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return shortcuts;
    }
    do {
        Shortcut shortcut{found.cFileName, {}, {}};
        IShellLinkW* link = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_IShellLinkW, reinterpret_cast<void**>(&link)))) {
            IPersistFile* file = nullptr;
            if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
                if (SUCCEEDED(file->Load((folder + L"\\" + shortcut.name).c_str(), STGM_READ))) {
                    wchar_t text[MAX_PATH * 4] = {};
                    if (link->GetPath(text, MAX_PATH * 4, nullptr, SLGP_RAWPATH) == S_OK) {
                        shortcut.target = text;
                    }
                    wchar_t working[MAX_PATH * 4] = {};
                    if (SUCCEEDED(link->GetWorkingDirectory(working, MAX_PATH * 4))) {
                        shortcut.working_folder = working;
                    }
                }
                file->Release();
            }
            link->Release();
        }
        shortcuts.push_back(shortcut);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return shortcuts;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::vector<Shortcut> ShortcutsTo(const std::wstring& folder, const std::wstring& exe) {
    std::vector<Shortcut> mine;
    for (const Shortcut& shortcut : ShortcutsIn(folder)) {
        if (SamePath(shortcut.target, exe)) {
            mine.push_back(shortcut);
        }
    }
    return mine;
}

bool AnyTarrowindShortcut(const std::wstring& folder) {
    for (const Shortcut& shortcut : ShortcutsIn(folder)) {
        if (_wcsnicmp(shortcut.name.c_str(), L"Tarrowind", 9) == 0) {
            return true;
        }
    }
    return false;
}

// Takes every shortcut to the given programs out of the Startup folder when the test ends,
// however it ends.
class ShortcutCleanup {
  public:
    ShortcutCleanup(std::wstring folder, std::vector<std::wstring> exes)
        : folder_(std::move(folder)), exes_(std::move(exes)) {}
    ShortcutCleanup(const ShortcutCleanup&) = delete;
    ShortcutCleanup& operator=(const ShortcutCleanup&) = delete;
    ~ShortcutCleanup() {
        for (const std::wstring& exe : exes_) {
            for (const Shortcut& shortcut : ShortcutsTo(folder_, exe)) {
                DeleteFileW((folder_ + L"\\" + shortcut.name).c_str());
            }
        }
    }

  private:
    std::wstring folder_;
    std::vector<std::wstring> exes_;
};

TEST(StartWithWindows, TheEntryAddsAndRemovesAShortcutOfItsOwnForEachCopy) {
    const ComThread com;
    ASSERT_TRUE(com.ok());
    const std::wstring folder = StartupFolder();
    ASSERT_FALSE(folder.empty()) << "no Startup folder";
    if (AnyTarrowindShortcut(folder)) {
        GTEST_SKIP() << "the Startup folder holds a Tarrowind shortcut already; left alone";
    }
    StatusHome first(L"first");
    first.WriteConfig(first.StandIns(), "3600");
    StatusHome second(L"second");
    second.WriteConfig(second.StandIns(), "3600");
    const ShortcutCleanup cleanup(folder, {first.exe(), second.exe()});

    const Running one = StartProgram(first);
    ASSERT_NE(one.tray, nullptr);
    ASSERT_EQ(WaitForStarts(first.tools(), 4).size(), 4u);
    EXPECT_FALSE(Checked(ReadMenu(one), "Start with Windows"));

    PostCommand(one.tray, kStartWithWindows);
    ASSERT_TRUE(WaitFor([&] { return !ShortcutsTo(folder, first.exe()).empty(); }, 10s))
        << "no shortcut to " << Narrow(first.exe()) << " in " << Narrow(folder);
    std::vector<Shortcut> made = ShortcutsTo(folder, first.exe());
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(Narrow(made[0].name), "Tarrowind.lnk");
    EXPECT_TRUE(SamePath(made[0].working_folder, first.folder())) << Narrow(made[0].working_folder);
    EXPECT_TRUE(NoDialogBoxFor(one.child.pid(), 2s)) << PrefixState();
    EXPECT_TRUE(Checked(ReadMenu(one), "Start with Windows"));

    // A second copy, from a folder of its own, gets a shortcut of its own beside the first.
    const Running two = StartProgram(second);
    ASSERT_NE(two.tray, nullptr);
    EXPECT_FALSE(Checked(ReadMenu(two), "Start with Windows"));
    PostCommand(two.tray, kStartWithWindows);
    ASSERT_TRUE(WaitFor([&] { return !ShortcutsTo(folder, second.exe()).empty(); }, 10s))
        << "no shortcut to " << Narrow(second.exe());
    made = ShortcutsTo(folder, second.exe());
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(Narrow(made[0].name), "Tarrowind (2).lnk");
    EXPECT_TRUE(NoDialogBoxFor(two.child.pid(), 2s)) << PrefixState();
    EXPECT_EQ(ShortcutsTo(folder, first.exe()).size(), 1u);

    // Off again: each copy takes its own shortcut and leaves the other's.
    PostCommand(one.tray, kStartWithWindows);
    EXPECT_TRUE(WaitFor([&] { return ShortcutsTo(folder, first.exe()).empty(); }, 10s))
        << "the first copy's shortcut is still there";
    EXPECT_EQ(ShortcutsTo(folder, second.exe()).size(), 1u);
    EXPECT_FALSE(Checked(ReadMenu(one), "Start with Windows"));
    EXPECT_TRUE(Checked(ReadMenu(two), "Start with Windows"));
    PostCommand(two.tray, kStartWithWindows);
    EXPECT_TRUE(WaitFor([&] { return ShortcutsTo(folder, second.exe()).empty(); }, 10s))
        << "the second copy's shortcut is still there";
    EXPECT_TRUE(NoDialogBoxFor(one.child.pid(), 1s)) << PrefixState();
    EXPECT_TRUE(NoDialogBoxFor(two.child.pid(), 1s)) << PrefixState();
    EXPECT_FALSE(AnyTarrowindShortcut(folder));

    QuitAndWait(two, second);
    QuitAndWait(one, first);
}

// ---- Reload config.ini ------------------------------------------------------------------------

TEST(ReloadConfig, ANewToolPathIsStartedAtOnceAndTheOldProgramIsLeftRunning) {
    StatusHome home;
    // A long interval: only the reload itself can start the new tool within the test's time.
    home.WriteConfig(home.StandIns(), "3600");
    const Running running = StartProgram(home);
    ASSERT_NE(running.tray, nullptr);
    ASSERT_EQ(WaitForStarts(home.tools(), 4).size(), 4u);
    const std::optional<JournalStart> old_texmod = OnlyStartOf(home.tools(), "TexMod.exe");
    ASSERT_TRUE(old_texmod.has_value());

    CopyProgram(KitFile(L"standin.exe"), home.tools().folder, L"TexMod2.exe");
    Paths paths = home.StandIns();
    paths.texmod = home.Tool("TexMod2.exe");
    home.WriteConfig(paths, "3600");
    PostCommand(running.tray, kReloadConfig);

    EXPECT_EQ(WaitForStarts(home.tools(), 5, 3s).size(), 5u) << "TexMod2.exe was not started";
    const std::vector<JournalStart> started = StartsOf(ReadJournal(home.tools()), "TexMod2.exe");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_TRUE(ProcessRunning(started[0]));
    EXPECT_EQ(ReadAndDismissNotice(running.child), kReloaded);
    EXPECT_TRUE(ProcessRunning(*old_texmod)) << "the old OpenTexMod was ended";
    EXPECT_TRUE(TextBecomes(running.tray, kAllRunning, 2s));
    EXPECT_TRUE(NoDialogBoxFor(running.child.pid(), 2s)) << PrefixState();
    EXPECT_EQ(ReadJournal(home.tools()).size(), 5u);

    QuitAndWait(running, home);
}

TEST(ReloadConfig, AToolSwitchedOffShowsOffAndIsNotStartedAgain) {
    StatusHome home;
    home.WriteConfig(home.StandIns(), "2");
    const Running running = StartProgram(home);
    ASSERT_NE(running.tray, nullptr);
    ASSERT_EQ(WaitForStarts(home.tools(), 4).size(), 4u);
    ASSERT_TRUE(TextBecomes(running.tray, kAllRunning, 2s));
    const std::optional<JournalStart> toolbox = OnlyStartOf(home.tools(), "Toolbox.exe");
    const std::optional<JournalStart> launcher = OnlyStartOf(home.tools(), "Launcher.exe");
    ASSERT_TRUE(toolbox && launcher);

    Paths paths = home.StandIns();
    paths.toolbox = "''";
    home.WriteConfig(paths, "2");
    PostCommand(running.tray, kReloadConfig);
    EXPECT_EQ(ReadAndDismissNotice(running.child), kReloaded);
    const std::string toolbox_off = StatusOf("", {"running", "off", "running", "running"});
    EXPECT_TRUE(TextBecomes(running.tray, toolbox_off, 2s));

    // The launcher, still supervised, shows that passes go on; the switched-off tool stays down.
    EndProcess(toolbox->process);
    EndProcess(launcher->process);
    const std::vector<JournalStart> after = WaitForStarts(home.tools(), 5, 10s);
    ASSERT_EQ(after.size(), 5u) << "the launcher was not started again";
    EXPECT_EQ(after[4].image_name, "Launcher.exe");
    std::this_thread::sleep_for(kQuietSpell);
    EXPECT_TRUE(StartsOf(ReadJournal(home.tools()), "Toolbox.exe").size() == 1u)
        << "GWToolbox was started although switched off";
    EXPECT_EQ(WindowText(running.tray),
              StatusOf("", {"running, restarted 1 time", "off", "running", "running"}));
    EXPECT_TRUE(NoDialogBoxFor(running.child.pid(), 1s)) << PrefixState();

    QuitAndWait(running, home);
}

TEST(ReloadConfig, ABrokenFileIsReportedAndTheSettingsInUseGoOnSupervising) {
    StatusHome home;
    home.WriteConfig(home.StandIns(), "2");
    const Running running = StartProgram(home);
    ASSERT_NE(running.tray, nullptr);
    ASSERT_EQ(WaitForStarts(home.tools(), 4).size(), 4u);
    ASSERT_TRUE(TextBecomes(running.tray, kAllRunning, 2s));

    home.WriteConfig(home.StandIns(), "(");
    PostCommand(running.tray, kReloadConfig);
    const std::string notice = ReadAndDismissNotice(running.child);
    const std::string head = "ERROR: Unable to load config file 'config.ini'.\n";
    const std::string tail = ".\nThe settings in use are kept.";
    EXPECT_EQ(notice.substr(0, head.size()), head) << notice;
    ASSERT_GT(notice.size(), head.size() + tail.size()) << notice;
    EXPECT_EQ(notice.substr(notice.size() - tail.size()), tail) << notice;
    EXPECT_TRUE(NoDialogBoxFor(running.child.pid(), 1s)) << PrefixState();
    EXPECT_EQ(WindowText(running.tray), kAllRunning);

    const std::optional<JournalStart> toolbox = OnlyStartOf(home.tools(), "Toolbox.exe");
    ASSERT_TRUE(toolbox.has_value());
    EndProcess(toolbox->process);
    const std::vector<JournalStart> after = WaitForStarts(home.tools(), 5, 10s);
    ASSERT_EQ(after.size(), 5u) << "GWToolbox was not started again";
    EXPECT_EQ(after[4].image_name, "Toolbox.exe");
    EXPECT_TRUE(ProcessRunning(after[4]));
    EXPECT_TRUE(TextBecomes(
        running.tray,
        StatusOf("", {"running", "running, restarted 1 time", "running", "running"}), 2s));
    EXPECT_TRUE(NoDialogBoxFor(running.child.pid(), 1s)) << PrefixState();

    QuitAndWait(running, home);
}

// ---- Quit -------------------------------------------------------------------------------------

// Quit ends the program whatever came before it: reloads good and broken, their notices just
// dismissed, a tool that ended and came back, a restart from the menu. Each round is a new copy
// of the program; the sequence is repeated because the quit that hung did so in one run of
// several.
TEST(Quit, EndsTheProgramAfterReloadsRestartsAndEndedToolsEveryTime) {
    constexpr int kRounds = 6;
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        StatusHome home;
        home.WriteConfig(home.StandIns(), "2");
        const Running running = StartProgram(home);
        ASSERT_NE(running.tray, nullptr);
        const std::vector<JournalStart> first = WaitForStarts(home.tools(), 4);
        ASSERT_EQ(first.size(), 4u);

        home.WriteConfig(home.StandIns(), "(");
        PostCommand(running.tray, kReloadConfig);
        EXPECT_EQ(ReadAndDismissNotice(running.child).rfind("ERROR: Unable to load config file", 0),
                  0u);
        home.WriteConfig(home.StandIns(), "2");
        PostCommand(running.tray, kReloadConfig);
        EXPECT_EQ(ReadAndDismissNotice(running.child), kReloaded);

        const std::optional<JournalStart> toolbox = OnlyStartOf(home.tools(), "Toolbox.exe");
        ASSERT_TRUE(toolbox.has_value());
        EndProcess(toolbox->process);
        EXPECT_EQ(WaitForStarts(home.tools(), 5).size(), 5u) << "GWToolbox was not started again";
        PostCommand(running.tray, kRestartGwToolbox);
        EXPECT_EQ(ReadAndDismissNotice(running.child), "INFO: Restarted GW Toolbox.");

        QuitAndWait(running, home);
        if (HasFailure()) {
            return;
        }
    }
}

// ---- Open config.ini --------------------------------------------------------------------------

std::vector<ProcessIdentity> Notepads() {
    std::vector<ProcessIdentity> found;
    for (const auto& [image, pids] : ProcessesByImage()) {
        if (_stricmp(image.c_str(), "notepad.exe") == 0) {
            for (DWORD pid : pids) {
                found.push_back(IdentityOf(pid));
            }
        }
    }
    return found;
}

std::vector<std::wstring> WindowTitlesOf(DWORD pid) {
    struct Search {
        DWORD pid;
        std::vector<std::wstring> titles;
    } search{pid, {}};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == s->pid && IsWindowVisible(window)) {
                wchar_t title[512] = {};
                GetWindowTextW(window, title, 512);
                s->titles.push_back(title);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.titles;
}

TEST(OpenConfig, TheEditorOpensTheProgramsOwnConfigAndNoBoxAppears) {
    // A blank and a letter beyond ASCII in the home's path: it must reach the editor whole.
    StatusHome home(L"open c\u00f6nfig");
    home.WriteConfig(home.StandIns(), "3600");
    const std::optional<std::string> written = ReadBytes(home.config());
    const Running running = StartProgram(home);
    ASSERT_NE(running.tray, nullptr);
    ASSERT_EQ(WaitForStarts(home.tools(), 4).size(), 4u);
    const std::vector<ProcessIdentity> before = Notepads();

    PostCommand(running.tray, kOpenConfig);
    std::vector<ProcessIdentity> opened;
    const bool open = WaitFor([&] {
        opened.clear();
        bool titled = false;
        for (const ProcessIdentity& notepad : Notepads()) {
            if (std::find(before.begin(), before.end(), notepad) != before.end()) {
                continue;
            }
            opened.push_back(notepad);
            for (const std::wstring& title : WindowTitlesOf(notepad.pid)) {
                titled = titled || title.find(L"config.ini") != std::wstring::npos;
            }
        }
        return titled;
    });
    EXPECT_TRUE(open) << "no notepad.exe with config.ini open\n" << PrefixState();
    EXPECT_EQ(opened.size(), 1u);
    // Notepad shows a box of its own when it cannot open the file: none may be there either.
    for (const ProcessIdentity& notepad : opened) {
        EXPECT_TRUE(DialogBoxesOf(notepad.pid).empty()) << PrefixState();
    }
    EXPECT_TRUE(NoDialogBoxFor(running.child.pid(), 2s)) << PrefixState();
    for (const ProcessIdentity& notepad : opened) {
        EndProcess(notepad);
    }
    EXPECT_EQ(ReadBytes(home.config()), written);
    EXPECT_TRUE(running.child.Running());

    QuitAndWait(running, home);
}

}  // namespace
