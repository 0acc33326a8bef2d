// tarrowind.exe's start-up as the user meets it: the notice for settings that cannot be
// loaded, and one supervising copy per home folder.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <thread>

#include "harness.h"
#include "settings_window_driver.h"

namespace {

using namespace e2e;

constexpr std::string_view kMalformedConfig = "gwlauncher = 'no section above'\r\n";

// Settings that load, with a launcher that is not there: supervision begins, and its first
// notice holds the copy inside the loop for as long as the box is open.
constexpr std::string_view kLauncherMissingConfig =
    "[path]\r\n"
    "gwlauncher = r'C:\\Games\\GW Launcher\\GW Launcher.exe'\r\n"
    "[keepalive]\r\n"
    "interval = 60\r\n";
constexpr std::string_view kLauncherMissingNotice =
    "ERROR: GWLauncher path doesn't exists.\nPlease enter a valid GWLauncher path.";

std::string NotFoundNotice(const std::wstring& home) {
    return "ERROR: Unable to load config file 'config.ini'.\n"
           "Config 'config' is not found at '" +
           Narrow(home) +
           "\\config.ini'..\n"
           "Exiting...";
}

// Waits for the program's notice, reads it, presses OK and checks that the program then ends.
std::string ReadNoticeAndDismiss(const Child& child) {
    const std::optional<HWND> box = WaitForNoticeBox(child);
    if (!box) {
        ADD_FAILURE() << "no notice box appeared";
        return {};
    }
    std::string text = NoticeText(*box);
    PressOk(*box);
    EXPECT_EQ(child.WaitForExit(), std::optional<DWORD>(0u)) << "the program did not end after OK";
    return text;
}

// Starts the copy at `exe` and waits for its first notice, which must read `expected`; the
// copy stays held by it for as long as the test needs.
Child StartCopyHeldByItsNotice(const std::wstring& exe, std::string_view expected) {
    Child child = Child::Start(exe);
    EXPECT_TRUE(child.started()) << "CreateProcessW failed: " << child.start_error();
    const std::optional<HWND> box = WaitForNoticeBox(child);
    EXPECT_TRUE(box.has_value()) << "the copy showed no notice";
    if (box) {
        EXPECT_EQ(NoticeText(*box), expected);
    }
    return child;
}

// A copy that supervises, held inside the loop by the notice about its launcher.
Child StartSupervisingCopyHeldByANotice(const std::wstring& exe, const std::wstring& home) {
    WriteBytes(home + L"\\config.ini", kLauncherMissingConfig);
    return StartCopyHeldByItsNotice(exe, kLauncherMissingNotice);
}

// Presses OK on every notice of `child` until it has ended (a supervising copy shows its
// launcher's notice, then the loop's last one), and Cancel in the settings window that follows
// them when the copy holds the folder; the copy must end with exit code 0.
void DismissUntilItEnds(const Child& child) {
    bool cancelled = false;
    const bool ended = WaitFor([&] {
        for (HWND box : NoticeBoxes(child.pid())) {
            PressOk(box);
        }
        if (const HWND window = e2e_settings::SettingsWindowOf(child.pid());
            window != nullptr && !cancelled) {
            PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(window, IDCANCEL)));
            cancelled = true;
        }
        return !child.Running();
    });
    ASSERT_TRUE(ended) << "the copy did not end\n" << PrefixState();
    EXPECT_EQ(child.WaitForExit(), std::optional<DWORD>(0u));
}

struct HomeCase {
    const wchar_t* label;
    const char* description;
};

void PrintTo(const HomeCase& c, std::ostream* out) {
    *out << c.description;
}

class MissingConfig : public ::testing::TestWithParam<HomeCase> {};

TEST_P(MissingConfig, ShowsTheThreeLineNoticeWithTheFullPathAndEndsAfterOk) {
    TempHome home(GetParam().label);
    const std::wstring exe = CopyProgram(ProgramUnderTest(), home.path());
    const Child child = Child::Start(exe);
    ASSERT_TRUE(child.started()) << "CreateProcessW failed: " << child.start_error();
    EXPECT_EQ(ReadNoticeAndDismiss(child), NotFoundNotice(home.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Homes, MissingConfig,
    ::testing::Values(HomeCase{L"plain", "plain"}, HomeCase{L"with blanks in it", "blanks"},
                      HomeCase{L"T\u00e4rr\u00f6wind \u2603 \u00c6", "non_ascii"}),
    [](const auto& info) { return std::string(info.param.description); });

TEST(Startup, StartedThroughARelativePathFromAnotherFolderStillFindsItsHome) {
    TempHome home;
    TempHome elsewhere(L"elsewhere");
    CopyProgram(ProgramUnderTest(), home.path());

    // A relative lpApplicationName is resolved against this process's current folder, and the
    // child works in a folder that holds no config.ini at all.
    wchar_t previous[MAX_PATH + 1] = {};
    GetCurrentDirectoryW(MAX_PATH + 1, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(home.path().c_str()));
    const Child child =
        Child::StartByCommandLine(L"tarrowind.exe", L"tarrowind.exe", elsewhere.path());
    SetCurrentDirectoryW(previous);
    ASSERT_TRUE(child.started()) << "CreateProcessW failed: " << child.start_error();

    EXPECT_EQ(ReadNoticeAndDismiss(child), NotFoundNotice(home.path()));
}

struct MalformedCase {
    const char* description;
    const char* config;
    const char* store_message_start;  // after "<store verb> config 'config' at '<path>'"
};

void PrintTo(const MalformedCase& c, std::ostream* out) {
    *out << c.description;
}

class MalformedConfig : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedConfig, ShowsTheStoreMessageAsTheMiddleLine) {
    const MalformedCase& c = GetParam();
    TempHome home;
    const std::wstring exe = CopyProgram(ProgramUnderTest(), home.path());
    WriteBytes(home.File(L"config.ini"), c.config);
    const Child child = Child::Start(exe);
    ASSERT_TRUE(child.started());

    const std::string text = ReadNoticeAndDismiss(child);
    const std::string first = "ERROR: Unable to load config file 'config.ini'.\n";
    const std::string middle_start =
        std::string(c.store_message_start) + Narrow(home.File(L"config.ini")) + "'";
    const std::string last = ".\nExiting...";
    ASSERT_GT(text.size(), first.size() + middle_start.size() + last.size()) << text;
    EXPECT_EQ(text.substr(0, first.size()), first);
    EXPECT_EQ(text.substr(first.size(), middle_start.size()), middle_start);
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
    // Exactly three lines: the store's message is one line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Configs, MalformedConfig,
    ::testing::Values(MalformedCase{"OptionBeforeAnySection", "gwlauncher = 'no section above'\r\n",
                                    "Unable to read config 'config' at '"},
                      MalformedCase{
                          "UnquotedPath", "[path]\r\ngwlauncher = C:\\Games\\Gw.exe\r\n",
                          "Unable to get option 'gwlauncher' at section 'path' in config 'config' "
                          "at '"}),
    [](const auto& info) { return std::string(info.param.description); });

TEST(Startup, ValidConfigGoesOnToSupervision) {
    // A file that loads brings no settings notice: the first thing the user hears of comes from
    // supervision, here that the launcher's path leads nowhere.
    TempHome home;
    const std::wstring exe = CopyProgram(ProgramUnderTest(), home.path());
    const Child child = StartSupervisingCopyHeldByANotice(exe, home.path());
    DismissUntilItEnds(child);
}

std::wstring UpperCased(std::wstring path) {
    CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
    return path;
}

TEST(SingleCopy, ASecondCopyFromTheSameFolderEndsAtOnceWithoutANotice) {
    TempHome home;
    const std::wstring exe = CopyProgram(ProgramUnderTest(), home.path());
    const Child first = StartSupervisingCopyHeldByANotice(exe, home.path());

    struct Case {
        const char* description;
        std::wstring path;
    };
    const Case cases[] = {{"same path", exe}, {"same folder in upper case", UpperCased(exe)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        const Child second = Child::Start(c.path);
        ASSERT_TRUE(second.started()) << "CreateProcessW failed: " << second.start_error();
        EXPECT_EQ(WaitForNoticeBox(second), std::nullopt);
        EXPECT_EQ(second.WaitForExit(), std::optional<DWORD>(0u)) << "the second copy still runs";
        EXPECT_TRUE(first.Running());
        EXPECT_EQ(NoticeBoxes(first.pid()).size(), 1u);
    }

    DismissUntilItEnds(first);
}

TEST(SingleCopy, CopiesInDifferentFoldersRunSideBySide) {
    TempHome home_a(L"a");
    TempHome home_b(L"b");
    const std::wstring exe_a = CopyProgram(ProgramUnderTest(), home_a.path());
    const std::wstring exe_b = CopyProgram(ProgramUnderTest(), home_b.path());
    const Child first = StartSupervisingCopyHeldByANotice(exe_a, home_a.path());

    const Child second = Child::Start(exe_b);
    ASSERT_TRUE(second.started());
    const std::optional<HWND> box = WaitForNoticeBox(second);
    ASSERT_TRUE(box.has_value()) << "the copy in the other folder was stopped";
    EXPECT_EQ(NoticeText(*box), NotFoundNotice(home_b.path()));
    EXPECT_TRUE(first.Running());

    PressOk(*box);
    EXPECT_EQ(second.WaitForExit(), std::optional<DWORD>(0u));
    DismissUntilItEnds(first);
}

TEST(SingleCopy, TheFolderIsFreeAgainOnceTheFirstCopyHasEnded) {
    TempHome home;
    const std::wstring exe = CopyProgram(ProgramUnderTest(), home.path());
    {
        const Child first = StartSupervisingCopyHeldByANotice(exe, home.path());
        DismissUntilItEnds(first);
    }
    // Not ended silently: this copy goes on into supervision and shows the launcher's notice.
    const Child again = StartSupervisingCopyHeldByANotice(exe, home.path());
    DismissUntilItEnds(again);
}

TEST(SingleCopy, ACopyThatOnlyTellsWhyItsSettingsDidNotLoadDoesNotHoldTheFolder) {
    TempHome home;
    const std::wstring exe = CopyProgram(ProgramUnderTest(), home.path());
    const Child first = StartCopyHeldByItsNotice(exe, NotFoundNotice(home.path()));

    // Started again from the same folder, the second copy gets as far as the first: its own
    // notice about the settings, beside the first one.
    const Child second = StartCopyHeldByItsNotice(exe, NotFoundNotice(home.path()));
    EXPECT_TRUE(first.Running());

    DismissUntilItEnds(second);
    DismissUntilItEnds(first);
}

}  // namespace
