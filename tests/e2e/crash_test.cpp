// The error log as a user finds it after a failure that nothing caught: one record per failure
// beside the exe, the trace of calls and the failure's kind and message, and no crash dialog.

#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "harness.h"

namespace {

using namespace e2e;

// Looked up through home.File in the folder that also holds the copied exe. That shared folder is
// what ties the log to "beside the exe".
constexpr std::wstring_view kLogName = L"tarrowind_errors.log";

// The tests never run this file in place: each copies it into its own TempHome first, so the log
// starts out absent unless the test puts something there.
std::wstring CrashProgram() {
    return KitFile(L"tarrowind_crash_test.exe");
}

// Splits at CR LF; a bare LF or CR anywhere fails the test, since every break must be CR LF.
std::vector<std::string> CrLfLines(const std::string& text) {
    // "a\r\n\r\n" gives {"a", ""}: an empty line between two breaks is kept, and ParseRecords
    // relies on that to see the blank line after a record.
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
            lines.push_back(line);
            line.clear();
            // Steps over the LF of the pair; the loop's own increment then moves past it. Without
            // this the LF would be reported as bare.
            ++at;
            continue;
        }
        // These checks do not stop the scan: a stray byte is reported with its offset and stays in
        // the line, so the remaining text is still split.
        EXPECT_NE(text[at], '\n') << "bare LF at byte " << at;
        EXPECT_NE(text[at], '\r') << "bare CR at byte " << at;
        line += text[at];
    }
    // Text after the last CR LF is reported here and not returned as a line.
    EXPECT_TRUE(line.empty()) << "the log does not end in a line break";
    return lines;
}

// One record: its header and the report lines between its two rows of "=".
struct Record {
    std::string header;
    std::vector<std::string> report;
};

// Walks the lines with one index, in the order header, row, report, row, empty line. At the first
// break in that order it fails the test and returns the records completed so far, so the caller's
// count comes out short as well.
std::vector<Record> ParseRecords(const std::string& text) {
    const std::vector<std::string> lines = CrLfLines(text);
    const std::regex header_shape(R"(\[Tarrowind\] \[\d\d/\d\d/\d{4} ~\d\d:\d\d:\d\d\])");
    const std::string rule(34, '=');
    std::vector<Record> records;
    std::size_t at = 0;
    while (at < lines.size()) {
        Record record;
        record.header = lines[at++];
        EXPECT_TRUE(std::regex_match(record.header, header_shape)) << record.header;
        // "[Tarrowind]" is 11 characters, the space 1 and "[dd/dd/dddd ~dd:dd:dd]" 22, 34
        // together: the rows of "=" are exactly as wide as the header.
        EXPECT_EQ(record.header.size(), 34u);
        if (at >= lines.size() || lines[at] != rule) {
            ADD_FAILURE() << "no row of 34 '=' under the header";
            return records;
        }
        ++at;
        // The first line equal to the row closes the record, so a report cannot itself contain
        // such a line.
        while (at < lines.size() && lines[at] != rule) {
            record.report.push_back(lines[at++]);
        }
        if (at >= lines.size()) {
            ADD_FAILURE() << "record without its closing row";
            return records;
        }
        ++at;
        // Required after the last record too, so a whole log ends in CR LF CR LF.
        if (at >= lines.size() || !lines[at].empty()) {
            ADD_FAILURE() << "no empty line after the record";
            return records;
        }
        ++at;
        records.push_back(record);
    }
    return records;
}

// Runs the crash program in `home` and checks that it ends by itself, silently.
void RunToFailure(const std::wstring& exe, const std::wstring& mode) {
    const Child child = Child::Start(exe, mode);
    ASSERT_TRUE(child.started()) << "CreateProcessW failed: " << child.start_error();
    const std::optional<DWORD> exit_code = child.WaitForExit();
    ASSERT_TRUE(exit_code.has_value()) << "the failing program did not end by itself";
    // Exit code 2 is taken to mean that the program came through without failing; any other code
    // is accepted.
    EXPECT_NE(*exit_code, 2u) << "the program did not fail";
    for (const std::wstring& name : RunningImageNames()) {
        EXPECT_NE(name, L"winedbg.exe") << "the system's crash dialog was started";
    }
}

struct FailureCase {
    const char* description;
    const wchar_t* mode;
    // A regular expression that must match the whole last line, so literal parentheses in it are
    // escaped.
    const char* last_line_pattern;
    const char* failing_function;  // must be named in the trace, with its module and offset
};

// GoogleTest finds this by argument type and prints the description instead of the struct's raw
// bytes.
void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.description;
}

class FailureRecord : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailureRecord, IsAppendedBesideTheExeWithTraceKindAndMessage) {
    const FailureCase& c = GetParam();
    TempHome home;
    const std::wstring exe = CopyProgram(CrashProgram(), home.path(), L"tarrowind_crash_test.exe");
    RunToFailure(exe, c.mode);

    const std::optional<std::string> log = ReadBytes(home.File(kLogName));
    ASSERT_TRUE(log.has_value()) << "no error log beside the exe";
    const std::vector<Record> records = ParseRecords(*log);
    ASSERT_EQ(records.size(), 1u) << *log;
    const std::vector<std::string>& report = records[0].report;
    // The least a report can hold: the heading, one frame and the closing line with kind and
    // message.
    ASSERT_GE(report.size(), 3u) << *log;

    EXPECT_EQ(report.front(), "Trace of calls (innermost first):");
    // A frame is "  #N ", then module+offset or a bare address, then optionally a symbol+offset,
    // with lowercase hex digits. "  #0 tarrowind_crash_test.exe+0x1a2b" matches without a symbol.
    const std::regex frame_shape(R"(  #\d+ (\S+\+0x[0-9a-f]+|0x[0-9a-f]+)( .+\+0x[0-9a-f]+)?)");
    const std::regex own_frame(R"(  #\d+ tarrowind_crash_test\.exe\+0x[0-9a-f]+.*)");
    bool has_own_frame = false;
    // Leaves out the heading at index 0 and the last line, which are checked separately.
    for (std::size_t at = 1; at + 1 < report.size(); ++at) {
        EXPECT_TRUE(std::regex_match(report[at], frame_shape)) << report[at];
        has_own_frame = has_own_frame || std::regex_match(report[at], own_frame);
    }
    EXPECT_TRUE(has_own_frame) << "no frame of the failing program in\n" << *log;
    // The symbol table of the exe names our functions, so the place of the failure shows.
    const std::string site = std::string(R"(tarrowind_crash_test\.exe\+0x[0-9a-f]+ )") +
                             R"(\(anonymous namespace\)::deliberate::)" + c.failing_function +
                             R"(\(\)\+0x[0-9a-f]+)";
    bool names_the_site = false;
    for (const std::string& line : report) {
        names_the_site = names_the_site || std::regex_search(line, std::regex(site));
    }
    EXPECT_TRUE(names_the_site) << "no frame of " << c.failing_function << " in\n" << *log;
    EXPECT_TRUE(std::regex_match(report.back(), std::regex(c.last_line_pattern))) << report.back();
}

// The description becomes part of the test's name, so it may hold only letters and digits. The
// thread case expects the same message and function as RuntimeError; only the mode differs. The
// "Größe" literal is split after \xDF because the following "e" would otherwise be read as another
// hex digit of the escape.
INSTANTIATE_TEST_SUITE_P(
    Failures, FailureRecord,
    ::testing::Values(
        FailureCase{"RuntimeError", L"throw-runtime-error",
                    "std::runtime_error: deliberate failure for the error log",
                    "ThrowRuntimeError"},
        FailureCase{"ExceptionOnAnotherThread", L"thread-throw",
                    "std::runtime_error: deliberate failure for the error log",
                    "ThrowRuntimeError"},
        // The log is in the ANSI code page (1252 here): UTF-8 "Größe €" arrives as its bytes.
        FailureCase{"MessageInTheAnsiCodePage", L"throw-non-ascii",
                    "std::runtime_error: deliberate failure: Gr\xF6\xDF"
                    "e \x80",
                    "ThrowNonAscii"},
        FailureCase{"ExceptionOfNoStdType", L"throw-int",
                    R"(int: \(not derived from std::exception, no message\))", "ThrowInt"},
        FailureCase{"WriteAccessViolation", L"write-no-access",
                    R"(EXCEPTION_ACCESS_VIOLATION \(0xC0000005\): write to address 0x[0-9A-F]{16} )"
                    R"(by the instruction at 0x[0-9A-F]{16})",
                    "WriteNoAccess"},
        FailureCase{"ReadAccessViolation", L"read-no-access",
                    R"(EXCEPTION_ACCESS_VIOLATION \(0xC0000005\): read of address 0x[0-9A-F]{16} )"
                    R"(by the instruction at 0x[0-9A-F]{16})",
                    "ReadNoAccess"}),
    [](const auto& info) { return std::string(info.param.description); });

TEST(ErrorLog, TwoFailuresInSeparateRunsAppendTwoRecords) {
    TempHome home;
    const std::wstring exe = CopyProgram(CrashProgram(), home.path(), L"tarrowind_crash_test.exe");
    RunToFailure(exe, L"throw-runtime-error");
    // Runs the same copy again, so the second failure meets the log that the first one left.
    RunToFailure(exe, L"write-no-access");

    const std::optional<std::string> log = ReadBytes(home.File(kLogName));
    ASSERT_TRUE(log.has_value());
    const std::vector<Record> records = ParseRecords(*log);
    // Stops the test before records[1] is read when a record is missing.
    ASSERT_EQ(records.size(), 2u) << *log;
    EXPECT_EQ(records[0].report.back(), "std::runtime_error: deliberate failure for the error log");
    // rfind with position 0 tests for a prefix: it gives 0 only if the line begins with this text.
    // The addresses that follow vary and are not compared.
    EXPECT_EQ(records[1].report.back().rfind("EXCEPTION_ACCESS_VIOLATION", 0), 0u);
}

TEST(ErrorLog, TextBeforeTheFirstRecordIsKept) {
    TempHome home;
    const std::wstring exe = CopyProgram(CrashProgram(), home.path(), L"tarrowind_crash_test.exe");
    const std::string earlier = "an earlier line\r\n\r\n";
    WriteBytes(home.File(kLogName), earlier);
    RunToFailure(exe, L"throw-int");

    const std::optional<std::string> log = ReadBytes(home.File(kLogName));
    ASSERT_TRUE(log.has_value());
    // Something must have been added; this also keeps the substr from earlier.size() below within
    // the text, as a start past the end throws.
    ASSERT_GT(log->size(), earlier.size());
    EXPECT_EQ(log->substr(0, earlier.size()), earlier);
    // Only the added part is parsed, since the earlier line has no header shape and would be
    // rejected.
    EXPECT_EQ(ParseRecords(log->substr(earlier.size())).size(), 1u);
}

TEST(ErrorLog, ALogThatCannotBeWrittenIsIgnoredAndTheProgramStillEndsSilently) {
    TempHome home;
    const std::wstring exe = CopyProgram(CrashProgram(), home.path(), L"tarrowind_crash_test.exe");
    // A folder where the log file should be: opening it for appending fails.
    ASSERT_TRUE(CreateDirectoryW(home.File(kLogName).c_str(), nullptr));
    // The main checks are inside this call: with no log to write, the program must still end with
    // a code other than 2 and without the crash dialog.
    RunToFailure(exe, L"throw-runtime-error");
    const DWORD attributes = GetFileAttributesW(home.File(kLogName).c_str());
    EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

}  // namespace
