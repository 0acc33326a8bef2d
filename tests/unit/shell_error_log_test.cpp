/*
 * Checks the text of error log records and the path of the log they belong to. A record is a
 * header line with program name and local time, a row of equal signs, the report lines, a second
 * row and an empty line. Times are passed in through LocalTime rather than read from the clock, so
 * the expected text can be written out in full. ErrorLogHeader is checked first, since its length
 * sets the length of the rows that FormatErrorRecord draws.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "error_log.h"

namespace {

// Takes calendar numbers and converts them to std::tm's own bases, years from 1900 and months from
// 0: 23 August 2022 is stored as tm_year 122 and tm_mon 7. The fields not set here stay zero.
std::tm LocalTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return time;
}

TEST(ErrorLogHeader, FormatsDayMonthYearTildeAndTwentyFourHourTime) {
    struct Case {
        std::tm time;
        const char* expected;
    };
    // The year 987 gives a negative tm_year of -913 and must still print as four digits, 0987.
    const Case cases[] = {
        {LocalTime(2022, 8, 23, 14, 5, 9), "[Tarrowind] [23/08/2022 ~14:05:09]"},
        {LocalTime(2023, 1, 1, 0, 0, 0), "[Tarrowind] [01/01/2023 ~00:00:00]"},
        {LocalTime(1999, 12, 31, 23, 59, 59), "[Tarrowind] [31/12/1999 ~23:59:59]"},
        {LocalTime(987, 3, 4, 5, 6, 7), "[Tarrowind] [04/03/0987 ~05:06:07]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(shell::ErrorLogHeader("Tarrowind", c.time), c.expected);
    }
}

// "[Tarrowind]" is 11 characters, the space 1 and the bracketed time 22, which makes 34. The
// literal row lengths in the cases below rely on this sum.
TEST(ErrorLogHeader, IsThirtyFourCharactersForTheProgramName) {
    EXPECT_EQ(shell::ErrorLogHeader("Tarrowind", LocalTime(2022, 8, 23, 14, 5, 9)).size(), 34u);
}

TEST(FormatErrorRecord, FramesTheReportWithRowsAsLongAsTheHeaderAndCrLfBreaks) {
    const std::string record =
        shell::FormatErrorRecord("Tarrowind", LocalTime(2022, 8, 23, 14, 5, 9),
                                 {"Trace of calls (innermost first):", "  #0 tarrowind.exe+0x1a2b3",
                                  "std::runtime_error: boom"});
    const std::string rule(34, '=');
    EXPECT_EQ(record, "[Tarrowind] [23/08/2022 ~14:05:09]\r\n" + rule +
                          "\r\n"
                          "Trace of calls (innermost first):\r\n"
                          "  #0 tarrowind.exe+0x1a2b3\r\n"
                          "std::runtime_error: boom\r\n" +
                          rule + "\r\n\r\n");
}

TEST(FormatErrorRecord, TwoAppendedRecordsAreSeparatedByOneEmptyLine) {
    const std::string first =
        shell::FormatErrorRecord("Tarrowind", LocalTime(2022, 8, 23, 14, 5, 9), {"first"});
    const std::string second =
        shell::FormatErrorRecord("Tarrowind", LocalTime(2022, 8, 24, 9, 0, 1), {"second"});
    // The second CR LF after the closing row makes the empty line, so records can be appended to a
    // log with no separator added between them.
    const std::string rule(34, '=');
    EXPECT_EQ(first + second, "[Tarrowind] [23/08/2022 ~14:05:09]\r\n" + rule + "\r\nfirst\r\n" +
                                  rule + "\r\n\r\n[Tarrowind] [24/08/2022 ~09:00:01]\r\n" + rule +
                                  "\r\nsecond\r\n" + rule + "\r\n\r\n");
}

TEST(FormatErrorRecord, EveryLineBreakInsideAReportLineBecomesCrLf) {
    struct Case {
        const char* line;
        const char* expected_body;
    };
    // CR LF counts as one break and must not be doubled, while two LFs keep the empty line between
    // them. An empty report line still takes up a line of its own.
    const Case cases[] = {
        {"a\nb", "a\r\nb\r\n"}, {"a\r\nb", "a\r\nb\r\n"},
        {"a\rb", "a\r\nb\r\n"}, {"a\n\nb", "a\r\n\r\nb\r\n"},
        {"", "\r\n"},
    };
    const std::tm time = LocalTime(2022, 8, 23, 14, 5, 9);
    // The frame is built once from the header function, so a failing case points at the body and
    // not at the time or the rows.
    const std::string frame_top =
        shell::ErrorLogHeader("Tarrowind", time) + "\r\n" + std::string(34, '=') + "\r\n";
    const std::string frame_bottom = std::string(34, '=') + "\r\n\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(shell::FormatErrorRecord("Tarrowind", time, {c.line}),
                  frame_top + c.expected_body + frame_bottom);
    }
}

TEST(FormatErrorRecord, RowsCountCharactersNotBytes) {
    // "Tärrö" is 5 characters in 7 bytes of UTF-8: the header has 30 characters.
    const std::string record =
        shell::FormatErrorRecord("T\xC3\xA4rr\xC3\xB6", LocalTime(2022, 8, 23, 14, 5, 9), {});
    // A row measured in bytes would be 32 long. With no report lines, the two rows follow each
    // other directly.
    const std::string rule(30, '=');
    EXPECT_EQ(record, "[T\xC3\xA4rr\xC3\xB6] [23/08/2022 ~14:05:09]\r\n" + rule + "\r\n" + rule +
                          "\r\n\r\n");
}

TEST(ErrorLogPath, IsTheBaseNameWithErrorsLogInTheHomeFolder) {
    EXPECT_EQ(shell::ErrorLogPath("C:\\Games\\Tarrowind", "tarrowind"),
              "C:\\Games\\Tarrowind\\tarrowind_errors.log");
}

}  // namespace
