#include "process/process_services.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace process {
namespace {

using Table = std::vector<std::pair<std::string, std::uint32_t>>;

// Rows go in one by one in table order, as a listing would deliver them, so a later row can
// replace an earlier one. The filter is only passed on; RecordProcess applies it.
ProcessSnapshot SnapshotOf(const Table& table, std::optional<std::string_view> only) {
    ProcessSnapshot snapshot;
    for (const auto& [name, pid] : table) {
        RecordProcess(snapshot, name, pid, only);
    }
    return snapshot;
}

// Example.exe is listed twice, with 100 and then 200, to show which id stays. example.exe differs
// from it only in case, and the last name holds bytes outside ASCII.
const Table kTable = {
    {"explorer.exe", 32}, {"Example.exe", 100}, {"services.exe", 24},
    {"Example.exe", 200}, {"example.exe", 300}, {"T\xC3\xB6\xC3\xB6l.exe", 400},
};

// Six rows leave five entries: 200 replaces 100 under Example.exe, while example.exe keeps an
// entry of its own because names are compared with their case.
TEST(RecordProcess, KeepsOneEntryPerNameWithTheLastListedId) {
    ProcessSnapshot snapshot = SnapshotOf(kTable, std::nullopt);
    EXPECT_EQ(snapshot, (ProcessSnapshot{{"explorer.exe", 32},
                                         {"Example.exe", 200},
                                         {"services.exe", 24},
                                         {"example.exe", 300},
                                         {"T\xC3\xB6\xC3\xB6l.exe", 400}}));
}

// A name that differs in case, lacks its extension or has a trailing space finds nothing, and that
// is an empty snapshot, not a failure.
TEST(RecordProcess, NarrowListingKeepsOnlyTheExactName) {
    struct Case {
        const char* name;
        ProcessSnapshot expected;
    };
    const Case cases[] = {
        {"Example.exe", {{"Example.exe", 200}}},
        {"example.exe", {{"example.exe", 300}}},
        {"EXAMPLE.EXE", {}},
        {"Example", {}},
        {"Example.exe ", {}},
        {"T\xC3\xB6\xC3\xB6l.exe", {{"T\xC3\xB6\xC3\xB6l.exe", 400}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The view is passed even when the name is empty, so "" is a filter that matches no row.
        // Only nullopt asks for every process.
        EXPECT_EQ(SnapshotOf(kTable, std::string_view(c.name)), c.expected);
    }
}

// Feeds the steps in order, then the end of the list.
std::function<EnumerationStep()> StepsOf(std::vector<EnumerationStep> steps) {
    // The position is shared because std::function may be copied: a copy goes on from the same
    // step instead of starting over. It also lets the lambda advance while its captures stay
    // const.
    auto at = std::make_shared<std::size_t>(0);
    return [steps = std::move(steps), at]() -> EnumerationStep {
        if (*at < steps.size()) {
            return steps[(*at)++];
        }
        return EndOfList{};
    };
}

// The first EndOfList stops the gathering, so after-end.exe must not appear even though a step for
// it is waiting.
TEST(CollectListing, GathersEveryProcessUntilTheEndOfTheList) {
    Listing listing = CollectListing(
        StepsOf({ListedProcess{"a.exe", 1}, ListedProcess{"b.exe", 2}, ListedProcess{"a.exe", 3},
                 EndOfList{}, ListedProcess{"after-end.exe", 4}}),
        std::nullopt);
    EXPECT_EQ(listing, Listing(ProcessSnapshot{{"a.exe", 3}, {"b.exe", 2}}));
    EXPECT_EQ(CollectListing(StepsOf({}), std::nullopt), Listing(ProcessSnapshot{}));
    EXPECT_EQ(CollectListing(StepsOf({ListedProcess{"a.exe", 1}, ListedProcess{"b.exe", 2}}),
                             std::string_view("b.exe")),
              Listing(ProcessSnapshot{{"b.exe", 2}}));
}

// A partial listing would make running programs look absent, so the failure replaces the whole
// result. The narrow case shows that the walk goes on after its name is found: a.exe is already
// recorded when the failure comes.
TEST(CollectListing, AFailureAtAnyStepDiscardsWhatWasGathered) {
    struct Case {
        const char* behaviour;
        std::vector<EnumerationStep> steps;
        std::optional<std::string_view> only;
    };
    const Case cases[] = {
        {"at the first step", {ListingFailure{"first failed"}}, std::nullopt},
        {"after some processes",
         {ListedProcess{"a.exe", 1}, ListedProcess{"b.exe", 2}, ListingFailure{"first failed"}},
         std::nullopt},
        {"in a narrow listing that already found its name",
         {ListedProcess{"a.exe", 1}, ListingFailure{"first failed"}, ListedProcess{"c.exe", 3}},
         std::string_view("a.exe")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        EXPECT_EQ(CollectListing(StepsOf(c.steps), c.only),
                  Listing(ListingFailure{"first failed"}));
    }
}

// The quotes keep spaces and characters such as & inside one argument. A quote within the name
// would end that argument early: x.exe" /IM "explorer.exe would turn into two /IM switches and
// name a second program. Such names give no command at all; nothing is escaped or cut out.
TEST(KillCommandLine, QuotesTheNameAfterForceAndImageSwitches) {
    struct Case {
        const char* name;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"GW Launcher.exe", "taskkill.exe /F /IM \"GW Launcher.exe\""},
        {"gwtoolbox.exe", "taskkill.exe /F /IM \"gwtoolbox.exe\""},
        {"T\xC3\xB6\xC3\xB6l.exe", "taskkill.exe /F /IM \"T\xC3\xB6\xC3\xB6l.exe\""},
        {"a&b ^%x%.exe", "taskkill.exe /F /IM \"a&b ^%x%.exe\""},
        // Names no process can bear are never put on the command line.
        {"", std::nullopt},
        {"x.exe\" /IM \"explorer.exe", std::nullopt},
        {"a\"", std::nullopt},
        {"dir\\x.exe", std::nullopt},
        {"dir/x.exe", std::nullopt},
        {"x.exe\n", std::nullopt},
        {"x\t.exe", std::nullopt},
        {"\x1F", std::nullopt},
        // Wildcards would make taskkill end processes of other names.
        {"*", std::nullopt},
        {"gw*.exe", std::nullopt},
        {"gw?.exe", std::nullopt},
        {"a|b.exe", std::nullopt},
        {"a<b>.exe", std::nullopt},
        {"C:x.exe", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KillCommandLine(c.name), c.expected);
        // Both functions must agree on every name, so that a caller can ask first and rely on
        // getting a command.
        EXPECT_EQ(IsQuotableImageName(c.name), c.expected.has_value());
    }
}

// The error code decides, not the process value: an accepted prompt with error 0 is a success even
// when the process is 0. A cancel counts as the player's decline only when it comes from the
// second attempt; the same code from the first is a plain failure.
TEST(StartWithConsent, AsksThroughTheShellOnlyWhenTheSystemWantsAdministratorRights) {
    struct Case {
        const char* behaviour;
        StartAttempt create;
        std::optional<StartAttempt> consent;  // nothing: the shell must not be asked
        StartResult result;
    };
    // CreateProcessW cannot raise rights by itself and reports this error instead, which is the
    // one outcome that leads to the second attempt.
    const StartAttempt kElevationRequired{0, kErrorElevationRequired, "CreateProcessW failed (740)"};
    const Case cases[] = {
        {"a plain start", {7, 0, {}}, std::nullopt, StartedProcess{7}},
        {"no such file", {0, 2, "CreateProcessW failed (2)"}, std::nullopt,
         StartFailure{"CreateProcessW failed (2)", false}},
        {"cancelled without a prompt is no decline", {0, kErrorCancelled, "CreateProcessW failed"},
         std::nullopt, StartFailure{"CreateProcessW failed", false}},
        {"the player accepts", kElevationRequired, StartAttempt{9, 0, {}}, StartedProcess{9}},
        {"accepted, but the shell hands back no process", kElevationRequired,
         StartAttempt{0, 0, {}}, StartedProcess{0}},
        {"the player declines", kElevationRequired,
         StartAttempt{0, kErrorCancelled, "ShellExecuteExW failed (1223)"},
         StartFailure{"ShellExecuteExW failed (1223)", true}},
        {"the shell fails otherwise", kElevationRequired,
         StartAttempt{0, 5, "ShellExecuteExW failed (5)"},
         StartFailure{"ShellExecuteExW failed (5)", false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        int asked = 0;
        const StartResult result = StartWithConsent([&] { return c.create; },
                                                    [&] {
                                                        ++asked;
                                                        // Where no prompt is expected, a default attempt
                                                        // keeps the test running, and the count below
                                                        // reports the needless call.
                                                        return c.consent.value_or(StartAttempt{});
                                                    });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(asked, c.consent ? 1 : 0);
    }
}

// The parts are joined as they stand: a forward slash in the folder is kept, and an empty folder
// or name still gets the backslash.
TEST(JoinFolderAndName, PutsOneBackslashBetweenThem) {
    EXPECT_EQ(JoinFolderAndName("C:\\Tools", "gw.exe"), "C:\\Tools\\gw.exe");
    EXPECT_EQ(JoinFolderAndName("C:/Tools", "gw.exe"), "C:/Tools\\gw.exe");
    EXPECT_EQ(JoinFolderAndName("", "gw.exe"), "\\gw.exe");
    EXPECT_EQ(JoinFolderAndName("C:\\Tools", ""), "C:\\Tools\\");
}

TEST(CommandLineOf, QuotesThePathThenAddsTheArgumentsAsWrittenAfterOneBlank) {
    struct Case {
        const char* path;
        const char* arguments;
        const char* expected;
    };
    const Case cases[] = {
        {"C:\\Tools\\gw.exe", "", "\"C:\\Tools\\gw.exe\""},
        {"C:\\Program Files\\GW Launcher\\GW Launcher.exe", "",
         "\"C:\\Program Files\\GW Launcher\\GW Launcher.exe\""},
        {"C:\\Program Files\\Toolbox.exe", "/quiet",
         "\"C:\\Program Files\\Toolbox.exe\" /quiet"},
        // Blanks, quotes and backslashes are the tool's to read: none is added, dropped or
        // escaped.
        {"C:\\T\\t.exe", "  /a  \"C:\\My Dir\\\" \\\\x ",
         "\"C:\\T\\t.exe\"   /a  \"C:\\My Dir\\\" \\\\x "},
        {"C:\\T\\t.exe", " ", "\"C:\\T\\t.exe\"  "},
        {"C:\\T\\T\xC3\xB6\xC3\xB6l.exe", "-name \xC3\xA9t\xC3\xA9",
         "\"C:\\T\\T\xC3\xB6\xC3\xB6l.exe\" -name \xC3\xA9t\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(CommandLineOf(c.path, c.arguments), c.expected);
    }
}

}  // namespace
}  // namespace process
