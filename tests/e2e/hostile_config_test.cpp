// tarrowind.exe against config.ini files that a broken disk, a careless edit or another program
// could leave behind. Each must end in a notice the player can act on, or in the program's own
// start failure; the program must neither crash nor hang, and must never write to config.ini.
// When GW Launcher is what could not be started, the settings window follows the notices, and
// its Cancel ends the program.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "settings_window_driver.h"

namespace {

using namespace e2e;

constexpr std::string_view kSettingsFirstLine = "ERROR: Unable to load config file 'config.ini'.\n";
constexpr std::string_view kSettingsLastLine = "\nExiting...";
// The settings window reads config.ini again; what it cannot read it says as Reload does.
constexpr std::string_view kReloadLastLine = "\nThe settings in use are kept.";

constexpr std::string_view kLauncherNotRetrieved =
    "ERROR: Unable to retrieve GWLauncher path in 'config.ini', 'path', 'gwlauncher'.\nPlease "
    "check this entry exists and is valid.";
constexpr std::string_view kLauncherNotValid =
    "ERROR: GWLauncher path in 'config.ini', 'path', 'gwlauncher' is not valid.\nPlease enter a "
    "valid path.";
constexpr std::string_view kLauncherMissing =
    "ERROR: GWLauncher path doesn't exists.\nPlease enter a valid GWLauncher path.";
constexpr std::string_view kLauncherNotStarted =
    "ERROR: Unable to start GWLauncher from the path in 'config.ini'.\nPlease check "
    "'config.ini' for GWLauncher.";
constexpr std::string_view kLauncherStartFailure = "ERROR: Unable to start GWLauncher! Exiting...";

// What a notice must be: exactly a text, or a settings notice (its first and last lines
// fixed, the store's one-line reason between them, which must hold `text`).
struct Notice {
    std::string_view last_line;  // empty: exactly `text`
    std::string_view text;
};

constexpr Notice SettingsFailure(std::string_view reason_part) {
    return Notice{kSettingsLastLine, reason_part};
}
constexpr Notice ReloadFailure(std::string_view reason_part) {
    return Notice{kReloadLastLine, reason_part};
}
constexpr Notice Exactly(std::string_view text) {
    return Notice{{}, text};
}

::testing::AssertionResult Matches(const Notice& expected, const std::string& text) {
    if (expected.last_line.empty()) {
        if (text == expected.text) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "expected \"" << expected.text << "\", got \"" << text << "\"";
    }
    const bool shaped = text.starts_with(kSettingsFirstLine) && text.ends_with(expected.last_line) &&
                        text.size() > kSettingsFirstLine.size() + expected.last_line.size() &&
                        std::count(text.begin(), text.end(), '\n') == 2 &&
                        text.find(expected.text) != std::string::npos;
    if (shaped) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "not a settings notice saying \"" << expected.text << "\": \"" << text << "\"";
}

// How config.ini is put in place.
enum class Setup { Bytes, Folder, LockedBytes };

struct HostileCase {
    const char* name;
    Setup setup;
    std::string (*content)();  // the file's bytes (not used for a folder)
    std::vector<Notice> notices;
    bool settings_window = false;  // the settings window follows the notices
};

void PrintTo(const HostileCase& c, std::ostream* out) {
    *out << c.name;
}

// Settings that would be sound but for the launcher's path.
std::string WithLauncherPath(std::string_view raw_value) {
    return "[keepalive]\r\ninterval = 60\r\n[path]\r\ngwlauncher = " + std::string(raw_value) +
           "\r\n";
}

std::string BinaryGarbage() {
    std::mt19937 random(20221215);
    std::string bytes(64 * 1024, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

std::string FiftyMegabytesOfOptions() {
    // Every option well-formed and distinct, the launcher's among none of them.
    std::string text = "[keepalive]\r\ninterval = 60\r\n[path]\r\n";
    constexpr std::size_t kSize = 50u * 1024 * 1024;
    text.reserve(kSize + 64);
    char line[64];
    for (unsigned i = 0; text.size() < kSize; ++i) {
        const int length = std::snprintf(line, sizeof line, "option%08u = 'value %u'\r\n", i, i);
        text.append(line, static_cast<std::size_t>(length));
    }
    return text;
}

std::string TenThousandDeepList() {
    return WithLauncherPath(std::string(10000, '[') + std::string(10000, ']'));
}

std::string NulInsideThePath() {
    using namespace std::string_literals;
    return WithLauncherPath("r'C:\\Games\0\\GW Launcher\\GW Launcher.exe'"s);
}

std::string NulBytesAcrossTheFile() {
    using namespace std::string_literals;
    return "\0\0[keep\0alive]\r\ninter\0val = 6\00\r\n[path]\0\r\ngwlauncher\0 = r'x'\r\n\0"s;
}

std::string SoundSettings() {
    return WithLauncherPath("r'C:\\Games\\GW Launcher\\GW Launcher.exe'");
}

std::string QuoteInThePath() {
    return WithLauncherPath("r'C:\\Games\\\"GW Launcher\"\\GW Launcher.exe'");
}

std::string ParentFoldersInThePath() {
    return WithLauncherPath("r'C:\\Games\\..\\..\\..\\GW Launcher\\..\\GW Launcher.exe'");
}

std::string UncPath() {
    return WithLauncherPath("r'\\\\server\\share\\x.exe'");
}

std::string DeviceInAFolder() {
    return WithLauncherPath("r'C:\\Games\\CON'");
}

std::string DeviceAtTheRoot() {
    return WithLauncherPath("r'C:\\CON'");
}

std::string BareDevice() {
    return WithLauncherPath("r'NUL'");
}

std::string DevicePath() {
    return WithLauncherPath("r'\\\\.\\NUL'");
}

// Without a launcher the first pass never completes, so settings without an interval bring no
// interval warning either: the settings window opens before the loop's first wait.
const std::vector<Notice> kLauncherUnset{Exactly(kLauncherNotRetrieved),
                                         Exactly(kLauncherStartFailure)};
const std::vector<Notice> kLauncherLeadsNowhere{Exactly(kLauncherMissing),
                                                Exactly(kLauncherStartFailure)};

const HostileCase kCases[] = {
    {"BinaryGarbage",
     Setup::Bytes,
     &BinaryGarbage,
     {SettingsFailure("': line 1: no section header before '")}},
    // Loads: every option is well-formed, and none is one the program knows.
    {"FiftyMegabytesOfOptions", Setup::Bytes, &FiftyMegabytesOfOptions, kLauncherUnset, true},
    {"TenThousandDeepList",
     Setup::Bytes,
     &TenThousandDeepList,
     {SettingsFailure("': nesting deeper than 100 levels at column 101")}},
    // The reader refuses a NUL inside a value rather than cutting the path short at it.
    {"NulInsideThePath",
     Setup::Bytes,
     &NulInsideThePath,
     {SettingsFailure("': NUL character at column 11")}},
    {"NulBytesAcrossTheFile",
     Setup::Bytes,
     &NulBytesAcrossTheFile,
     {SettingsFailure("': line 1: no section header before '")}},
    // A folder and a file another program holds open exist but cannot be read: they load as
    // settings without sections. The settings window, which must read the file to edit it,
    // says why it cannot, as Reload does, and opens nothing.
    {"ConfigIsAFolder",
     Setup::Folder,
     nullptr,
     {Exactly(kLauncherNotRetrieved), Exactly(kLauncherStartFailure),
      ReloadFailure("Unable to read config 'config' at '")}},
    {"ConfigLockedByAnotherProgram",
     Setup::LockedBytes,
     &SoundSettings,
     {Exactly(kLauncherNotRetrieved), Exactly(kLauncherStartFailure),
      ReloadFailure("': another program holds it open.")}},
    {"QuoteInThePath", Setup::Bytes, &QuoteInThePath, kLauncherLeadsNowhere, true},
    {"ParentFoldersInThePath", Setup::Bytes, &ParentFoldersInThePath, kLauncherLeadsNowhere,
     true},
    {"UncPath", Setup::Bytes, &UncPath, kLauncherLeadsNowhere, true},
    {"DeviceInAFolder", Setup::Bytes, &DeviceInAFolder, kLauncherLeadsNowhere, true},
    // The system reports a device name in an existing folder as present, so the start is
    // tried, and fails.
    {"DeviceAtTheRoot",
     Setup::Bytes,
     &DeviceAtTheRoot,
     {Exactly(kLauncherNotStarted), Exactly(kLauncherStartFailure)},
     true},
    // No folder part at all.
    {"BareDevice",
     Setup::Bytes,
     &BareDevice,
     {Exactly(kLauncherNotValid), Exactly(kLauncherStartFailure)},
     true},
    {"DevicePath", Setup::Bytes, &DevicePath, kLauncherLeadsNowhere, true},
};

// What must not change about config.ini while the program runs.
struct Footprint {
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    FILETIME last_write{};
    std::optional<std::string> bytes;
};

Footprint FootprintOf(const std::wstring& path) {
    Footprint footprint;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        footprint.attributes = data.dwFileAttributes;
        footprint.last_write = data.ftLastWriteTime;
    }
    if (!(footprint.attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        footprint.bytes = ReadBytes(path);
    }
    return footprint;
}

// What the program showed until it ended or stopped showing anything new.
struct Shown {
    std::vector<std::string> notices;
    bool settings_window = false;
};

// Reads every notice the program shows, pressing OK on each, until it ends, shows nothing more
// for a long while, or shows its settings window, which is then cancelled.
Shown DismissAll(const Child& child) {
    Shown shown;
    for (;;) {
        std::optional<HWND> box;
        HWND window = nullptr;
        WaitFor([&] {
            if (const std::vector<HWND> boxes = NoticeBoxes(child.pid()); !boxes.empty()) {
                box = boxes.front();
                return true;
            }
            window = e2e_settings::SettingsWindowOf(child.pid());
            return window != nullptr || !child.Running();
        });
        if (window != nullptr) {
            shown.settings_window = true;
            SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(window, IDCANCEL)));
            return shown;
        }
        if (!box) {
            return shown;
        }
        shown.notices.push_back(NoticeText(*box));
        PressOk(*box);
        const auto gone_by = std::chrono::steady_clock::now() + 10s;
        while (IsWindow(*box) && std::chrono::steady_clock::now() < gone_by) {
            std::this_thread::sleep_for(50ms);
        }
    }
}

BOOL CALLBACK FindTrayWindow(HWND window, LPARAM data) {
    auto* found = reinterpret_cast<std::pair<DWORD, HWND>*>(data);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    wchar_t class_name[64] = {};
    GetClassNameW(window, class_name, 64);
    if (pid == found->first && std::wstring_view(class_name) == L"TarrowindTray") {
        found->second = window;
        return FALSE;
    }
    return TRUE;
}

// Quits a program left supervising the way a script does: command 8 to its tray window.
void QuitThroughTray(const Child& child) {
    std::pair<DWORD, HWND> found{child.pid(), nullptr};
    EnumWindows(&FindTrayWindow, reinterpret_cast<LPARAM>(&found));
    if (found.second != nullptr) {
        PostMessageW(found.second, WM_COMMAND, MAKEWPARAM(8, 0), 0);
    }
}

// A file held open by another program, sharing it with nobody, for as long as this lives.
class FileLock {
  public:
    explicit FileLock(const std::wstring& path)
        : handle_(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock() {
        if (held()) {
            CloseHandle(handle_);
        }
    }
    bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

  private:
    HANDLE handle_;
};

class HostileConfig : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileConfig, EndsInAClearNoticeWithoutCrashOrHangAndLeavesTheFileAlone) {
    const HostileCase& c = GetParam();
    TempHome home(L"hostile");
    const std::wstring exe = CopyProgram(ProgramUnderTest(), home.path());
    const std::wstring config = home.File(L"config.ini");

    if (c.setup == Setup::Folder) {
        ASSERT_TRUE(CreateDirectoryW(config.c_str(), nullptr));
    } else {
        WriteBytes(config, c.content());
    }
    const Footprint before = FootprintOf(config);
    ASSERT_NE(before.attributes, INVALID_FILE_ATTRIBUTES);
    std::optional<FileLock> lock;
    if (c.setup == Setup::LockedBytes) {
        lock.emplace(config);
        ASSERT_TRUE(lock->held()) << GetLastError();
    }

    const Child child = Child::Start(exe);
    ASSERT_TRUE(child.started()) << "CreateProcessW failed: " << child.start_error();
    const Shown shown = DismissAll(child);
    const std::vector<std::string>& texts = shown.notices;

    const std::optional<DWORD> code = child.WaitForExit(kPatience);
    if (!code) {
        QuitThroughTray(child);
    }
    EXPECT_TRUE(code.has_value()) << "the program still runs after its last notice or window";
    EXPECT_TRUE(child.WaitForExit(kPatience).has_value()) << "the program does not end at all";
    EXPECT_EQ(code.value_or(0), 0u);
    EXPECT_EQ(shown.settings_window, c.settings_window);
    lock.reset();

    ASSERT_EQ(texts.size(), c.notices.size()) << ::testing::PrintToString(texts);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE("notice " + std::to_string(i + 1));
        EXPECT_TRUE(Matches(c.notices[i], texts[i]));
    }

    EXPECT_EQ(GetFileAttributesW(home.File(L"tarrowind_errors.log").c_str()),
              INVALID_FILE_ATTRIBUTES)
        << "the program recorded a failure: "
        << ReadBytes(home.File(L"tarrowind_errors.log")).value_or("");

    const Footprint after = FootprintOf(config);
    EXPECT_EQ(after.attributes, before.attributes);
    EXPECT_EQ(CompareFileTime(&after.last_write, &before.last_write), 0)
        << "config.ini was touched";
    EXPECT_TRUE(after.bytes == before.bytes) << "config.ini changed";
}

INSTANTIATE_TEST_SUITE_P(Files, HostileConfig, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
