// How the end of a tool is told: the exit codes in words, the lifetimes in units a player reads,
// and the ring of recent events that keeps the newest of them.

#include "supervision/exit_words.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "supervision/event_log.h"

namespace supervision {
namespace {

using std::chrono::milliseconds;

// One table drives three functions, so the long text, the crash flag and the balloon words cannot
// drift apart. The flag turns at 0xC0000000, compared unsigned: 0xBFFFFFFF is told in decimal as
// 3221225471, and the next code is a crash. A crash code without a known name falls back to its
// hex digits.
TEST(ExitWords, EachCodeIsToldAsTheRecentEventsSayIt) {
    struct Case {
        std::uint32_t code;
        std::string how;
        bool crash;
        // Filled in for codes that are no crash as well: they give eight hex digits, padded with
        // zeros, so 259 becomes 0x00000103.
        std::string words;  // what a crash balloon says
    };
    const Case cases[] = {
        {0, "closed normally (exit code 0)", false, "0x00000000"},
        {1, "exit code 1", false, "0x00000001"},
        {3, "exit code 3", false, "0x00000003"},
        {259, "exit code 259", false, "0x00000103"},
        // The last code below the system's failure codes is still the program's own.
        {0xBFFFFFFF, "exit code 3221225471", false, "0xBFFFFFFF"},
        {0xC0000005, "crashed: access violation (0xC0000005)", true, "access violation"},
        {0xC00000FD, "crashed: stack overflow (0xC00000FD)", true, "stack overflow"},
        {0xC0000374, "crashed: heap corruption (0xC0000374)", true, "heap corruption"},
        {0xC0000409, "crashed: fast fail (0xC0000409)", true, "fast fail"},
        {0xC000001D, "crashed: illegal instruction (0xC000001D)", true, "illegal instruction"},
        {0xC0000094, "crashed: division by zero (0xC0000094)", true, "division by zero"},
        {0xC0000135, "crashed: a DLL it needs was not found (0xC0000135)", true,
         "a DLL it needs was not found"},
        {0xC0000142, "crashed: a DLL failed to start (0xC0000142)", true,
         "a DLL failed to start"},
        {0xE0434352, "crashed: unhandled .NET exception (0xE0434352)", true,
         "unhandled .NET exception"},
        {0xE06D7363, "crashed: unhandled C++ exception (0xE06D7363)", true,
         "unhandled C++ exception"},
        {0xC0000000, "crashed (0xC0000000)", true, "0xC0000000"},
        {0xC000013A, "crashed (0xC000013A)", true, "0xC000013A"},
        {0xFFFFFFFF, "crashed (0xFFFFFFFF)", true, "0xFFFFFFFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        EXPECT_EQ(HowItEnded(c.code), c.how);
        EXPECT_EQ(IsCrash(c.code), c.crash);
        EXPECT_EQ(CrashWords(c.code), c.words);
    }
}

// Parts of a unit are cut off, never rounded up: 999 ms is 0 s, and 3,659,000 ms, which is 1 h 0
// min 59 s, is told as 1 h 0 min. A negative lifetime counts as zero, and hours run on past a day,
// as in 49 h.
TEST(ExitWords, LifetimesChangeUnitsAtTheMinuteAndTheHour) {
    struct Case {
        milliseconds lived;
        std::string text;
    };
    const Case cases[] = {
        {milliseconds(-5000), "0 s"},
        {milliseconds(0), "0 s"},
        {milliseconds(999), "0 s"},
        {milliseconds(1000), "1 s"},
        {milliseconds(59'999), "59 s"},
        {milliseconds(60'000), "1 min 0 s"},
        {milliseconds(61'500), "1 min 1 s"},
        {milliseconds(3'599'999), "59 min 59 s"},
        {milliseconds(3'600'000), "1 h 0 min"},
        {milliseconds(3'659'000), "1 h 0 min"},
        {milliseconds(3'660'000), "1 h 1 min"},
        {std::chrono::hours(49) + std::chrono::minutes(5) + std::chrono::seconds(59),
         "49 h 5 min"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lived.count());
        EXPECT_EQ(DurationText(c.lived), c.text);
    }
}

// Single digits get a leading zero, which keeps the event lines aligned.
TEST(EventLog, TimesAreTwoDigitsEach) {
    EXPECT_EQ(FormatTimeOfDay({0, 0, 0}), "00:00:00");
    EXPECT_EQ(FormatTimeOfDay({9, 5, 7}), "09:05:07");
    EXPECT_EQ(FormatTimeOfDay({23, 59, 59}), "23:59:59");
}

TEST(EventLog, KeepsTheNewestHundredAndHandsOutTheLastOnesOldestFirst) {
    EventLog log;
    EXPECT_TRUE(log.Last(20).empty());
    for (int i = 1; i <= 150; ++i) {
        // The time is made from the number, so each line can be checked by itself: event 131 gets
        // minute 131 / 60 = 2 and second 131 % 60 = 11.
        log.Add({10, i / 60, i % 60}, "event " + std::to_string(i));
    }
    // Asking for more than the log holds gives what is there. Of 150 events the first 50 have been
    // pushed out, so the oldest left is 51.
    const std::vector<std::string> all = log.Last(1000);
    // An assertion that stops the test, since front and back on an empty vector are undefined.
    ASSERT_EQ(all.size(), EventLog::kCapacity);
    EXPECT_EQ(all.front(), "10:00:51 event 51");
    EXPECT_EQ(all.back(), "10:02:30 event 150");

    // The 20 newest are 131 to 150, still in the order they were added.
    const std::vector<std::string> last = log.Last(20);
    ASSERT_EQ(last.size(), 20u);
    EXPECT_EQ(last.front(), "10:02:11 event 131");
    EXPECT_EQ(last.back(), "10:02:30 event 150");

    // A log that has not filled up hands out just its two entries, without blanks.
    EventLog few;
    few.Add({8, 0, 1}, "one");
    few.Add({8, 0, 2}, "two");
    EXPECT_EQ(few.Last(20), (std::vector<std::string>{"08:00:01 one", "08:00:02 two"}));
}

}  // namespace
}  // namespace supervision
