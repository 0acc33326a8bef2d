// Writing config.ini on Windows: the new file replaces the old one in one step, the old one stays
// as config.ini.bak, and a file that is read-only, held open by another program or changed
// since it was read is left exactly as it was, with no temporary file behind. Then the same
// through configini_dump --set, as a script would use it.

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "config_write.h"
#include "harness.h"

namespace {

using e2e::Narrow;
using e2e::ReadBytes;
using e2e::TempHome;
using e2e::WriteBytes;

const std::string kOld = "[path]\r\n; mine\r\numod = ''\r\n";
const std::string kNew = "[path]\r\n; mine\r\numod = r'C:\\Games\\uMod\\uMod.exe'\r\n";
const std::string kOlderBackup = "; an earlier save\r\n";

// The names in the folder, as the disk has them.
std::set<std::wstring> NamesIn(const std::wstring& folder) {
    std::set<std::wstring> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") {
            names.insert(name);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

const std::set<std::wstring> kConfigAndBackup = {L"config.ini", L"config.ini.bak"};

TEST(ConfigWriteOnWindows, ReplacesTheFileAndKeepsTheOldOneAsBackup) {
    const struct {
        const char* what;
        bool older_backup;
    } cases[] = {{"first save", false}, {"a backup from an earlier save", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempHome home(L"config-write");
        const std::wstring target = home.File(L"config.ini");
        WriteBytes(target, kOld);
        if (c.older_backup) {
            WriteBytes(target + L".bak", kOlderBackup);
        }
        EXPECT_EQ(configini::WriteConfigSafely(Narrow(target), kOld, kNew), std::nullopt);
        EXPECT_EQ(ReadBytes(target), kNew);
        EXPECT_EQ(ReadBytes(target + L".bak"), kOld);
        EXPECT_EQ(NamesIn(home.path()), kConfigAndBackup);
    }
}

// Another program's hold on config.ini, as an editor may keep it.
struct Hold {
    const char* what;
    DWORD share;  // what the holder lets others do; never FILE_SHARE_DELETE
};

TEST(ConfigWriteOnWindows, RefusesAndLeavesTheFileAsItWas) {
    const std::string changed = "[path]\r\numod = r'D:\\mine\\uMod.exe'\r\n";
    const struct {
        const char* what;
        std::string on_disk;       // the file's bytes when the write comes
        bool read_only;            // FILE_ATTRIBUTE_READONLY
        std::optional<DWORD> hold;  // held open with this sharing
        std::string reason_starts;
    } cases[] = {
        {"marked read-only", kOld, true, std::nullopt, "config.ini is read-only"},
        {"held open, sharing read and write", kOld, false, FILE_SHARE_READ | FILE_SHARE_WRITE,
         "config.ini is open in another program that does not let it be replaced; close it "
         "and try again"},
        {"held open, sharing read only", kOld, false, FILE_SHARE_READ,
         "config.ini is open in another program that does not let it be replaced; close it "
         "and try again"},
        {"changed since it was read", changed, false, std::nullopt,
         "config.ini was changed by another program since it was read; nothing was written."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempHome home(L"config-write");
        const std::wstring target = home.File(L"config.ini");
        WriteBytes(target, c.on_disk);
        WriteBytes(target + L".bak", kOlderBackup);
        if (c.read_only) {
            ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
        }
        HANDLE holder = INVALID_HANDLE_VALUE;
        if (c.hold) {
            holder = CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, *c.hold, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(holder, INVALID_HANDLE_VALUE) << GetLastError();
        }
        const auto refusal = configini::WriteConfigSafely(Narrow(target), kOld, kNew);
        if (holder != INVALID_HANDLE_VALUE) {
            CloseHandle(holder);
        }
        SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        ASSERT_TRUE(refusal.has_value());
        EXPECT_TRUE(refusal->reason.starts_with(c.reason_starts)) << refusal->reason;
        EXPECT_EQ(ReadBytes(target), c.on_disk);
        EXPECT_EQ(ReadBytes(target + L".bak"), kOlderBackup);
        EXPECT_EQ(NamesIn(home.path()), kConfigAndBackup);
    }
}

// A program run to its end, with what it wrote to its error output.
struct Ran {
    DWORD exit_code = 0;
    std::string error_output;
};

Ran RunCapturingErrors(const std::wstring& exe, const std::wstring& arguments,
                       const std::wstring& folder) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    // Beside the folder the program works in, not in it: that folder is what is looked at.
    const TempHome outputs(L"config-set-output");
    const std::wstring errors_path = outputs.File(L"stderr.txt");
    const HANDLE errors = CreateFileW(errors_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                      &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(errors, INVALID_HANDLE_VALUE);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = errors;  // nothing is expected there either
    startup.hStdError = errors;
    // CreateProcessW may write into the command line: a copy of its own.
    std::wstring command_line = L"\"" + exe + L"\" " + arguments;
    PROCESS_INFORMATION process{};
    Ran ran;
    if (!CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW, nullptr, folder.c_str(), &startup, &process)) {
        ADD_FAILURE() << "CreateProcessW failed with error " << GetLastError();
        CloseHandle(errors);
        return ran;
    }
    CloseHandle(errors);
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
    GetExitCodeProcess(process.hProcess, &ran.exit_code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ran.error_output = ReadBytes(errors_path).value_or("");
    return ran;
}

TEST(ConfigWriteOnWindows, DumpToolSetsOneValueInTheFilesCodePage) {
    const struct {
        const char* what;
        std::wstring value;  // as typed on the command line
        DWORD exit_code;
        std::string file_after;  // "" : as it was
        std::string error_starts;
    } cases[] = {
        {"a path", L"\"r'C:\\Games\\uMod\\uMod.exe'\"", 0, kNew, ""},
        {"a letter of the ANSI code page", L"\"r'C:\\Spiele\\\u00C4pfel\\uMod.exe'\"", 0,
         "[path]\r\n; mine\r\numod = r'C:\\Spiele\\\xC4pfel\\uMod.exe'\r\n", ""},
        {"a letter outside it", L"\"r'C:\\\u03A9\\uMod.exe'\"", 1, "",
         "The character '\xCE\xA9' cannot be written to config.ini"},
        {"no valid value", L"60*2", 1, "", "The value 60*2 is not a valid value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempHome home(L"config-set");
        const std::wstring target = home.File(L"config.ini");
        WriteBytes(target, kOld);
        const Ran ran = RunCapturingErrors(e2e::KitFile(L"configini_dump.exe"),
                                           L"--set config.ini path umod " + c.value, home.path());
        EXPECT_EQ(ran.exit_code, c.exit_code);
        if (c.exit_code == 0) {
            EXPECT_EQ(ran.error_output, "");
            EXPECT_EQ(ReadBytes(target), c.file_after);
            EXPECT_EQ(ReadBytes(target + L".bak"), kOld);
            EXPECT_EQ(NamesIn(home.path()), kConfigAndBackup);
        } else {
            EXPECT_TRUE(ran.error_output.starts_with(c.error_starts)) << ran.error_output;
            EXPECT_EQ(ReadBytes(target), kOld);
            EXPECT_EQ(NamesIn(home.path()), std::set<std::wstring>{L"config.ini"});
        }
    }
}

}  // namespace
