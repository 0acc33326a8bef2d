/*
 * Checks that setting values written as literals come back unchanged through the parser. Accepted
 * paths, booleans, integers and the empty text each go through the writer and then ReadBack, which
 * runs ParseLiteral and unwraps its result. Paths have a second outcome, a Refusal with a reason,
 * and those cases stop at the writer because there is no literal to parse.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <variant>

#include "literal_parser.h"
#include "literal_writer.h"

namespace configini {
namespace {

// What the store reads back from a literal.
SettingValue ReadBack(std::string_view literal) {
    auto parsed = ParseLiteral(literal);
    // ADD_FAILURE records the parse error without leaving the function, since gtest's ASSERT
    // macros need a void return. The caller then carries on with a default SettingValue.
    if (const auto* error = std::get_if<LiteralError>(&parsed)) {
        ADD_FAILURE() << literal << ": " << error->description;
        return {};
    }
    return std::get<SettingValue>(std::move(parsed));
}

TEST(PathLiteral, WritesARawTextThatReadsBackAsThePath) {
    // Single quotes are the default delimiter; a path with an apostrophe, such as Player's Tools,
    // switches to double quotes. Backslashes are not doubled inside the literal.
    const struct {
        std::string_view path;
        std::string_view literal;
    } cases[] = {
        {"C:\\Games\\uMod\\uMod.exe", "r'C:\\Games\\uMod\\uMod.exe'"},
        {"C:\\Games\\Player's Tools\\Tool.exe", "r\"C:\\Games\\Player's Tools\\Tool.exe\""},
        {"C:\\Say \"hi\"\\a.exe", "r'C:\\Say \"hi\"\\a.exe'"},
        {"C:\\Jeux\\\xC3\x89t\xC3\xA9\\a.exe", "r'C:\\Jeux\\\xC3\x89t\xC3\xA9\\a.exe'"},
        {"C:\\t\\U0001\\x", "r'C:\\t\\U0001\\x'"},  // escapes in a plain text, kept as they are
        {"", "r''"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto literal = PathLiteral(c.path);
        // The streamed std::get runs only when the assertion fails, so it cannot throw on a
        // literal that was written.
        ASSERT_TRUE(std::holds_alternative<std::string>(literal))
            << std::get<Refusal>(literal).reason;
        EXPECT_EQ(std::get<std::string>(literal), c.literal);
        const SettingValue value = ReadBack(std::get<std::string>(literal));
        ASSERT_NE(value.AsText(), nullptr);
        EXPECT_EQ(value.AsText()->View(), c.path);
    }
}

TEST(PathLiteral, RefusesWhatARawTextCannotHold) {
    // The last path passes its length, 10, because a view built from the bare char pointer would
    // end at the NUL after four characters.
    const struct {
        std::string_view path;
        const char* reason;
    } cases[] = {
        {"C:\\Games\\", "ends in a backslash"},
        {"C:\\Player's \"Tools\"\\a.exe", "holds both kinds of quote"},
        {"C:\\a\nb.exe", "holds a line break"},
        {"C:\\a\rb.exe", "holds a line break"},
        {std::string_view("C:\\a\0b.exe", 10), "cannot be written to config.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const auto literal = PathLiteral(c.path);
        ASSERT_TRUE(std::holds_alternative<Refusal>(literal)) << std::get<std::string>(literal);
        // Matches a fragment, so the wording around it can change.
        EXPECT_NE(std::get<Refusal>(literal).reason.find(c.reason), std::string::npos)
            << std::get<Refusal>(literal).reason;
    }
}

TEST(ValueLiterals, ReadBackAsTheirValues) {
    EXPECT_EQ(BoolLiteral(true), "True");
    EXPECT_EQ(BoolLiteral(false), "False");
    EXPECT_EQ(ReadBack(BoolLiteral(true)), SettingValue(true));
    EXPECT_EQ(ReadBack(BoolLiteral(false)), SettingValue(false));
    // The minimum has a magnitude one above the maximum, so reading its digits as a positive int64
    // before negating would overflow.
    for (const std::int64_t number : {std::int64_t{60}, std::int64_t{0}, std::int64_t{-15},
                                      std::numeric_limits<std::int64_t>::max(),
                                      std::numeric_limits<std::int64_t>::min()}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(ReadBack(IntegerLiteral(number)), SettingValue(number));
    }
    EXPECT_EQ(IntegerLiteral(60), "60");
    const SettingValue empty = ReadBack(kEmptyTextLiteral);
    ASSERT_NE(empty.AsText(), nullptr);
    EXPECT_EQ(empty.AsText()->View(), "");
}

}  // namespace
}  // namespace configini
