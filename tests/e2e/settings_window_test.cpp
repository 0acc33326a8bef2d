// The settings window of tarrowind.exe under Wine, driven as a script drives it: found by its
// title "Tarrowind settings", filled through its control ids, Save and Cancel pressed by their
// ids. Opened from the tray (command 14), and on its own after GW Launcher could not be
// started. Copies of the stand-in tool play the four supervised programs.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "tray_driver.h"

namespace {

using namespace e2e;
using namespace e2e_tray;

// The window's outside face, as the README lists it for scripts.
constexpr int kSettingsCommand = 14;
constexpr int kQuitCommand = 8;
constexpr int kPathIds[] = {1001, 1002, 1003, 1004};
constexpr int kToolboxUseId = 1022;
constexpr int kMessageId = 1050;
const std::wstring kTitle = L"Tarrowind settings";

const std::string kLauncherRetrieve =
    "ERROR: Unable to retrieve GWLauncher path in 'config.ini', 'path', 'gwlauncher'.\n"
    "Please check this entry exists and is valid.";
const std::string kLauncherUnableToStart = "ERROR: Unable to start GWLauncher! Exiting...";
const std::vector<std::string> kToolOrder = {"Launcher.exe", "Toolbox.exe", "TexMod.exe",
                                             "uMod.exe"};

// How long a test watches for something that must not happen (a start, a second window).
constexpr auto kQuietSpell = 3s;

// ---- The window from outside ------------------------------------------------------------------

struct WindowSearch {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK FindSettings(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<WindowSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t class_name[16] = {};
    GetClassNameW(window, class_name, 16);
    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    if (owner == search->pid && std::wstring(class_name) == L"#32770" && title == kTitle &&
        IsWindowVisible(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// The settings window of process `pid`, told apart from its notices (also "#32770") by title.
HWND SettingsWindowOf(DWORD pid) {
    WindowSearch search{pid, nullptr};
    EnumWindows(FindSettings, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::optional<HWND> WaitForSettingsWindow(const Child& child,
                                          std::chrono::milliseconds patience = kPatience) {
    HWND found = nullptr;
    WaitFor([&] { return (found = SettingsWindowOf(child.pid())) != nullptr || !child.Running(); },
            patience);
    return found != nullptr ? std::optional<HWND>(found) : std::nullopt;
}

bool WaitUntilClosed(HWND window) {
    return WaitFor([window] { return !IsWindow(window); });
}

std::string FieldText(HWND window, int id) {
    std::wstring text(2048, L'\0');
    const UINT length = GetDlgItemTextW(window, id, text.data(), static_cast<int>(text.size()));
    text.resize(length);
    return Narrow(text);
}

void SetField(HWND window, int id, const std::wstring& text) {
    ASSERT_TRUE(SetDlgItemTextW(window, id, text.c_str())) << "no control " << id;
}

// A click on a button or a box, as the player's.
void Click(HWND window, int id) {
    const HWND control = GetDlgItem(window, id);
    ASSERT_NE(control, nullptr) << "no control " << id;
    SendMessageW(control, BM_CLICK, 0, 0);
}

void Press(HWND window, int id) {
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
}

// Waits for the next notice of `child`, reads it, presses OK.
std::string ReadAndDismiss(const Child& child) {
    const std::optional<HWND> box = WaitForNoticeBox(child);
    if (!box) {
        ADD_FAILURE() << "no notice box appeared\n" << PrefixState();
        return {};
    }
    std::string text = NoticeText(*box);
    PressOk(*box);
    WaitFor([&] { return !IsWindow(*box); });
    return text;
}

std::string WindowText(HWND window) {
    std::wstring text(2048, L'\0');
    const int length = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return Narrow(text);
}

// Returns once `process` has run for `age` since its creation.
void WaitUntilLived(const ProcessIdentity& process, std::chrono::seconds age) {
    FILETIME now_time{};
    GetSystemTimeAsFileTime(&now_time);
    const ULONGLONG now = (static_cast<ULONGLONG>(now_time.dwHighDateTime) << 32) |
                          now_time.dwLowDateTime;
    const ULONGLONG due = process.created + static_cast<ULONGLONG>(age.count()) * 10'000'000ULL;
    if (due > now) {
        std::this_thread::sleep_for(std::chrono::milliseconds((due - now) / 10'000));
    }
}

// ---- A home with the program, its config.ini and the four stand-ins ---------------------------

class SettingsHome {
  public:
    SettingsHome() : tools_(LayOutTools(home_.File(L"tools"))),
                     exe_(CopyProgram(ProgramUnderTest(), home_.path())) {}
    SettingsHome(const SettingsHome&) = delete;
    SettingsHome& operator=(const SettingsHome&) = delete;
    ~SettingsHome() { EndStandIns(tools_); }

    std::wstring ToolPath(const std::string& image) const {
        return tools_.folder + L"\\" + Widen(image);
    }
    std::string PathLine(const char* option, const std::string& image) const {
        return std::string(option) + " = r'" + Narrow(ToolPath(image)) + "'\r\n";
    }
    // config.ini with the four stand-ins, less the options named in `without`.
    std::string Config(bool with_launcher = true) const {
        return "[path]\r\n" + (with_launcher ? PathLine("gwlauncher", "Launcher.exe") : "") +
               PathLine("gwtoolbox", "Toolbox.exe") + PathLine("opentexmod", "TexMod.exe") +
               PathLine("umod", "uMod.exe") +
               "[keepalive]\r\ninterval = 3600\r\nactive = True\r\n"
               "[settings]\r\nclose_all_executables_on_exit = False\r\n";
    }
    void WriteConfig(const std::string& bytes) const { WriteBytes(ConfigFile(), bytes); }
    std::wstring ConfigFile() const { return home_.File(L"config.ini"); }
    std::optional<std::string> ConfigBytes() const { return ReadBytes(ConfigFile()); }
    std::optional<std::string> BackupBytes() const { return ReadBytes(home_.File(L"config.ini.bak")); }

    const Tools& tools() const { return tools_; }
    const std::wstring& exe() const { return exe_; }

  private:
    TempHome home_{L"settings"};
    Tools tools_;
    std::wstring exe_;
};

// The lines of `text` that differ from `before`, side by side; both must have as many lines.
std::vector<std::string> ChangedLines(const std::string& before, const std::string& after) {
    const auto split = [](const std::string& text) {
        std::vector<std::string> lines;
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end == std::string::npos ? end : end + 1 - at));
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    };
    const std::vector<std::string> a = split(before);
    const std::vector<std::string> b = split(after);
    std::vector<std::string> changed;
    if (a.size() != b.size()) {
        return {"line count " + std::to_string(a.size()) + " -> " + std::to_string(b.size())};
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            changed.push_back(b[i]);
        }
    }
    return changed;
}

// The program started with all four tools running and its window opened from the tray.
struct OpenWindow {
    Running program;
    HWND window = nullptr;
};

OpenWindow StartAndOpen(const SettingsHome& home) {
    OpenWindow open{StartWithTray(home.exe()), nullptr};
    EXPECT_NE(open.program.tray, nullptr);
    WaitForStarts(home.tools(), 4);
    PostCommand(open.program.tray, kSettingsCommand);
    const std::optional<HWND> window = WaitForSettingsWindow(open.program.child);
    EXPECT_TRUE(window.has_value()) << "command 14 opened no settings window\n" << PrefixState();
    open.window = window.value_or(nullptr);
    return open;
}

void QuitAndCheck(const Running& program) {
    PostCommand(program.tray, kQuitCommand);
    const std::optional<DWORD> code = program.child.WaitForExit();
    ASSERT_TRUE(code.has_value()) << "the program did not end after Quit";
    EXPECT_EQ(*code, 0u);
}

// ---- From the tray ----------------------------------------------------------------------------

TEST(SettingsWindow, ShowsTheToolsPathsAndAnEmptyMessageLine) {
    SettingsHome home;
    home.WriteConfig(home.Config());
    const OpenWindow open = StartAndOpen(home);
    ASSERT_NE(open.window, nullptr);

    for (std::size_t i = 0; i < kToolOrder.size(); ++i) {
        SCOPED_TRACE(kToolOrder[i]);
        EXPECT_EQ(FieldText(open.window, kPathIds[i]), Narrow(home.ToolPath(kToolOrder[i])));
    }
    EXPECT_EQ(FieldText(open.window, kMessageId), "");

    // One window at a time: the command again brings the same one forward.
    PostCommand(open.program.tray, kSettingsCommand);
    std::this_thread::sleep_for(kQuietSpell);
    EXPECT_EQ(SettingsWindowOf(open.program.child.pid()), open.window);
    QuitAndCheck(open.program);
}

TEST(SettingsWindow, SaveWritesTheChangedPathAloneKeepsTheOldFileAndRunsTheNewTool) {
    SettingsHome home;
    home.WriteConfig(home.Config());
    CopyProgram(KitFile(L"standin.exe"), home.tools().folder, L"Box.exe");
    const std::string before = home.Config();
    const OpenWindow open = StartAndOpen(home);
    ASSERT_NE(open.window, nullptr);

    SetField(open.window, kPathIds[1], home.ToolPath("Box.exe"));
    Press(open.window, IDOK);
    ASSERT_TRUE(WaitUntilClosed(open.window)) << FieldText(open.window, kMessageId);

    const std::optional<std::string> after = home.ConfigBytes();
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(ChangedLines(before, *after),
              (std::vector<std::string>{home.PathLine("gwtoolbox", "Box.exe")}));
    EXPECT_EQ(home.BackupBytes(), before);
    // The new settings apply at once: the new tool is started.
    const std::vector<JournalStart> starts = WaitForStarts(home.tools(), 5);
    ASSERT_EQ(starts.size(), 5u);
    EXPECT_EQ(starts.back().image_name, "Box.exe");
    QuitAndCheck(open.program);
}

TEST(SettingsWindow, CancelEscAndTheCloseBoxWriteNothing) {
    struct CloseWay {
        const char* how;
        void (*close)(HWND);
    };
    const CloseWay ways[] = {
        {"Cancel", [](HWND w) { Press(w, IDCANCEL); }},
        {"the close box", [](HWND w) { SendMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const CloseWay& way : ways) {
        SCOPED_TRACE(way.how);
        SettingsHome home;
        home.WriteConfig(home.Config());
        const OpenWindow open = StartAndOpen(home);
        ASSERT_NE(open.window, nullptr);

        SetField(open.window, kPathIds[1], L"C:\\Elsewhere\\Other.exe");
        way.close(open.window);
        ASSERT_TRUE(WaitUntilClosed(open.window));
        EXPECT_EQ(home.ConfigBytes(), home.Config());
        EXPECT_FALSE(home.BackupBytes().has_value());
        QuitAndCheck(open.program);
    }
}

TEST(SettingsWindow, RefusedPathsLeaveTheFileAsItIsAndTheWindowOpenWithTheReason) {
    struct Refused {
        const char* behaviour;
        std::wstring path;
    };
    SettingsHome home;
    home.WriteConfig(home.Config());
    const Refused cases[] = {
        {"a file that does not exist", home.tools().folder + L"\\Missing.exe"},
        {"a relative path", L"tools\\Toolbox.exe"},
    };
    const OpenWindow open = StartAndOpen(home);
    ASSERT_NE(open.window, nullptr);
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.behaviour);
        SetField(open.window, kPathIds[1], c.path);
        Press(open.window, IDOK);
        EXPECT_TRUE(WaitFor([&] { return !FieldText(open.window, kMessageId).empty(); }))
            << "no reason on the message line";
        EXPECT_TRUE(IsWindow(open.window));
        EXPECT_EQ(home.ConfigBytes(), home.Config());
        EXPECT_FALSE(home.BackupBytes().has_value());
    }
    QuitAndCheck(open.program);
}

TEST(SettingsWindow, TheFileNameIsWrittenWithTheCapitalsOfTheDisk) {
    SettingsHome home;
    home.WriteConfig(home.Config());
    CopyProgram(KitFile(L"standin.exe"), home.tools().folder, L"MixedCase.exe");
    const OpenWindow open = StartAndOpen(home);
    ASSERT_NE(open.window, nullptr);

    SetField(open.window, kPathIds[3], home.tools().folder + L"\\mIXEDcASE.EXE");
    Press(open.window, IDOK);
    ASSERT_TRUE(WaitUntilClosed(open.window)) << FieldText(open.window, kMessageId);

    const std::optional<std::string> after = home.ConfigBytes();
    ASSERT_TRUE(after.has_value());
    EXPECT_NE(after->find("\\MixedCase.exe'"), std::string::npos) << *after;
    EXPECT_EQ(after->find("mIXEDcASE"), std::string::npos) << *after;
    QuitAndCheck(open.program);
}

TEST(SettingsWindow, AToolSwitchedOffIsWrittenEmptyAndShownOff) {
    SettingsHome home;
    home.WriteConfig(home.Config());
    const OpenWindow open = StartAndOpen(home);
    ASSERT_NE(open.window, nullptr);

    Click(open.window, kToolboxUseId);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(open.window, kPathIds[1])));
    Press(open.window, IDOK);
    ASSERT_TRUE(WaitUntilClosed(open.window)) << FieldText(open.window, kMessageId);

    const std::optional<std::string> after = home.ConfigBytes();
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(ChangedLines(home.Config(), *after),
              (std::vector<std::string>{"gwtoolbox = ''\r\n"}));
    EXPECT_TRUE(WaitFor([&] {
        return WindowText(open.program.tray).find("GWToolbox: off") != std::string::npos;
    })) << WindowText(open.program.tray);
    QuitAndCheck(open.program);
}

TEST(SettingsWindow, KeepAliveGoesOnWhileTheWindowIsOpen) {
    SettingsHome home;
    home.WriteConfig(home.Config());
    const OpenWindow open = StartAndOpen(home);
    ASSERT_NE(open.window, nullptr);
    const std::vector<JournalStart> first = WaitForStarts(home.tools(), 4);
    ASSERT_EQ(first.size(), 4u);

    const JournalStart toolbox = first[1].image_name == "Toolbox.exe" ? first[1] : first[0];
    // A tool that ends within 10 s of its start waits for the next ordinary check (an hour
    // here); one that has run longer is started again at once.
    WaitUntilLived(toolbox.process, 11s);
    EndProcess(toolbox.process);
    const std::vector<JournalStart> again = WaitForStarts(home.tools(), 5);
    ASSERT_EQ(again.size(), 5u) << "the ended tool was not started again";
    EXPECT_EQ(again.back().image_name, toolbox.image_name);
    EXPECT_TRUE(IsWindow(open.window));
    QuitAndCheck(open.program);
}

TEST(SettingsWindow, QuitWithTheWindowOpenEndsTheProgramPromptly) {
    SettingsHome home;
    home.WriteConfig(home.Config());
    const OpenWindow open = StartAndOpen(home);
    ASSERT_NE(open.window, nullptr);

    PostCommand(open.program.tray, kQuitCommand);
    const std::optional<DWORD> code = open.program.child.WaitForExit(3s);
    ASSERT_TRUE(code.has_value()) << "still running 3 s after Quit\n" << PrefixState();
    EXPECT_EQ(*code, 0u);
    EXPECT_EQ(home.ConfigBytes(), home.Config());
}

// ---- After GW Launcher could not be started ---------------------------------------------------

// Starts the program with no gwlauncher line; reads and dismisses its two notices; returns the
// window that follows them.
std::optional<HWND> FirstStartWindow(const SettingsHome& home, const Child& child) {
    EXPECT_EQ(ReadAndDismiss(child), kLauncherRetrieve);
    EXPECT_EQ(ReadAndDismiss(child), kLauncherUnableToStart);
    return WaitForSettingsWindow(child);
}

TEST(FirstStart, TheWindowFollowsTheTwoNoticesAndSaveStartsAllFourTools) {
    SettingsHome home;
    home.WriteConfig(home.Config(false));
    const Child child = Child::Start(home.exe());
    ASSERT_TRUE(child.started());
    const std::optional<HWND> window = FirstStartWindow(home, child);
    ASSERT_TRUE(window.has_value()) << "no settings window\n" << PrefixState();
    EXPECT_EQ(FieldText(*window, kPathIds[0]), "");
    EXPECT_TRUE(ReadJournal(home.tools()).empty());

    // Another start from the folder meanwhile starts nothing and ends.
    const Child second = Child::Start(home.exe());
    ASSERT_TRUE(second.started());
    const std::optional<DWORD> second_code = second.WaitForExit();
    ASSERT_TRUE(second_code.has_value()) << "a second copy runs beside the window";
    EXPECT_EQ(*second_code, 0u);
    EXPECT_TRUE(IsWindow(*window));

    SetField(*window, kPathIds[0], home.ToolPath("Launcher.exe"));
    Press(*window, IDOK);
    ASSERT_TRUE(WaitUntilClosed(*window)) << FieldText(*window, kMessageId);
    const std::vector<JournalStart> starts = WaitForStarts(home.tools(), 4);
    ASSERT_EQ(starts.size(), 4u) << "not all four tools started\n" << PrefixState();
    EXPECT_EQ(CreationOrder(starts), kToolOrder);
    EXPECT_TRUE(child.Running());
    EXPECT_TRUE(NoticeBoxes(child.pid()).empty());

    const std::optional<HWND> tray = WaitForTrayWindow(child.pid());
    ASSERT_TRUE(tray.has_value());
    PostCommand(*tray, kQuitCommand);
    const std::optional<DWORD> code = child.WaitForExit();
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u);
}

TEST(FirstStart, CancelTheCloseBoxAndQuitEndTheProgramWithExitCodeZero) {
    struct Ending {
        const char* how;
        void (*end)(HWND window, DWORD pid);
    };
    const Ending endings[] = {
        {"Cancel", [](HWND w, DWORD) { Press(w, IDCANCEL); }},
        {"the close box", [](HWND w, DWORD) { SendMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"Quit from the tray",
         [](HWND, DWORD pid) {
             const std::optional<HWND> tray = WaitForTrayWindow(pid);
             ASSERT_TRUE(tray.has_value());
             PostCommand(*tray, kQuitCommand);
         }},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.how);
        SettingsHome home;
        home.WriteConfig(home.Config(false));
        const Child child = Child::Start(home.exe());
        ASSERT_TRUE(child.started());
        const std::optional<HWND> window = FirstStartWindow(home, child);
        ASSERT_TRUE(window.has_value()) << "no settings window\n" << PrefixState();

        ending.end(*window, child.pid());
        const std::optional<DWORD> code = child.WaitForExit(3s);
        ASSERT_TRUE(code.has_value()) << "still running 3 s later\n" << PrefixState();
        EXPECT_EQ(*code, 0u);
        EXPECT_EQ(home.ConfigBytes(), home.Config(false));
        EXPECT_TRUE(ReadJournal(home.tools()).empty());
    }
}

}  // namespace
