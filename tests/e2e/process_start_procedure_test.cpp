// The start procedure with the Windows platform: real settings file, real folders, real
// process start. Notices are recorded rather than shown, so a failing case cannot hold the test
// on a message box.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "libs/configini/configini.h"
#include "process/process_win32.h"
#include "process_fixture.h"
#include "supervision/platform_win32.h"
#include "supervision/start_procedure.h"

namespace e2e_process {
namespace {

// The Win32 platform with its notices recorded instead of shown.
class RecordingPlatform final : public supervision::Platform {
  public:
    void ShowNotice(std::string_view text) override { notices.emplace_back(text); }
    process::Listing GetRunningProcessNames(std::optional<std::string_view> name) override {
        return real_.GetRunningProcessNames(name);
    }
    process::StartResult StartProgram(std::string_view folder, std::string_view name,
                                      std::string_view arguments) override {
        return real_.StartProgram(folder, name, arguments);
    }
    void SilentKillProcess(std::string_view exe) override { real_.SilentKillProcess(exe); }
    bool IsDirectory(std::string_view path) override { return real_.IsDirectory(path); }
    bool Exists(std::string_view path) override { return real_.Exists(path); }
    void Sleep(int seconds) override { real_.Sleep(seconds); }

    // In the order shown, so a test can compare the whole list and catch a notice too many as well
    // as a missing one.
    std::vector<std::string> notices;

  private:
    supervision::Win32Platform real_;
};

// config.ini is read in the ANSI code page, so its text is written in it.
std::string Ansi(const std::wstring& text) {
    // The first call only measures. As the length is passed explicitly, no terminator is counted
    // and the string gets exactly the bytes of the text.
    int size = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                        nullptr, nullptr);
    return bytes;
}

// A folder written inside an ordinary (not raw) quoted literal.
std::wstring Escaped(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text) {
        out += c;
        if (c == L'\\') {
            // Each backslash goes out twice: C:\a becomes C:\\a, which the literal turns back into
            // C:\a.
            out += c;
        }
    }
    return out;
}

class StartProcedureOnWindows : public ProcessServices {
  protected:
    // The value goes into the file as it stands, so the caller supplies the quotes and, for a raw
    // literal, the r prefix.
    void LoadConfig(const std::wstring& launcher_value) {
        std::wstring file = root_ + L"\\config.ini";
        WriteFileBytes(file, Ansi(L"[path]\r\ngwlauncher = " + launcher_value + L"\r\n"));
        // The settings are held by configini and not by the fixture, so they are cleared before
        // the new file is loaded; ChecksThePathOnDiskBeforeStarting loads several in a row.
        configini::clear();
        configini::load("config", Utf8(file));
    }
};

TEST_F(StartProcedureOnWindows, StartsTheLauncherFromAFolderOutsideAsciiOnce) {
    std::wstring folder = Folder(L"T\u00f6\u00f6ls");
    Place(L"standin.exe", folder, "PtLauncher.exe");
    // Raw literal, so the folder's single backslashes can stay as they are.
    LoadConfig(L"r'" + folder + L"\\PtLauncher.exe'");
    supervision::SharedRecords records;
    supervision::SupervisorState& state = records.state;
    RecordingPlatform platform;

    // Taken before the launcher runs, so the procedure sees a list without it and has to start it.
    state.SetProcessNameList(process::GetRunningProcessNames());
    EXPECT_EQ(supervision::RunGuildWarsLauncher(records.settings,
                                                supervision::StartRecordsOf(records), platform),
              supervision::StartOutcome::Started);
    // The start returns without waiting for the journal row. This has to be an ASSERT, as the next
    // line takes element 0.
    ASSERT_TRUE(WaitForStarts("PtLauncher.exe", 1));
    EXPECT_EQ(JournalOf("PtLauncher.exe")[0].folder, Utf8(folder));
    EXPECT_EQ(state.ImageName(supervision::Slot::GW_LAUNCHER_EXE), "PtLauncher.exe");

    // Listed now: the next run leaves it alone.
    ASSERT_TRUE(WaitFor([] { return Listed("PtLauncher.exe"); }));
    // The procedure goes by the list it is given, so the list must be taken anew to include the
    // running launcher.
    state.SetProcessNameList(process::GetRunningProcessNames());
    // The outcome is Started here too, although nothing new is started; only the journal can tell
    // the two runs apart.
    EXPECT_EQ(supervision::RunGuildWarsLauncher(records.settings,
                                                supervision::StartRecordsOf(records), platform),
              supervision::StartOutcome::Started);
    // A second start that should not happen cannot be waited for, so it gets half a second to show
    // up in the journal.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(JournalOf("PtLauncher.exe").size(), 1u);
    EXPECT_TRUE(platform.notices.empty());
}

TEST_F(StartProcedureOnWindows, ARelativePathIsTakenAgainstTheCurrentFolder) {
    std::wstring folder = Folder(L"rel");
    Place(L"standin.exe", folder, "PtRelative.exe");
    ASSERT_TRUE(SetCurrentDirectoryW(root_.c_str()));
    LoadConfig(L"r'rel\\PtRelative.exe'");
    supervision::SharedRecords records;
    RecordingPlatform platform;

    EXPECT_EQ(supervision::RunGuildWarsLauncher(records.settings,
                                                supervision::StartRecordsOf(records), platform),
              supervision::StartOutcome::Started);
    ASSERT_TRUE(WaitForStarts("PtRelative.exe", 1));
    EXPECT_EQ(JournalOf("PtRelative.exe")[0].folder, Utf8(folder));
    EXPECT_TRUE(platform.notices.empty());
}

TEST_F(StartProcedureOnWindows, ChecksThePathOnDiskBeforeStarting) {
    std::wstring folder = Folder(L"disk");
    // Serves two cases: as an existing file that is no program, and as a file standing where the
    // path needs a folder.
    WriteFileBytes(folder + L"\\readme.txt", "text\r\n");
    struct Case {
        std::wstring value;
        std::string notice;
    };
    // The first three paths do not exist: the file is missing, its folder is missing, or a file
    // takes the folder's place. The last two exist but cannot be started: a text file, and the
    // folder itself. That last value is an ordinary literal, so its doubled closing backslash is
    // read as one and the path ends in disk\.
    const Case cases[] = {
        {L"r'" + folder + L"\\PtMissing.exe'",
         "ERROR: GWLauncher path doesn't exists.\nPlease enter a valid GWLauncher path."},
        {L"r'" + folder + L"\\nowhere\\PtMissing.exe'",
         "ERROR: GWLauncher path doesn't exists.\nPlease enter a valid GWLauncher path."},
        {L"r'" + folder + L"\\readme.txt\\x.exe'",
         "ERROR: GWLauncher path doesn't exists.\nPlease enter a valid GWLauncher path."},
        {L"r'" + folder + L"\\readme.txt'",
         "ERROR: Unable to start GWLauncher from the path in 'config.ini'.\n"
         "Please check 'config.ini' for GWLauncher."},
        {L"'" + Escaped(folder) + L"\\\\'",
         "ERROR: Unable to start GWLauncher from the path in 'config.ini'.\n"
         "Please check 'config.ini' for GWLauncher."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.value));
        LoadConfig(c.value);
        // New records and a new platform for each case, so no state or notice of an earlier case
        // counts in this one.
        supervision::SharedRecords records;
        supervision::SupervisorState& state = records.state;
        state.SetProcessNameList(process::GetRunningProcessNames());
        RecordingPlatform platform;
        EXPECT_EQ(supervision::RunGuildWarsLauncher(records.settings,
                                                    supervision::StartRecordsOf(records), platform),
                  supervision::StartOutcome::Failed);
        // Comparing the whole list demands exactly one notice with exactly this text.
        EXPECT_EQ(platform.notices, std::vector<std::string>{c.notice});
    }
}

}  // namespace
}  // namespace e2e_process
