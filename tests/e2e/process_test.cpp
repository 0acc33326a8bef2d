// The process services against the real system under Wine: copies of the stand-in tool are
// started from temporary folders and read back from their journal.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "process/process_win32.h"
#include "process_fixture.h"

namespace e2e_process {
namespace {

// The command line a tool started without arguments gets: its own path in double quotes.
std::string Quoted(const std::string& path) {
    std::string quoted(1, '"');
    quoted += path;
    quoted += '"';
    return quoted;
}

TEST_F(ProcessServices, ListingFindsAStandinUnderItsExactNameOnly) {
    std::wstring folder = Folder(L"list");
    Place(L"standin.exe", folder, "PtCaseTool.exe");
    Start(folder, "PtCaseTool.exe");
    ASSERT_TRUE(WaitForStarts("PtCaseTool.exe", 1));
    const DWORD pid = JournalOf("PtCaseTool.exe")[0].pid;

    process::Listing full = process::GetRunningProcessNames();
    ASSERT_TRUE(std::holds_alternative<process::ProcessSnapshot>(full))
        << std::get<process::ListingFailure>(full).message;
    const auto& all = std::get<process::ProcessSnapshot>(full);
    ASSERT_TRUE(all.contains("PtCaseTool.exe"));
    EXPECT_EQ(all.at("PtCaseTool.exe"), pid);
    EXPECT_FALSE(all.contains("ptcasetool.exe"));
    EXPECT_TRUE(all.contains("process_test.exe"));

    struct Narrow {
        const char* name;
        process::ProcessSnapshot expected;
    };
    const Narrow cases[] = {
        {"PtCaseTool.exe", {{"PtCaseTool.exe", pid}}},
        {"ptcasetool.exe", {}},
        {"PTCASETOOL.EXE", {}},
        {"PtCaseTool", {}},
        {"PtNoSuchTool.exe", {}},
    };
    for (const Narrow& c : cases) {
        SCOPED_TRACE(c.name);
        process::Listing narrow = process::GetRunningProcessNames(std::string_view(c.name));
        ASSERT_TRUE(std::holds_alternative<process::ProcessSnapshot>(narrow));
        EXPECT_EQ(std::get<process::ProcessSnapshot>(narrow), c.expected);
    }
}

TEST_F(ProcessServices, TwoCopiesOfOneNameGiveOneEntry) {
    std::wstring first = Folder(L"one");
    std::wstring second = Folder(L"two");
    Place(L"standin.exe", first, "PtTwin.exe");
    Place(L"standin.exe", second, "PtTwin.exe");
    Start(first, "PtTwin.exe");
    Start(second, "PtTwin.exe");
    ASSERT_TRUE(WaitForStarts("PtTwin.exe", 2));

    process::Listing narrow = process::GetRunningProcessNames(std::string_view("PtTwin.exe"));
    ASSERT_TRUE(std::holds_alternative<process::ProcessSnapshot>(narrow));
    const auto& snapshot = std::get<process::ProcessSnapshot>(narrow);
    ASSERT_EQ(snapshot.size(), 1u);
    const DWORD listed = snapshot.at("PtTwin.exe");
    std::vector<JournalLine> started = JournalOf("PtTwin.exe");
    EXPECT_TRUE(listed == started[0].pid || listed == started[1].pid) << listed;
}

TEST_F(ProcessServices, StartProgramRunsTheToolInItsFolderWithoutArguments) {
    std::wstring folder = Folder(L"plain");
    Place(L"standin.exe", folder, "PtPlain.exe");
    Start(folder, "PtPlain.exe");
    ASSERT_TRUE(WaitForStarts("PtPlain.exe", 1));

    JournalLine line = JournalOf("PtPlain.exe")[0];
    EXPECT_EQ(line.folder, Utf8(folder));
    EXPECT_EQ(line.command_line, Quoted(Utf8(folder) + "\\PtPlain.exe"));
    EXPECT_TRUE(Listed("PtPlain.exe"));
}

TEST_F(ProcessServices, StartProgramHandsTheArgumentsOnAsWrittenAfterTheQuotedPath) {
    // A folder with a space: the path stays quoted whatever follows it.
    std::wstring folder = Folder(L"with args");
    struct Case {
        const char* name;
        std::string arguments;
    };
    const Case cases[] = {
        {"PtArgsQuiet.exe", "/quiet"},
        {"PtArgsBlanks.exe", "  two  blanks  "},
        {"PtArgsQuotes.exe", "-k \"C:\\My Dir\\\" \\\\x \"a b\" 'c'"},
        {"PtArgsWide.exe", "-name T\xC3\xB6\xC3\xB6l \xE2\x82\xAC\xE4\xB8\xAD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        Place(L"standin.exe", folder, c.name);
        const process::StartResult result = process::StartProgram(Utf8(folder), c.name,
                                                                  c.arguments);
        const auto* failure = std::get_if<process::StartFailure>(&result);
        ASSERT_EQ(failure, nullptr) << failure->message;
        ASSERT_TRUE(WaitForStarts(c.name, 1));

        const JournalLine line = JournalOf(c.name)[0];
        EXPECT_EQ(line.folder, Utf8(folder));
        EXPECT_EQ(line.command_line,
                  Quoted(Utf8(folder) + "\\" + c.name) + " " + c.arguments);
        EXPECT_EQ(line.pid, std::get<process::StartedProcess>(result).pid);
    }
}

TEST_F(ProcessServices, AFolderWithASpaceNeverStartsTheProgramInFrontOfIt) {
    // Unquoted, "...\with space\PtSpaced.exe" would first run "...\with.exe".
    std::wstring folder = Folder(L"with space");
    Place(L"trap.exe", root_, "with.exe");
    Place(L"standin.exe", folder, "PtSpaced.exe");
    Start(folder, "PtSpaced.exe");
    ASSERT_TRUE(WaitForStarts("PtSpaced.exe", 1));

    JournalLine line = JournalOf("PtSpaced.exe")[0];
    EXPECT_EQ(line.folder, Utf8(folder));
    EXPECT_EQ(line.command_line, Quoted(Utf8(folder) + "\\PtSpaced.exe"));
    EXPECT_TRUE(JournalOf("with.exe").empty());
}

TEST_F(ProcessServices, AFolderOutsideAsciiStarts) {
    std::wstring folder = Folder(L"T\u00f6\u00f6ls \u20ac\u4e2d");
    const std::string name = "PtT\xC3\xB6\xC3\xB6l.exe";
    Place(L"standin.exe", folder, name);
    Start(folder, name);
    ASSERT_TRUE(WaitForStarts(name, 1));

    EXPECT_EQ(JournalOf(name)[0].folder, Utf8(folder));
    EXPECT_TRUE(Listed(name));
}

TEST_F(ProcessServices, AStartThatCannotWorkIsReportedWithTheSystemsReason) {
    std::wstring folder = Folder(L"broken");
    WriteFileBytes(folder + L"\\Text.exe", "not a program\r\n");
    struct Case {
        std::string folder;
        std::string name;
    };
    const Case cases[] = {
        {Utf8(folder), "PtMissing.exe"},
        {Utf8(folder) + "\\nowhere", "PtMissing.exe"},
        {Utf8(folder), "Text.exe"},
        {Utf8(folder), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder + " | " + c.name);
        const process::StartResult result = process::StartProgram(c.folder, c.name, "");
        const auto* failure = std::get_if<process::StartFailure>(&result);
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(failure->message.rfind("CreateProcessW failed (", 0), 0u) << failure->message;
    }
}

TEST_F(ProcessServices, SilentKillEndsEveryCopyAndSparesOtherNames) {
    std::wstring first = Folder(L"a");
    std::wstring second = Folder(L"b");
    Place(L"standin.exe", first, "PtVictim.exe");
    Place(L"standin.exe", second, "PtVictim.exe");
    Place(L"standin.exe", second, "PtBystander.exe");
    Start(first, "PtVictim.exe");
    Start(second, "PtVictim.exe");
    Start(second, "PtBystander.exe");
    ASSERT_TRUE(WaitForStarts("PtVictim.exe", 2));
    ASSERT_TRUE(WaitForStarts("PtBystander.exe", 1));

    process::SilentKillProcess("PtVictim.exe");

    // taskkill has told them to end by the time it returns; ending itself takes a moment.
    EXPECT_TRUE(WaitFor([] { return !Listed("PtVictim.exe"); }));
    EXPECT_TRUE(Listed("PtBystander.exe"));
}

TEST_F(ProcessServices, SilentKillOfANameNobodyBearsReturnsQuietly) {
    process::SilentKillProcess("PtNobodyRunsThis.exe");
    EXPECT_FALSE(Listed("PtNobodyRunsThis.exe"));
}

TEST_F(ProcessServices, NamesThatCannotBeQuotedSafelyEndNothing) {
    std::wstring folder = Folder(L"safe");
    Place(L"standin.exe", folder, "PtBystander.exe");
    Start(folder, "PtBystander.exe");
    ASSERT_TRUE(WaitForStarts("PtBystander.exe", 1));

    // Each would reach the bystander if it got onto taskkill's command line.
    const char* names[] = {"PtBystand*", "PtBystander.ex?", "x\" /IM \"PtBystander.exe",
                           "safe\\PtBystander.exe", "PtBystander.exe\" /T \""};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        process::SilentKillProcess(name);
        EXPECT_TRUE(Listed("PtBystander.exe"));
    }
}

TEST_F(ProcessServices, ATaskkillBesideTheCallerOrInItsFolderNeverRuns) {
    std::wstring here = Folder(L"current");
    ASSERT_TRUE(SetCurrentDirectoryW(here.c_str()));
    Plant(L"trap.exe", tools_, "taskkill.exe");
    Place(L"trap.exe", here, "taskkill.exe");
    Place(L"standin.exe", here, "PtVictim.exe");
    Start(here, "PtVictim.exe");
    ASSERT_TRUE(WaitForStarts("PtVictim.exe", 1));

    process::SilentKillProcess("PtVictim.exe");

    EXPECT_TRUE(WaitFor([] { return !Listed("PtVictim.exe"); }));
    EXPECT_TRUE(JournalOf("taskkill.exe").empty());
}

// A measure of how many handles this process holds. Wine answers GetProcessHandleCount with 0,
// so instead many handles are opened at once: new handles fill the free slots from the bottom,
// so the highest of them sits above every slot in use, and each leaked handle pushes it up.
std::uintptr_t HandleHighWater() {
    std::vector<HANDLE> probes;
    for (int i = 0; i < 512; ++i) {
        probes.push_back(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    }
    std::uintptr_t highest = 0;
    for (HANDLE probe : probes) {
        highest = std::max(highest, reinterpret_cast<std::uintptr_t>(probe));
        CloseHandle(probe);
    }
    return highest;
}

// The program runs for weeks: no listing, start or taskkill run may leave a handle behind.
TEST_F(ProcessServices, ListingsStartsAndKillsLeaveNoHandlesBehind) {
    std::wstring folder = Folder(L"handles");
    Place(L"standin.exe", folder, "PtHandles.exe");
    // Warm up whatever the system keeps open after a first call.
    Start(folder, "PtHandles.exe");
    process::GetRunningProcessNames();
    process::SilentKillProcess("PtHandles.exe");
    ASSERT_TRUE(WaitFor([] { return !Listed("PtHandles.exe"); }));

    const std::uintptr_t before = HandleHighWater();
    constexpr int kRounds = 20;
    for (int i = 0; i < kRounds; ++i) {
        Start(folder, "PtHandles.exe");
        process::GetRunningProcessNames();
        process::GetRunningProcessNames(std::string_view("PtHandles.exe"));
        process::StartProgram(Utf8(folder), "PtNotThere.exe", "");
        process::SilentKillProcess("PtHandles.exe");
    }
    const std::uintptr_t after = HandleHighWater();
    // Handle values step by 4; allow a few slots for what the system opens on its own.
    EXPECT_LT(after, before + 4 * (kRounds / 2)) << std::hex << before << " -> " << after;
}

}  // namespace
}  // namespace e2e_process
