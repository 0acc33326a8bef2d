// The settings window of tarrowind.exe under Wine, driven as a script drives it: found by its
// title "Tarrowind settings", filled through its control ids, Save and Cancel pressed by their
// ids. Opened from the tray (command 14), and on its own after GW Launcher could not be
// started. Copies of the stand-in tool play the four supervised programs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "harness.h"
#include "settings_window_driver.h"
#include "tray_driver.h"

namespace {

using namespace e2e;
using namespace e2e_settings;
using namespace e2e_tray;

// The window's outside face, as the README lists it for scripts.
constexpr int kSettingsCommand = 14;
constexpr int kQuitCommand = 8;
constexpr int kPathIds[] = {1001, 1002, 1003, 1004};
constexpr int kBrowseIds[] = {1011, 1012, 1013, 1014};
constexpr int kUseIds[] = {1022, 1023, 1024};
constexpr int kToolboxUseId = 1022;
constexpr int kRunningProgramsId = 1030;
constexpr int kIntervalId = 1031;
constexpr int kKeepAliveId = 1032;
constexpr int kHangTimeId = 1033;
constexpr int kUmodWorkaroundId = 1041;
constexpr int kCloseOnQuitId = 1042;
constexpr int kToolboxInEachClientId = 1043;
constexpr int kArgumentIds[] = {1061, 1062, 1063, 1064};
constexpr int kMessageId = 1050;

const std::string kLauncherRetrieve =
    "ERROR: Unable to retrieve GWLauncher path in 'config.ini', 'path', 'gwlauncher'.\n"
    "Please check this entry exists and is valid.";
const std::string kLauncherUnableToStart = "ERROR: Unable to start GWLauncher! Exiting...";
const std::vector<std::string> kToolOrder = {"Launcher.exe", "Toolbox.exe", "TexMod.exe",
                                             "uMod.exe"};

// How long a test watches for something that must not happen (a start, a second window).
constexpr auto kQuietSpell = 3s;

// ---- The window from outside ------------------------------------------------------------------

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

// The control that has the keyboard focus in the window's thread, or null.
HWND FocusedControl(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) {
        return nullptr;
    }
    return info.hwndFocus;
}

int FocusedId(HWND window) {
    const HWND focused = FocusedControl(window);
    return focused != nullptr && GetParent(focused) == window ? GetDlgCtrlID(focused) : 0;
}

// A key as the keyboard delivers it: posted to the control that has the focus (to the window
// when none has), so that it passes through the program's message loop, where the dialog's
// own key handling (Tab, Enter, Esc, Alt shortcuts) takes it.
void PostKey(HWND window, UINT message, WPARAM key) {
    const HWND focused = FocusedControl(window);
    const HWND target = focused != nullptr && (focused == window || IsChild(window, focused))
                            ? focused
                            : window;
    PostMessageW(target, message, key, message == WM_SYSCHAR ? (1u << 29) : 0);
}

// Waits until the focus is on a control other than `from`; its id (0 when it did not move).
int WaitForFocusToLeave(HWND window, int from) {
    int now = 0;
    WaitFor([&] { return (now = FocusedId(window)) != 0 && now != from; }, 5s);
    return now != from ? now : 0;
}

// A way of saving or closing the window, as the player's.
struct WindowAction {
    const char* how;
    void (*act)(HWND);
};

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
    // config.ini with the four stand-ins, or without GW Launcher's line.
    std::string Config(bool with_launcher = true) const {
        return ConfigWithLauncherLine(with_launcher ? PathLine("gwlauncher", "Launcher.exe") : "");
    }
    // config.ini with `launcher_line` in place of GW Launcher's (empty: none).
    std::string ConfigWithLauncherLine(const std::string& launcher_line) const {
        return "[path]\r\n" + launcher_line +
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

// Writes config.ini with the four stand-ins, starts the program from the home and opens the
// window from the tray once all four run.
OpenWindow WriteStartAndOpen(const SettingsHome& home) {
    home.WriteConfig(home.Config());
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

void PressSave(HWND window) {
    Press(window, IDOK);
}

// Saves the way `save` does, waits for the window to close and reads config.ini back into
// `after`. A window that stays open fails the test with the reason on its message line.
void SaveAndReadBack(HWND window, const SettingsHome& home, std::string& after,
                     void (*save)(HWND) = PressSave) {
    save(window);
    ASSERT_TRUE(WaitUntilClosed(window)) << FieldText(window, kMessageId);
    const std::optional<std::string> bytes = home.ConfigBytes();
    ASSERT_TRUE(bytes.has_value());
    after = *bytes;
}

// Nothing was saved: config.ini is as the test wrote it, with no backup beside it.
void ExpectNothingSaved(const SettingsHome& home) {
    EXPECT_EQ(home.ConfigBytes(), home.Config());
    EXPECT_FALSE(home.BackupBytes().has_value());
}

// ---- From the tray ----------------------------------------------------------------------------

TEST(SettingsWindow, ShowsTheToolsPathsAndAnEmptyMessageLine) {
    SettingsHome home;
    const OpenWindow open = WriteStartAndOpen(home);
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

// A config.ini that Save would refuse as it stands (here changed behind the program's back)
// opens the window with Save's reason and the field at fault focused, from the tray too.
TEST(SettingsWindow, OpensWithTheReasonWhenTheFileWouldNotPassSave) {
    struct Case {
        const char* behaviour;
        std::string config;
        int focused;
        std::string reason;  // what the message line begins with
    };
    SettingsHome home;
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    const std::string sound = home.Config();
    const Case cases[] = {
        {"uMod's file gone",
         replaced(sound, home.PathLine("umod", "uMod.exe"), home.PathLine("umod", "Gone.exe")),
         kPathIds[3], "uMod: there is no file \"" + Narrow(home.ToolPath("Gone.exe")) + "\"."},
        {"a hang time under 15",
         replaced(sound, "active = True\r\n", "active = True\r\nrestart_hung_after = 5\r\n"),
         kHangTimeId, "Hang time:"},
    };
    const OpenWindow open = WriteStartAndOpen(home);
    ASSERT_NE(open.window, nullptr);
    Press(open.window, IDCANCEL);
    ASSERT_TRUE(WaitUntilClosed(open.window));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        home.WriteConfig(c.config);
        PostCommand(open.program.tray, kSettingsCommand);
        const std::optional<HWND> window = WaitForSettingsWindow(open.program.child);
        ASSERT_TRUE(window.has_value()) << PrefixState();
        const std::string message = FieldText(*window, kMessageId);
        EXPECT_EQ(message.rfind(c.reason, 0), 0u) << message;
        EXPECT_TRUE(WaitFor([&] { return FocusedId(*window) == c.focused; }, 5s))
            << "focus on " << FocusedId(*window);
        Press(*window, IDCANCEL);
        ASSERT_TRUE(WaitUntilClosed(*window));
        EXPECT_EQ(home.ConfigBytes(), c.config);
    }
    QuitAndCheck(open.program);
}

TEST(SettingsWindow, SaveAndEnterWriteTheChangedPathAloneKeepTheOldFileAndRunTheNewTool) {
    const WindowAction ways[] = {
        {"Save", PressSave},
        {"Enter", [](HWND w) { PostKey(w, WM_KEYDOWN, VK_RETURN); }},
    };
    for (const WindowAction& way : ways) {
        SCOPED_TRACE(way.how);
        SettingsHome home;
        CopyProgram(KitFile(L"standin.exe"), home.tools().folder, L"Box.exe");
        const std::string before = home.Config();
        const OpenWindow open = WriteStartAndOpen(home);
        ASSERT_NE(open.window, nullptr);

        SetField(open.window, kPathIds[1], home.ToolPath("Box.exe"));
        std::string after;
        ASSERT_NO_FATAL_FAILURE(SaveAndReadBack(open.window, home, after, way.act));
        EXPECT_EQ(ChangedLines(before, after),
                  (std::vector<std::string>{home.PathLine("gwtoolbox", "Box.exe")}));
        EXPECT_EQ(home.BackupBytes(), before);
        // The new settings apply at once: the new tool is started.
        const std::vector<JournalStart> starts = WaitForStarts(home.tools(), 5);
        ASSERT_EQ(starts.size(), 5u);
        EXPECT_EQ(starts.back().image_name, "Box.exe");
        QuitAndCheck(open.program);
    }
}

TEST(SettingsWindow, CancelEscAndTheCloseBoxWriteNothing) {
    const WindowAction ways[] = {
        {"Cancel", [](HWND w) { Press(w, IDCANCEL); }},
        {"Esc", [](HWND w) { PostKey(w, WM_KEYDOWN, VK_ESCAPE); }},
        {"the close box", [](HWND w) { SendMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const WindowAction& way : ways) {
        SCOPED_TRACE(way.how);
        SettingsHome home;
        const OpenWindow open = WriteStartAndOpen(home);
        ASSERT_NE(open.window, nullptr);

        SetField(open.window, kPathIds[1], L"C:\\Elsewhere\\Other.exe");
        way.act(open.window);
        ASSERT_TRUE(WaitUntilClosed(open.window));
        ExpectNothingSaved(home);
        QuitAndCheck(open.program);
    }
}

TEST(SettingsWindow, RefusedPathsLeaveTheFileAsItIsAndTheWindowOpenWithTheReason) {
    struct Refused {
        const char* behaviour;
        std::wstring path;
    };
    SettingsHome home;
    const Refused cases[] = {
        {"a file that does not exist", home.tools().folder + L"\\Missing.exe"},
        {"a relative path", L"tools\\Toolbox.exe"},
    };
    const OpenWindow open = WriteStartAndOpen(home);
    ASSERT_NE(open.window, nullptr);
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.behaviour);
        SetField(open.window, kPathIds[1], c.path);
        Press(open.window, IDOK);
        EXPECT_TRUE(WaitFor([&] { return !FieldText(open.window, kMessageId).empty(); }))
            << "no reason on the message line";
        EXPECT_TRUE(IsWindow(open.window));
        ExpectNothingSaved(home);
    }
    QuitAndCheck(open.program);
}

TEST(SettingsWindow, TheFileNameIsWrittenWithTheCapitalsOfTheDisk) {
    SettingsHome home;
    CopyProgram(KitFile(L"standin.exe"), home.tools().folder, L"MixedCase.exe");
    const OpenWindow open = WriteStartAndOpen(home);
    ASSERT_NE(open.window, nullptr);

    SetField(open.window, kPathIds[3], home.tools().folder + L"\\mIXEDcASE.EXE");
    std::string after;
    ASSERT_NO_FATAL_FAILURE(SaveAndReadBack(open.window, home, after));
    EXPECT_NE(after.find("\\MixedCase.exe'"), std::string::npos) << after;
    EXPECT_EQ(after.find("mIXEDcASE"), std::string::npos) << after;
    QuitAndCheck(open.program);
}

TEST(SettingsWindow, AToolSwitchedOffIsWrittenEmptyAndShownOff) {
    SettingsHome home;
    const OpenWindow open = WriteStartAndOpen(home);
    ASSERT_NE(open.window, nullptr);

    Click(open.window, kToolboxUseId);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(open.window, kPathIds[1])));
    std::string after;
    ASSERT_NO_FATAL_FAILURE(SaveAndReadBack(open.window, home, after));
    EXPECT_EQ(ChangedLines(home.Config(), after), (std::vector<std::string>{"gwtoolbox = ''\r\n"}));
    EXPECT_TRUE(WaitFor([&] {
        return WindowText(open.program.tray).find("GWToolbox: off") != std::string::npos;
    })) << WindowText(open.program.tray);
    QuitAndCheck(open.program);
}

TEST(SettingsWindow, KeepAliveGoesOnWhileTheWindowIsOpen) {
    SettingsHome home;
    const OpenWindow open = WriteStartAndOpen(home);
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

TEST(SettingsWindow, TabReachesEveryControlAndAltShortcutsReachTheFields) {
    SettingsHome home;
    const OpenWindow open = WriteStartAndOpen(home);
    ASSERT_NE(open.window, nullptr);

    // Round the window with Tab from the first field: every control a player works with comes
    // once, and the round ends where it began.
    SendMessageW(open.window, WM_NEXTDLGCTL,
                 reinterpret_cast<WPARAM>(GetDlgItem(open.window, kPathIds[0])), TRUE);
    ASSERT_TRUE(WaitFor([&] { return FocusedId(open.window) == kPathIds[0]; }, 5s))
        << "focus on " << FocusedId(open.window);
    std::vector<int> round{kPathIds[0]};
    for (int step = 0; step < 40; ++step) {
        PostKey(open.window, WM_KEYDOWN, VK_TAB);
        const int next = WaitForFocusToLeave(open.window, round.back());
        ASSERT_NE(next, 0) << "Tab did not move the focus from " << round.back();
        if (next == kPathIds[0]) {
            break;
        }
        round.push_back(next);
    }
    std::vector<int> expected(std::begin(kPathIds), std::end(kPathIds));
    expected.insert(expected.end(), std::begin(kBrowseIds), std::end(kBrowseIds));
    expected.insert(expected.end(), std::begin(kUseIds), std::end(kUseIds));
    expected.insert(expected.end(), std::begin(kArgumentIds), std::end(kArgumentIds));
    expected.insert(expected.end(), {kRunningProgramsId, kIntervalId, kKeepAliveId, kHangTimeId,
                                     kUmodWorkaroundId, kCloseOnQuitId, kToolboxInEachClientId,
                                     IDOK, IDCANCEL});
    std::vector<int> sorted_round = round;
    std::sort(sorted_round.begin(), sorted_round.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted_round, expected);

    // Each label's Alt shortcut puts the focus in the field beside it. The dialog manager gets
    // there through the label itself (Wine focuses the static, id -1, then moves on to the next
    // control), so the focus is waited for where it settles, not taken at its first move.
    struct Shortcut {
        wchar_t letter;
        int field;
    };
    const Shortcut shortcuts[] = {
        {L'l', kPathIds[0]},     {L't', kPathIds[1]},     {L'o', kPathIds[2]},
        {L'm', kPathIds[3]},     {L'a', kArgumentIds[0]}, {L'g', kArgumentIds[1]},
        {L'u', kArgumentIds[2]}, {L'n', kArgumentIds[3]}, {L'v', kIntervalId},
        {L'f', kHangTimeId}};
    for (const Shortcut& shortcut : shortcuts) {
        SCOPED_TRACE(std::string("Alt+") + static_cast<char>(shortcut.letter));
        SendMessageW(open.window, WM_NEXTDLGCTL,
                     reinterpret_cast<WPARAM>(GetDlgItem(open.window, IDCANCEL)), TRUE);
        ASSERT_TRUE(WaitFor([&] { return FocusedId(open.window) == IDCANCEL; }, 5s));
        PostKey(open.window, WM_SYSCHAR, shortcut.letter);
        EXPECT_TRUE(WaitFor([&] { return FocusedId(open.window) == shortcut.field; }, 5s))
            << "the focus is on " << FocusedId(open.window) << ", not on " << shortcut.field;
    }
    // No letter marks two controls: Alt would only ever reach the first.
    std::map<char, std::vector<std::string>> marked;
    for (HWND child = GetWindow(open.window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        const std::string text = WindowText(child);
        const std::size_t mark = text.find('&');
        if (mark != std::string::npos && mark + 1 < text.size()) {
            marked[static_cast<char>(std::tolower(static_cast<unsigned char>(text[mark + 1])))]
                .push_back(text);
        }
    }
    for (const auto& [letter, texts] : marked) {
        EXPECT_EQ(texts.size(), 1u) << "Alt+" << letter << " marks " << texts.size() << " controls";
    }
    EXPECT_GE(marked.size(), 16u);
    EXPECT_EQ(home.ConfigBytes(), home.Config());
    QuitAndCheck(open.program);
}

TEST(SettingsWindow, ThePerClientBoxAndTheArgumentsAreWrittenAndShownAgain) {
    SettingsHome home;
    const std::string before = home.Config();
    const OpenWindow open = WriteStartAndOpen(home);
    ASSERT_NE(open.window, nullptr);
    EXPECT_EQ(IsDlgButtonChecked(open.window, kToolboxInEachClientId), BST_UNCHECKED);
    for (const int id : kArgumentIds) {
        EXPECT_EQ(FieldText(open.window, id), "") << id;
    }

    Click(open.window, kToolboxInEachClientId);
    SetField(open.window, kArgumentIds[1], L"/quiet");
    // Both kinds of quote: no raw text holds it, so it is written escaped.
    SetField(open.window, kArgumentIds[3], L"it's \"x\"");
    std::string after;
    ASSERT_NO_FATAL_FAILURE(SaveAndReadBack(open.window, home, after));
    // The switch after the last line of [settings], [arguments] added at the end; nothing else.
    EXPECT_EQ(after, before + "gwtoolbox_in_each_client = True\r\n\r\n[arguments]\r\n"
                              "gwtoolbox = r'/quiet'\r\numod = 'it\\'s \"x\"'\r\n");
    EXPECT_EQ(home.BackupBytes(), before);

    // Opened again, the window shows what it saved.
    PostCommand(open.program.tray, kSettingsCommand);
    const std::optional<HWND> again = WaitForSettingsWindow(open.program.child);
    ASSERT_TRUE(again.has_value()) << PrefixState();
    EXPECT_EQ(IsDlgButtonChecked(*again, kToolboxInEachClientId), BST_CHECKED);
    EXPECT_EQ(FieldText(*again, kArgumentIds[0]), "");
    EXPECT_EQ(FieldText(*again, kArgumentIds[1]), "/quiet");
    EXPECT_EQ(FieldText(*again, kArgumentIds[3]), "it's \"x\"");
    EXPECT_EQ(FieldText(*again, kMessageId), "");

    // A line break cannot stand in config.ini: refused, with the field focused.
    SetField(*again, kArgumentIds[2], L"-a\r\n-b");
    Press(*again, IDOK);
    EXPECT_TRUE(WaitFor([&] { return FocusedId(*again) == kArgumentIds[2]; }, 5s))
        << "focus on " << FocusedId(*again);
    EXPECT_EQ(FieldText(*again, kMessageId).rfind("OpenTexMod arguments: they hold a line break",
                                                  0),
              0u)
        << FieldText(*again, kMessageId);
    EXPECT_EQ(home.ConfigBytes(), after);
    QuitAndCheck(open.program);
}

TEST(SettingsWindow, ARefusedSaveFocusesTheFirstFieldAtFault) {
    SettingsHome home;
    const OpenWindow open = WriteStartAndOpen(home);
    ASSERT_NE(open.window, nullptr);

    struct Fault {
        const char* behaviour;
        std::vector<std::pair<int, std::wstring>> fields;  // set in this order
        int focused;
    };
    const Fault faults[] = {
        {"a path that leads nowhere", {{kPathIds[2], L"C:\\Nowhere\\TexMod.exe"}}, kPathIds[2]},
        {"an interval of 0", {{kIntervalId, L"0"}}, kIntervalId},
        {"a hang time under 15", {{kHangTimeId, L"14"}}, kHangTimeId},
        // Two faults: the one higher in the window is named and focused.
        {"the first of two", {{kHangTimeId, L"x"}, {kPathIds[3], L"uMod.exe"}}, kPathIds[3]},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.behaviour);
        // Start from the sound values, with the focus somewhere else.
        SetField(open.window, kPathIds[2], home.ToolPath("TexMod.exe"));
        SetField(open.window, kPathIds[3], home.ToolPath("uMod.exe"));
        SetField(open.window, kIntervalId, L"3600");
        SetField(open.window, kHangTimeId, L"");
        SetField(open.window, kMessageId, L"");
        SendMessageW(open.window, WM_NEXTDLGCTL,
                     reinterpret_cast<WPARAM>(GetDlgItem(open.window, IDCANCEL)), TRUE);
        for (const auto& [id, text] : fault.fields) {
            SetField(open.window, id, text);
        }
        Press(open.window, IDOK);
        EXPECT_TRUE(WaitFor([&] { return FocusedId(open.window) == fault.focused; }, 5s))
            << "focus on " << FocusedId(open.window) << ", message: "
            << FieldText(open.window, kMessageId);
        EXPECT_NE(FieldText(open.window, kMessageId), "");
        EXPECT_TRUE(IsWindow(open.window));
    }
    ExpectNothingSaved(home);
    QuitAndCheck(open.program);
}

TEST(SettingsWindow, QuitWithTheWindowOpenEndsTheProgramPromptly) {
    SettingsHome home;
    const OpenWindow open = WriteStartAndOpen(home);
    ASSERT_NE(open.window, nullptr);

    PostCommand(open.program.tray, kQuitCommand);
    const std::optional<DWORD> code = open.program.child.WaitForExit(3s);
    ASSERT_TRUE(code.has_value()) << "still running 3 s after Quit\n" << PrefixState();
    EXPECT_EQ(*code, 0u);
    EXPECT_EQ(home.ConfigBytes(), home.Config());
}

// ---- After GW Launcher could not be started ---------------------------------------------------

// The program started without a GW Launcher it can start, and the window that follows its
// notices.
struct StartedWithoutLauncher {
    Child child;
    std::optional<HWND> window;
    std::vector<std::string> notices;  // as read and dismissed before the window showed
};

// Writes config.ini with `launcher_line` in place of GW Launcher's (empty: none), starts the
// program from the home, reads and dismisses its notices and waits for the window that follows.
StartedWithoutLauncher StartWithLauncherLine(const SettingsHome& home,
                                             const std::string& launcher_line) {
    home.WriteConfig(home.ConfigWithLauncherLine(launcher_line));
    StartedWithoutLauncher first{Child::Start(home.exe()), std::nullopt, {}};
    if (first.child.started()) {
        first.window = WaitForSettingsWindowAfterNotices(first.child, first.notices);
    }
    return first;
}

// The same without a gwlauncher line: two notices come first.
StartedWithoutLauncher StartWithoutLauncher(const SettingsHome& home) {
    StartedWithoutLauncher first = StartWithLauncherLine(home, "");
    EXPECT_EQ(first.notices, (std::vector<std::string>{kLauncherRetrieve, kLauncherUnableToStart}));
    return first;
}

// Quit from the tray of process `pid`, once its tray window shows.
void QuitFromTray(DWORD pid) {
    const std::optional<HWND> tray = WaitForTrayWindow(pid);
    ASSERT_TRUE(tray.has_value());
    PostCommand(*tray, kQuitCommand);
}

TEST(FirstStart, TheWindowFollowsTheTwoNoticesAndSaveStartsAllFourTools) {
    SettingsHome home;
    const auto& [child, window, notices] = StartWithoutLauncher(home);
    ASSERT_TRUE(child.started());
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
    PressSave(*window);
    ASSERT_TRUE(WaitUntilClosed(*window)) << FieldText(*window, kMessageId);
    const std::vector<JournalStart> starts = WaitForStarts(home.tools(), 4);
    ASSERT_EQ(starts.size(), 4u) << "not all four tools started\n" << PrefixState();
    EXPECT_EQ(CreationOrder(starts), kToolOrder);
    EXPECT_TRUE(child.Running());
    EXPECT_TRUE(NoticeBoxes(child.pid()).empty());

    ASSERT_NO_FATAL_FAILURE(QuitFromTray(child.pid()));
    const std::optional<DWORD> code = child.WaitForExit();
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u);
}

// A new player sent to the window reads at once what to mend, in Save's words, and types
// straight into the field at fault.
TEST(FirstStart, TheWindowOpensWithTheReasonOnItsMessageLineAndTheFieldAtFaultFocused) {
    struct Case {
        const char* behaviour;
        std::string launcher_line;
        std::string reason;  // what the message line begins with
    };
    SettingsHome home;
    const std::string gone = Narrow(home.ToolPath("Gone.exe"));
    const Case cases[] = {
        {"no gwlauncher line", "", "GW Launcher: enter the full path of its .exe file. "},
        {"a file that is not there", home.PathLine("gwlauncher", "Gone.exe"),
         "GW Launcher: there is no file \"" + gone + "\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        const auto& [child, window, notices] = StartWithLauncherLine(home, c.launcher_line);
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(window.has_value()) << "no settings window\n" << PrefixState();
        EXPECT_FALSE(notices.empty());
        const std::string message = FieldText(*window, kMessageId);
        EXPECT_EQ(message.rfind(c.reason, 0), 0u) << message;
        EXPECT_TRUE(WaitFor([&] { return FocusedId(*window) == kPathIds[0]; }, 5s))
            << "focus on " << FocusedId(*window);

        const std::optional<DWORD> code = CancelAndWaitForExit(*window, child);
        ASSERT_TRUE(code.has_value()) << "still running after Cancel\n" << PrefixState();
        EXPECT_EQ(*code, 0u);
        EXPECT_EQ(home.ConfigBytes(), home.ConfigWithLauncherLine(c.launcher_line));
    }
}

TEST(FirstStart, CancelTheCloseBoxAndQuitEndTheProgramWithExitCodeZero) {
    struct Ending {
        const char* how;
        void (*end)(HWND window, DWORD pid);
    };
    const Ending endings[] = {
        {"Cancel", [](HWND w, DWORD) { Press(w, IDCANCEL); }},
        {"the close box", [](HWND w, DWORD) { SendMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"Quit from the tray", [](HWND, DWORD pid) { QuitFromTray(pid); }},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.how);
        SettingsHome home;
        const auto& [child, window, notices] = StartWithoutLauncher(home);
        ASSERT_TRUE(child.started());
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
