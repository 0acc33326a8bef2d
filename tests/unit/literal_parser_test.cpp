// The literal syntax of settings values, area by area: each table pairs one input with the value
// it must give or with a word that the failure's description must contain.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "literal_parser.h"

namespace configini {
namespace {

using namespace std::string_literals;

// Expected wherever a decimal float is too large, as in "1e400". The syntax has no word for
// infinity, so overflow is how a value gets there.
constexpr double kInf = std::numeric_limits<double>::infinity();

// The parameter type picks the alternative of the value: I(1), F(1) and B(1) hold an integer, a
// float and a truth value. The one-letter helpers keep the nested expectations in the tables
// readable.
SettingValue I(std::int64_t v) {
    return SettingValue(v);
}
// An integer written in decimal, past 64 bits.
SettingValue Big(std::string_view digits) {
    // The flag doubles as an offset: substr(1) drops the sign of "-18446744073709551616", while
    // substr(0) leaves unsigned digits as they are.
    const bool negative = digits.starts_with('-');
    IntegerValue value = MakeInteger(negative, MagnitudeFromDigits(digits.substr(negative), 10));
    // Takes the big form without asking whether the number would have fit into 64 bits, so the
    // caller has to pass digits that don't fit.
    return SettingValue(std::move(value.big));
}
SettingValue F(double v) {
    return SettingValue(v);
}
SettingValue S(std::string v) {
    return SettingValue(std::move(v));
}
SettingValue B(bool v) {
    return SettingValue(v);
}
SettingValue N() {
    return SettingValue();
}
SettingValue L(std::initializer_list<SettingValue> items) {
    return SettingValue(List(items));
}
// Wraps the items in Tuple so that the result differs from a list of the same items. The one-item
// tuple of "(1,)" is T({I(1)}), whereas "(1)" is plain I(1).
SettingValue T(std::initializer_list<SettingValue> items) {
    return SettingValue(Tuple{std::vector<SettingValue>(items)});
}
// Stores the pairs in the given order and merges nothing. An expectation for a text with duplicate
// keys must therefore list the pairs as they are after merging.
SettingValue D(std::initializer_list<std::pair<SettingValue, SettingValue>> items) {
    return SettingValue(Dict{std::vector<std::pair<SettingValue, SettingValue>>(items)});
}

// A case that must parse. The input is a std::string, not a C string, so that a text with a NUL
// inside keeps its full length.
struct Good {
    std::string input;
    SettingValue expected;
};

struct Bad {
    std::string input;
    std::string reason;  // must appear in the description
};

// Floats compare by value, and the sign of a zero counts too.
bool SameValue(const SettingValue& a, const SettingValue& b) {
    // Each pointer is null unless that side holds a float, so the special comparison applies only
    // when both do. A float against an integer falls through to the plain comparison.
    const double* x = std::get_if<double>(&a.v);
    const double* y = std::get_if<double>(&b.v);
    if (x != nullptr && y != nullptr) {
        // 0.0 == -0.0 holds, so without the sign test "-0.0" could read as 0.0 unnoticed.
        return *x == *y && std::signbit(*x) == std::signbit(*y);
    }
    // Containers come here as a whole, so floats inside them are compared by the operator and not
    // by the sign rule above.
    return a == b;
}

// Parses each input three times: by ParseLiteral(), by ParseLiteralInFull(), and by the latter
// once more with a comment appended. All three have to give the expected value, so every row in a
// table of good values also checks that the shortcut and the tokenizer agree.
void ExpectValues(const std::vector<Good>& cases) {
    for (const Good& c : cases) {
        SCOPED_TRACE("input: " + c.input);
        const auto result = ParseLiteral(c.input);
        // Records the failure and moves on, so one bad row doesn't hide the rest of the table.
        if (const auto* error = std::get_if<LiteralError>(&result)) {
            ADD_FAILURE() << "failed: " << error->description;
            continue;
        }
        EXPECT_TRUE(SameValue(std::get<SettingValue>(result), c.expected));
        // Common forms are read by a shortcut; the full tokenizer must read the same value,
        // also with a comment after it.
        for (const std::string& text : {c.input, c.input + "  # the long way"}) {
            // The appended comment is valid after each input in these tables, whether it ends in a
            // value, in another comment or in a line break. A new row must allow that too, or this
            // second pass fails.
            const auto long_way = ParseLiteralInFull(text);
            // Fatal, because std::get() below throws on an error. Unlike the failure above, it
            // ends the whole table.
            ASSERT_TRUE(std::holds_alternative<SettingValue>(long_way)) << text;
            EXPECT_TRUE(SameValue(std::get<SettingValue>(long_way), c.expected)) << text;
        }
    }
}

// Checks that ParseLiteral() refuses each input for the right reason. Only a part of the
// description is compared, so a row can name the position as well or leave it out.
void ExpectFailures(const std::vector<Bad>& cases) {
    for (const Bad& c : cases) {
        SCOPED_TRACE("input: " + c.input);
        const auto result = ParseLiteral(c.input);
        const auto* error = std::get_if<LiteralError>(&result);
        // Ends the table at the first input that parses, since the lines below read through the
        // pointer.
        ASSERT_NE(error, nullptr) << "parsed although it must fail";
        EXPECT_NE(error->description.find(c.reason), std::string::npos) << error->description;
        // Has to come before the look at the last character, because back() on an empty string is
        // undefined.
        ASSERT_FALSE(error->description.empty());
        // The description fills a message that brings its own final period.
        EXPECT_NE(error->description.back(), '.') << error->description;
    }
}

std::string Repeat(std::string_view part, std::size_t times) {
    std::string out;
    // The final size is known, so inputs of several hundred thousand characters are built without
    // growing the string step by step. With zero times the result is empty.
    out.reserve(part.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        out += part;
    }
    return out;
}

// A keyword is matched as a whole word in exact case: "Truex" and "True1" are single names, not a
// keyword with something after it. A comment sign ends the word without a blank, and parentheses
// around a single value change nothing.
TEST(LiteralKeywords, AreCaseSensitiveWords) {
    ExpectValues({
        {"None", N()},
        {"True", B(true)},
        {"False", B(false)},
        {"True   # enabled", B(true)},
        {"True#c", B(true)},
        {"  False\t", B(false)},
        {"(None)", N()},
    });
    ExpectFailures({
        {"none", "unknown name 'none'"},
        {"true", "unknown name 'true'"},
        {"TRUE", "unknown name 'TRUE'"},
        {"Truex", "unknown name 'Truex'"},
        {"True1", "unknown name 'True1'"},
        {"Null", "unknown name 'Null'"},
        {"inf", "unknown name 'inf'"},
        {"Ellipsis", "unknown name"},
        {"True False", "after the value"},
    });
}

// Digits that are all zeros may repeat, so "00_0" is 0. A single underscore may follow a base
// prefix or stand between two digits: "0X_f" is 15 and "0B_1_0" is 2.
TEST(LiteralIntegers, DecimalAndOtherBases) {
    ExpectValues({
        {"0", I(0)},
        {"00", I(0)},
        {"0_0", I(0)},
        {"00_0", I(0)},
        {"60", I(60)},
        {"1_000_000", I(1000000)},
        {"0x1F", I(31)},
        {"0X_f", I(15)},
        {"0x_1f", I(31)},
        {"0xdead_beef", I(0xdeadbeef)},
        {"0o17", I(15)},
        {"0O_7", I(7)},
        {"0b101", I(5)},
        {"0B_1_0", I(2)},
        {"0x7FFFFFFFFFFFFFFF", I(std::numeric_limits<std::int64_t>::max())},
        {"9223372036854775807", I(std::numeric_limits<std::int64_t>::max())},
    });
    // Leading zeros fail once another digit follows them. An underscore at the end or next to
    // another one is invalid, and at the start it makes a name. In "0x1for" the digits end after
    // "1f", and the letter directly behind makes the literal invalid instead of starting a new
    // word.
    ExpectFailures({
        {"01", "leading zeros"},
        {"0_1", "leading zeros"},
        {"007", "leading zeros"},
        {"1__0", "invalid decimal literal"},
        {"1_", "invalid decimal literal"},
        {"0_", "invalid decimal literal"},
        {"0x", "invalid hexadecimal literal"},
        {"0x__1", "invalid hexadecimal literal"},
        {"0x1_", "invalid hexadecimal literal"},
        {"0xg", "invalid hexadecimal literal"},
        {"0o8", "invalid digit '8' in octal literal"},
        {"0o18", "invalid digit '8' in octal literal"},
        {"0b2", "invalid digit '2' in binary literal"},
        {"0b", "invalid binary literal"},
        {"1abc", "invalid decimal literal"},
        {"0x1for", "invalid hexadecimal literal"},
        {"_1", "unknown name '_1'"},
    });
}

// One sign applies to one unsigned number, also through parentheses. A line break after the sign
// is fine inside brackets or after a backslash, since neither ends the value there.
TEST(LiteralIntegers, SignsGoDirectlyOnNumbers) {
    ExpectValues({
        {"-5", I(-5)},
        {"+7", I(7)},
        {"- 5", I(-5)},
        {"-(5)", I(-5)},
        {"-((5))", I(-5)},
        {"(-5)", I(-5)},
        {"-0", I(0)},
        {"-0x10", I(-16)},
        {"-\\\n5", I(-5)},
        {"[-\n5]", L({I(-5)})},
        {"[-1, +2, - 3]", L({I(-1), I(2), I(-3)})},
    });
    // The sign inside "-(-5)" would be a second one, so it fails like "--5". In "-(5,)" the
    // parentheses may hold just the number, so the comma is met where ")" is due. At top level a
    // line break ends the value, which leaves "-\n5" with a sign alone. The plus in "1 + 2" stands
    // in column 3.
    ExpectFailures({
        {"--5", "sign must be followed by a number"},
        {"-+5", "sign must be followed by a number"},
        {"-(-5)", "sign must be followed by a number"},
        {"-True", "sign must be followed by a number"},
        {"-None", "sign must be followed by a number"},
        {"-'a'", "sign must be followed by a number"},
        {"-[5]", "sign must be followed by a number"},
        {"-()", "sign must be followed by a number"},
        {"-(5,)", "expected ')'"},
        {"-", "unexpected end of value"},
        {"-\n5", "unexpected end of value"},
        {"1 + 2", "arithmetic is not supported at column 3"},
        {"1 - 2", "arithmetic is not supported"},
        {"[1 + 2]", "arithmetic is not supported"},
        {"1 +", "arithmetic is not supported"},
    });
}

// The lowest value has the magnitude 9223372036854775808, one more than the highest value. The
// range can therefore be judged only once the sign is known, also when it stands outside
// parentheses or the number is in another base.
TEST(LiteralIntegers, SixtyFourBitsStayPlainIntegers) {
    ExpectValues({
        {"-9223372036854775808", I(std::numeric_limits<std::int64_t>::min())},
        {"-(9223372036854775808)", I(std::numeric_limits<std::int64_t>::min())},
        {"-0x8000000000000000", I(std::numeric_limits<std::int64_t>::min())},
        {"-0b1" + std::string(63, '0'), I(std::numeric_limits<std::int64_t>::min())},
        {"+9223372036854775807", I(std::numeric_limits<std::int64_t>::max())},
        {"0x7fff_ffff_ffff_ffff", I(std::numeric_limits<std::int64_t>::max())},
    });
}

// Past 64 bits an integer keeps its exact value; the expected digits come from Python.
TEST(LiteralIntegers, HaveAnySize) {
    // The expected digits are kept as text, so the comparison doesn't depend on how a BigInt is
    // built by the tests' own helper. The smallest magnitudes here are 2^63 without a minus and
    // 2^63 + 1 with one, the first beyond 64 bits on each side.
    const struct {
        std::string input;
        std::string digits;
    } cases[] = {
        {"9223372036854775808", "9223372036854775808"},
        {"+9223372036854775808", "9223372036854775808"},
        {"-9223372036854775809", "-9223372036854775809"},
        {"0x8000000000000000", "9223372036854775808"},
        {"0xFFFFFFFFFFFFFFFF", "18446744073709551615"},
        {"0x10000000000000000", "18446744073709551616"},
        {"18_446_744_073_709_551_616", "18446744073709551616"},
        {"-18446744073709551617", "-18446744073709551617"},
        {"-0x_ffff_ffff_ffff_ffff_ffff", "-1208925819614629174706175"},
        {"0o7777777777777777777777777", "37778931862957161709567"},
        {"-(0b1_" + std::string(63, '0') + "_1)", "-18446744073709551617"},
        {"0x1" + std::string(25, '0'), "1267650600228229401496703205376"},
        {Repeat("9", 100), Repeat("9", 100)},
        {Repeat("9", 4300), Repeat("9", 4300)},
    };
    for (const auto& c : cases) {
        // Shortens the trace, because two of the inputs are 100 and 4300 digits long.
        SCOPED_TRACE("input: " + c.input.substr(0, 60));
        const auto result = ParseLiteral(c.input);
        ASSERT_TRUE(std::holds_alternative<SettingValue>(result))
            << std::get<LiteralError>(result).description;
        // The alternative matters as well as the digits: an integer past 64 bits must be held as a
        // BigInt and not rounded to a float.
        const BigInt* big = std::get_if<BigInt>(&std::get<SettingValue>(result).v);
        ASSERT_NE(big, nullptr);
        EXPECT_EQ(ToDecimal(*big), c.digits);
    }
}

// The big form has to pass through list items, a sign inside a list and a tuple unchanged. The
// small neighbour stays a plain integer, so the form is chosen for each number by itself.
TEST(LiteralIntegers, BigOnesWorkInsideContainers) {
    const auto result = ParseLiteral("[1, -99999999999999999999, (0x1_0000_0000_0000_0000,)]");
    ASSERT_TRUE(std::holds_alternative<SettingValue>(result));
    const List& list = std::get<List>(std::get<SettingValue>(result).v);
    // The sizes are asserted before indexing, because reading an item past the end of a vector is
    // undefined.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], I(1));
    EXPECT_EQ(ToDecimal(std::get<BigInt>(list[1].v)), "-99999999999999999999");
    const Tuple& tuple = std::get<Tuple>(list[2].v);
    ASSERT_EQ(tuple.items.size(), 1u);
    EXPECT_EQ(ToDecimal(std::get<BigInt>(tuple.items[0].v)), "18446744073709551616");
}

// The limit counts digits, not characters. The last row has 4300 underscores between its digits
// and still reports 4301, and the minus of the second row isn't counted either. The table of any
// size above holds the counterpart, exactly 4300 digits, which must parse.
TEST(LiteralIntegers, DecimalDigitsStopAtPythonsLimit) {
    ExpectFailures({
        {Repeat("9", 4301), "at most 4300 digits, this one has 4301"},
        {"-" + Repeat("1", 5000), "this one has 5000"},
        {"1" + Repeat("_0", 4300), "this one has 4301"},
    });
    // Python reads a decimal zero of any length, and other bases have no limit: 20,000
    // hexadecimal digits are 80,000 bits.
    ExpectValues({{Repeat("0", 5000), I(0)}});
    const auto result = ParseLiteral("0x" + Repeat("f", 20000));
    ASSERT_TRUE(std::holds_alternative<SettingValue>(result));
    // 80,000 bits in 2,500 limbs means 32 bits for each limb, with no empty limb on top.
    EXPECT_EQ(std::get<BigInt>(std::get<SettingValue>(result).v).limbs().size(), 2500u);
}

// Zeros in front are fine once a point or an exponent makes the number a float, so "09.5" parses
// where "09" would not. "9007199254740993.0" lies halfway between two doubles and goes to the even
// one. The two rows near 2.47e-324 lie just above and just below half the smallest double, so one
// rounds up to it and the other to zero.
TEST(LiteralFloats, FollowPythonsSpelling) {
    ExpectValues({
        {"1.5", F(1.5)},
        {"1.", F(1.0)},
        {"0.", F(0.0)},
        {".5", F(0.5)},
        {"01.5", F(1.5)},
        {"00.5", F(0.5)},
        {"09.5", F(9.5)},
        {"0_9.5", F(9.5)},
        {"07.", F(7.0)},
        {"07e1", F(70.0)},
        {"0e0", F(0.0)},
        {"1e5", F(1e5)},
        {"2e3", F(2000.0)},
        {"1E+5", F(1e5)},
        {"1.e5", F(1e5)},
        {"1.5e-3", F(1.5e-3)},
        {".5e3", F(500.0)},
        {"1_0.5e1_0", F(10.5e10)},
        {"1_000.000_1", F(1000.0001)},
        {"0.1", F(0.1)},
        {"-1.5", F(-1.5)},
        {"+1.5", F(1.5)},
        {"-0.0", F(-0.0)},
        {"-(0.0)", F(-0.0)},
        {"+0.0", F(0.0)},
        {"1e400", F(kInf)},
        {"-1e400", F(-kInf)},
        {"1e99999999999999999999", F(kInf)},
        {"1e-400", F(0.0)},
        {"1e-99999999999999999999", F(0.0)},
        {"0e99999999999999999999", F(0.0)},
        {"1.7976931348623157e308", F(1.7976931348623157e308)},
        {"1.7976931348623159e308", F(kInf)},
        {"2.2250738585072014e-308", F(2.2250738585072014e-308)},
        {"5e-324", F(5e-324)},
        {"2.4703282292062328e-324", F(5e-324)},
        {"2.4703282292062327e-324", F(0.0)},
        {"123456789012345678901234567890.5", F(123456789012345678901234567890.5)},
        {"0." + std::string(200, '0') + "1e200", F(1e-1)},
        {"9007199254740993.0", F(9007199254740992.0)},
    });
    // An underscore needs a digit on both sides, which rules it out beside the point or the
    // exponent letter. "1.0.0" reads as 1.0 followed by a second number ".0", and "0x1.5" as 0x1
    // followed by ".5", so both complain about what comes after the value. In "1.5." the last
    // point has no digit and is itself unexpected.
    ExpectFailures({
        {"1e", "invalid decimal literal"},
        {"1e+", "invalid decimal literal"},
        {"1.5e-", "invalid decimal literal"},
        {"1e_5", "invalid decimal literal"},
        {"1_e5", "invalid decimal literal"},
        {"1_.5", "invalid decimal literal"},
        {"1._5", "invalid decimal literal"},
        {"0_.5", "invalid decimal literal"},
        {"1.__5", "invalid decimal literal"},
        {"1.5.", "unexpected '.'"},
        {"1..", "unexpected '.'"},
        {".", "unexpected '.'"},
        {"._5", "unexpected '.'"},
        {"1.0.0", "after the value"},
        {"0x1.5", "after the value"},
    });
}

// Inputs pass through two layers of escapes: C++ turns "'\\n'" into a quoted backslash and n, and
// the parser turns that into a line feed. An octal escape takes up to three digits, so "\\1234" is
// octal 123, the letter S, followed by "4". Escapes name code points, so "\\x80" becomes U+0080 in
// UTF-8, two bytes. The s suffix keeps a NUL that a C string would end at.
TEST(LiteralTexts, QuotesAndEveryEscape) {
    ExpectValues({
        {"''", S("")},
        {"\"\"", S("")},
        {"'abc'", S("abc")},
        {"\"a'b\"", S("a'b")},
        {"'a\"b'", S("a\"b")},
        {"'\\\\'", S("\\")},
        {"'\\''", S("'")},
        {"'\\\"'", S("\"")},
        {"\"\\'\"", S("'")},
        {"'\\n\\r\\t'", S("\n\r\t")},
        {"'\\a\\b\\f\\v'", S("\a\b\f\v")},
        {"'\\0'", S("\0"s)},
        {"'\\08'", S("\0"
                     "8"s)},
        {"'\\7'", S("\a")},
        {"'\\101'", S("A")},
        {"'\\1011'", S("A1")},
        {"'\\1234'", S("S4")},
        {"'\\400'", S("\u0100")},
        {"'\\777'", S("\u01FF")},
        {"'\\x41\\x42'", S("AB")},
        {"'\\x00'", S("\0"s)},
        {"'\\x80'", S("\u0080")},
        {"'\\xfF'", S("\u00FF")},
        {"'\\u0041'", S("A")},
        {"'\\u00e9'", S("\u00E9")},
        {"'\\U00000041'", S("A")},
        {"'\\U0001F600'", S("\U0001F600")},
        {"'\\U0010FFFF'", S("\U0010FFFF")},
        {"'a\\\nb'", S("ab")},
        {"'\\\n'", S("")},
        {"'\u00e9\u20ac'", S("\u00E9\u20AC")},
        {"u'\\n'", S("\n")},
        {"U'x'", S("x")},
    });
}

// The backslash and the character after it both stay, also when that character takes two bytes.
// The digits 8 and 9 are not octal and fall under the same rule.
TEST(LiteralTexts, UnknownEscapesKeepTheBackslash) {
    ExpectValues({
        {"'\\q'", S("\\q")},
        {"'\\8'", S("\\8")},
        {"'\\9'", S("\\9")},
        {"'\\q\\w\\e'", S("\\q\\w\\e")},
        {"'\\ '", S("\\ ")},
        {"'\\\u00e9'", S("\\\u00E9")},
        {"'\\#'", S("\\#")},
    });
}

TEST(LiteralTexts, EscapesThatFail) {
    ExpectFailures({
        {"'\\x'", "truncated \\xXX escape"},
        {"'\\x4'", "truncated \\xXX escape"},
        {"'\\x4g'", "truncated \\xXX escape"},
        {"'''\\x4'''", "truncated \\xXX escape"},
        {"'\\u12'", "truncated \\uXXXX escape"},
        {"'\\u123'", "truncated \\uXXXX escape"},
        {"'\\U0000004'", "truncated \\UXXXXXXXX escape"},
        {"'\\U'", "truncated \\UXXXXXXXX escape"},
        {"'\\U00110000'", "above U+10FFFF"},
        {"'\\UFFFFFFFF'", "above U+10FFFF"},
        {"'\\N{DASH}'", "\\N{...} escapes are not supported"},
        {"'\\N{LATIN SMALL LETTER A}'", "Unicode names are not decoded"},
        {"'\\N'", "\\N{...} escapes are not supported"},
    });
}

// A backslash in a raw text still keeps the quote after it from ending the text, but both
// characters stay in the value: r'\'' holds two characters. An escaped line break stays as well,
// where an ordinary text would drop it.
TEST(LiteralTexts, RawTextsKeepBackslashes) {
    ExpectValues({
        {"r''", S("")},
        {"r'\\n'", S("\\n")},
        {"R'\\x'", S("\\x")},
        {"r'\\U'", S("\\U")},
        {"r'\\N{DASH}'", S("\\N{DASH}")},
        {"r'\\''", S("\\'")},
        {"r\"\\\"\"", S("\\\"")},
        {"R\"a\\\"b\"", S("a\\\"b")},
        {"r'a\\\\'", S("a\\\\")},
        {"r'\\\\'", S("\\\\")},
        {"r'\\\na'", S("\\\na")},
        {"r'''a\\\nb'''", S("a\\\nb")},
    });
    // An odd number of backslashes before the last quote leaves a raw text open, because the last
    // of them covers the quote. An even number, as in r'\\', ends it. The prefix u can't be
    // combined with r, so "ur" is read as a name.
    ExpectFailures({
        {"r'\\'", "unterminated string"},
        {"r'a\\\\\\'", "unterminated string"},
        {"ur''", "unknown name 'ur'"},
        {"Ru'x'", "unknown name 'Ru'"},
        {"rr'x'", "unknown name 'rr'"},
        {"x'a'", "unknown name 'x'"},
    });
}

// Fewer than three quotes in a row are content, so "''''a'''" opens with three and starts its text
// with the fourth. A "#" inside belongs to the text and starts no comment.
TEST(LiteralTexts, TripleQuotesAllowLineBreaks) {
    ExpectValues({
        {"'''a\nb'''", S("a\nb")},
        {"\"\"\"a\nb\"\"\"", S("a\nb")},
        {"'''\n'''", S("\n")},
        {"''''''", S("")},
        {"''''a'''", S("'a")},
        {"'''a'b'''", S("a'b")},
        {"'''a''b'''", S("a''b")},
        {"\"\"\"a\"b\"\"\"", S("a\"b")},
        {"'''\\''''", S("'")},
        {"'''a\\\nb'''", S("ab")},
        {"'''a\n# not a comment\n'''", S("a\n# not a comment\n")},
    });
    // After the three closing quotes of "'''a''''" one quote is left over. It opens a new
    // single-quoted text that has no end, so the message speaks of a plain string and not of a
    // triple-quoted one.
    ExpectFailures({
        {"'a\nb'", "unterminated string"},
        {"'abc", "unterminated string"},
        {"\"abc", "unterminated string"},
        {"'abc\"", "unterminated string"},
        {"'a\\'", "unterminated string"},
        {"'\\", "unterminated string"},
        {"'''abc''", "unterminated triple-quoted string"},
        {"'''a", "unterminated triple-quoted string"},
        {"'''a''''", "unterminated string"},
        {"\"\"\"a\"\"\"\"", "unterminated string"},
    });
}

// Each piece is decoded by its own prefix before joining, so a raw piece keeps its backslash next
// to ordinary ones. Inside brackets the pieces may stand on different lines; at top level that
// takes a backslash. Keys of a dict join in the same way as values.
TEST(LiteralTexts, SideBySideTextsJoin) {
    ExpectValues({
        {"'a' 'b'", S("ab")},
        {"'a''b'", S("ab")},
        {"'a' \"b\" '''c'''", S("abc")},
        {"'a' r'\\n' u'c'", S("a\\nc")},
        {"('a'\n'b')", S("ab")},
        {"['a'\n  'b', 'c']", L({S("ab"), S("c")})},
        {"'a' \\\n 'b'", S("ab")},
        {"'a' # c\n", S("a")},
        {"{'a' 'b': 'c' 'd'}", D({{S("ab"), S("cd")}})},
    });
    // At top level the line break ends the first text, so the second one is left over. A text in
    // parentheses is a finished value and joins with nothing after it.
    ExpectFailures({
        {"'a'\n'b'", "after the value"},
        {"'a' b'b'", "bytes are not supported"},
        {"'a' f'b'", "f-strings are not supported"},
        {"('a') 'b'", "after the value"},
    });
}

// A lone half is stored as the three bytes its number would have in UTF-8, starting with ED. D83D
// and DE00 combine to 10000 + F400 + 200 = 1F600 in hex. Because the halves may come from two
// texts side by side, the joint has to be checked as well as each text. In the order low, high
// they stay separate.
TEST(LiteralTexts, SurrogateEscapesAreKeptAsWtf8) {
    ExpectValues({
        {"'\\ud800'", S("\xED\xA0\x80")},
        {"'\\udc00'", S("\xED\xB0\x80")},
        {"'\\ud800x'", S("\xED\xA0\x80x")},
        {"'\\ud800\\ud800'", S("\xED\xA0\x80\xED\xA0\x80")},
        {"'\\udfff'", S("\xED\xBF\xBF")},
        // An adjacent high and low half make one code point, also across joined texts.
        {"'\\ud83d\\ude00'", S("\U0001F600")},
        {"'\\ud83d' '\\ude00'", S("\U0001F600")},
        {"'\\ude00\\ud83d'", S("\xED\xB8\x80\xED\xA0\xBD")},
    });
}

// The prefix is recognised in either case and, combined with r, in either order. It gets a message
// of its own instead of "unknown name", so a user learns that the form is known but not supported.
TEST(LiteralTexts, OtherTextFormsFail) {
    ExpectFailures({
        {"b''", "bytes are not supported"},
        {"B'abc'", "bytes are not supported"},
        {"rb'x'", "bytes are not supported"},
        {"bR'x'", "bytes are not supported"},
        {"f''", "f-strings are not supported"},
        {"F'{1}'", "f-strings are not supported"},
        {"rf'x'", "f-strings are not supported"},
        {"fR'x'", "f-strings are not supported"},
    });
}

// Shows what becomes of paths written with single backslashes. In 'C:\tools\Example.exe' the "\t"
// turns into a tab, while "\E" is no escape and stays, so the path parses but isn't the one that
// was typed. The expected string spells that tab as a C++ escape. Doubled backslashes, a raw text
// or forward slashes keep the path.
TEST(LiteralPaths, BackslashesInWindowsPaths) {
    ExpectValues({
        {"'C:\\tools\\Example.exe'", S("C:\tools\\Example.exe")},
        {"r'C:\\tools\\Example.exe'", S("C:\\tools\\Example.exe")},
        {"'C:\\\\tools\\\\Example.exe'", S("C:\\tools\\Example.exe")},
        {"'C:/tools/Example.exe'", S("C:/tools/Example.exe")},
        {"r'C:\\Users\\x\\Example.exe'", S("C:\\Users\\x\\Example.exe")},
        {"'C:\\Games\\Example.exe'", S("C:\\Games\\Example.exe")},
        {"'C:\\Program Files (x86)\\Gw\\Gw.exe'", S("C:\\Program Files (x86)\\Gw\\Gw.exe")},
        {"'\\\\\\\\server\\\\share\\\\'", S("\\\\server\\share\\")},
        {"\"D:\\\\Spiele\\\\caf\xC3\xA9 \xE2\x82\xAC\\\\a.exe\"", S("D:\\Spiele\\caf\xC3\xA9 \xE2\x82\xAC\\a.exe")},
        {"'C:\\\\tools\\\\\\n'", S("C:\\tools\\\n")},
        {"r'C:\\\\tools\\\\'", S("C:\\\\tools\\\\")},
    });
    // "\U" in "\Users" asks for eight hex digits and "\x" in "\xyz" for two, so these paths fail
    // outright. A backslash right before the closing quote covers it and leaves the text open.
    // Without quotes the drive letter is read as a name before the colon is reached.
    ExpectFailures({
        {"'C:\\Users\\x'", "truncated \\UXXXXXXXX escape"},
        {"'C:\\Users\\x\\Example.exe'", "truncated \\UXXXXXXXX escape"},
        {"'D:\\xyz\\a.exe'", "truncated \\xXX escape"},
        {"'C:\\Games\\'", "unterminated string"},
        {"'C:\\\\Games\\\\\\'", "unterminated string"},
        {"r'C:\\Games\\\\\\'", "unterminated string"},
        {"C:\\Games\\Example.exe", "unknown name 'C'"},
        {"Games", "unknown name 'Games'"},
    });
}

// The comma makes a tuple, not the parentheses: "(1)" is the number and "(1,)" a tuple of one,
// while "()" is the empty tuple. One trailing comma is allowed after an item. Line breaks and
// comments inside brackets count as blanks, and dict entries keep the order they are written in.
TEST(LiteralContainers, ListsTuplesAndDicts) {
    ExpectValues({
        {"[]", L({})},
        {"[1]", L({I(1)})},
        {"[1,]", L({I(1)})},
        {"[1, 'a', None, 1.5]", L({I(1), S("a"), N(), F(1.5)})},
        {"()", T({})},
        {"( )", T({})},
        {"(1)", I(1)},
        {"((1))", I(1)},
        {"(1,)", T({I(1)})},
        {"(1, 2)", T({I(1), I(2)})},
        {"(1, 2,)", T({I(1), I(2)})},
        {"((1,),)", T({T({I(1)})})},
        {"{}", D({})},
        {"{'a': 1}", D({{S("a"), I(1)}})},
        {"{'a': 1,}", D({{S("a"), I(1)}})},
        {"{'b': 1, 'a': 2}", D({{S("b"), I(1)}, {S("a"), I(2)}})},
        {"{1: [1], 2: {}}", D({{I(1), L({I(1)})}, {I(2), D({})}})},
        {"{(1, 'a'): None, (): ()}", D({{T({I(1), S("a")}), N()}, {T({}), T({})}})},
        {"{None: 1, True: 2, 1.5: 3}", D({{N(), I(1)}, {B(true), I(2)}, {F(1.5), I(3)}})},
        {"[[1, [2, (3, {4: 5})]]]", L({L({I(1), L({I(2), T({I(3), D({{I(4), I(5)}})})})})})},
        {"[[], (), {}]", L({L({}), T({}), D({})})},
        {"[\n1,\n\n2\n]", L({I(1), I(2)})},
        {"{\n'a'\n:\n1\n}", D({{S("a"), I(1)}})},
        {"[1, # one\n 2] # two", L({I(1), I(2)})},
    });
    // The first entry decides what braces hold: after "1: 2" a lone "3" lacks its ":". Input that
    // ends too early names the bracket that is still open, while a wrong closing bracket, as in
    // "[1, (2, 3]", is reported against the innermost one. A comma needs an item before it.
    ExpectFailures({
        {"[,]", "invalid syntax"},
        {"(,)", "invalid syntax"},
        {"{,}", "invalid syntax"},
        {"[1,,]", "invalid syntax"},
        {"[1 2]", "expected ',' or ']'"},
        {"(1 2)", "expected ',' or ')'"},
        {"{'a': 1 'b': 2}", "expected ',' or '}'"},
        {"{1: 2, 3}", "expected ':'"},
        {"{1:}", "invalid syntax"},
        {"{:1}", "invalid syntax"},
        {"[1", "'[' was never closed"},
        {"(1,", "'(' was never closed"},
        {"{1: 2", "'{' was never closed"},
        {"[1, (2, 3]", "expected ',' or ')'"},
        {"]", "invalid syntax"},
        {"[1]]", "after the value"},
        {"[1][0]", "after the value"},
        {"()()", "after the value"},
        {"{**{}}", "unexpected '*'"},
        {"[*x]", "unexpected '*'"},
    });
}

// A repeated key keeps its first spelling and its first place and takes the last value. For "{1:
// 'a', 1.0: 'b', True: 'c'}" the three keys are equal, so the integer 1 stays as the key with the
// value 'c'. Tuples are equal when their items are, at any depth.
TEST(LiteralContainers, DuplicateDictKeysMergeAsInPython) {
    // Integers and floats have to be compared exactly. Converting 9007199254740993 to a double
    // would give 9007199254740992 and merge two different keys, and 9223372036854775807 would meet
    // 2^63 in the same way. The float 1e300 isn't exactly 10^300, so those two stay apart, while
    // 2^100 has an exact float and merges.
    ExpectValues({
        {"{'a': 1, 'a': 2}", D({{S("a"), I(2)}})},
        {"{'a': 1, 'b': 2, 'a': 3}", D({{S("a"), I(3)}, {S("b"), I(2)}})},
        {"{'': 1, \"\": 2}", D({{S(""), I(2)}})},
        {"{'ab': 1, 'a' 'b': 2}", D({{S("ab"), I(2)}})},
        {"{1: 'a', 1.0: 'b', True: 'c'}", D({{I(1), S("c")}})},
        {"{True: 'a', 1: 'b'}", D({{B(true), S("b")}})},
        {"{1.0: 'a', 1: 'b'}", D({{F(1.0), S("b")}})},
        {"{0: 1, -0.0: 2, False: 3, 0.0: 4}", D({{I(0), I(4)}})},
        {"{-0.0: 1, 0: 2}", D({{F(-0.0), I(2)}})},
        {"{-1: 1, -1.0: 2}", D({{I(-1), I(2)}})},
        {"{None: 1, None: 2}", D({{N(), I(2)}})},
        {"{1.5: 1, 1.5: 2}", D({{F(1.5), I(2)}})},
        {"{1e400: 1, 1e500: 2}", D({{F(kInf), I(2)}})},
        {"{(1, 2): 'a', (1.0, 2): 'b'}", D({{T({I(1), I(2)}), S("b")}})},
        {"{((1,),): 'a', ((True,),): 'b'}", D({{T({T({I(1)})}), S("b")}})},
        {"{(): 1, ((),): 2}", D({{T({}), I(1)}, {T({T({})}), I(2)}})},
        // Unequal despite looking alike: an int beyond a float's precision, a text and a number.
        {"{9007199254740993: 1, 9007199254740992.0: 2}",
         D({{I(9007199254740993), I(1)}, {F(9007199254740992.0), I(2)}})},
        {"{9007199254740992: 1, 9007199254740992.0: 2}", D({{I(9007199254740992), I(2)}})},
        {"{1: 1, '1': 2}", D({{I(1), I(1)}, {S("1"), I(2)}})},
        {"{1: 1, 1.0000000000000002: 2}", D({{I(1), I(1)}, {F(1.0000000000000002), I(2)}})},
        {"{(1,): 1, 1: 2}", D({{T({I(1)}), I(1)}, {I(1), I(2)}})},
        {"{9223372036854775807: 1, 9223372036854775808.0: 2}",
         D({{I(9223372036854775807), I(1)}, {F(9223372036854775808.0), I(2)}})},
        {"{-9223372036854775808: 1, -9223372036854775808.0: 2}",
         D({{I(std::numeric_limits<std::int64_t>::min()), I(2)}})},
        // Past 64 bits: one number in any spelling is one key, and a float equal to it too.
        {"{9223372036854775808: 1, 9.223372036854775808e18: 2}",
         D({{Big("9223372036854775808"), I(2)}})},
        {"{18446744073709551616: 1, 0x10000000000000000: 2, 0b1" + std::string(64, '0') +
             ": 3}",
         D({{Big("18446744073709551616"), I(3)}})},
        {"{1.8446744073709552e19: 1, 18446744073709551616: 2}",
         D({{F(18446744073709551616.0), I(2)}})},
        {"{-18446744073709551616: 1, -1.8446744073709552e19: 2}",
         D({{Big("-18446744073709551616"), I(2)}})},
        {"{1267650600228229401496703205376: 1, 1.2676506002282294e30: 2}",
         D({{Big("1267650600228229401496703205376"), I(2)}})},
        {"{(18446744073709551616,): 1, (0x10000000000000000,): 2}",
         D({{T({Big("18446744073709551616")}), I(2)}})},
        // Unequal: one more than the float, the opposite sign, and 10**300 against 1e300.
        {"{18446744073709551617: 1, 1.8446744073709552e19: 2}",
         D({{Big("18446744073709551617"), I(1)}, {F(18446744073709551616.0), I(2)}})},
        {"{18446744073709551616: 1, -18446744073709551616: 2}",
         D({{Big("18446744073709551616"), I(1)}, {Big("-18446744073709551616"), I(2)}})},
        {"{1" + std::string(300, '0') + ": 1, 1e300: 2}",
         D({{Big("1" + std::string(300, '0')), I(1)}, {F(1e300), I(2)}})},
    });
}

TEST(LiteralContainers, LargeDictMergesEveryDuplicate) {
    // Enough entries to use the hashed index: each key comes back later as the equal float.
    constexpr int kKeys = 1000;
    std::string text = "{";
    for (int i = 0; i < kKeys; ++i) {
        // The first pass sets the order of the keys and gives each a text that must not survive.
        text += std::to_string(i) + ": 'first', ";
    }
    // Comes back in reverse order, so entry 0 is replaced last. An index that paired new entries
    // with old ones by position and not by key would give wrong values.
    for (int i = kKeys - 1; i >= 0; --i) {
        text += std::to_string(i) + ".0: " + std::to_string(i) + ", ";
    }
    text += "}";
    const auto result = ParseLiteral(text);
    ASSERT_TRUE(std::holds_alternative<SettingValue>(result))
        << std::get<LiteralError>(result).description;
    const Dict& dict = std::get<Dict>(std::get<SettingValue>(result).v);
    // Asserted before the loop, which indexes up to kKeys. The 2,000 entries of the text must have
    // shrunk to 1,000.
    ASSERT_EQ(dict.items.size(), static_cast<std::size_t>(kKeys));
    for (int i = 0; i < kKeys; ++i) {
        // The key is still the integer of the first pass, though the float came later, and the
        // value is that of the second pass.
        EXPECT_EQ(dict.items[i].first, I(i));
        EXPECT_EQ(dict.items[i].second, I(i));
    }
}

TEST(LiteralContainers, HundredThousandEntryDict) {
    constexpr int kKeys = 100000;
    std::string text = "{";
    for (int i = 0; i < kKeys; ++i) {
        // The keys run from k0 to k49999 twice, while the values count on to 99999. Entry 50000 is
        // k0 again, so k0 ends with the value 50000. The line break after each entry is skipped as
        // a blank, and the last comma before "}" is allowed.
        text += "'k" + std::to_string(i % (kKeys / 2)) + "': " + std::to_string(i) + ",\n";
    }
    text += "}";
    const auto result = ParseLiteral(text);
    ASSERT_TRUE(std::holds_alternative<SettingValue>(result))
        << std::get<LiteralError>(result).description;
    const Dict& dict = std::get<Dict>(std::get<SettingValue>(result).v);
    ASSERT_EQ(dict.items.size(), static_cast<std::size_t>(kKeys / 2));
    // The first and the last entry are checked in place of all: both keep their place from the
    // first round and have the value of the second, 50000 and 99999.
    EXPECT_EQ(dict.items.front().first, S("k0"));
    EXPECT_EQ(dict.items.front().second, I(kKeys / 2));
    EXPECT_EQ(dict.items.back().first, S("k" + std::to_string(kKeys / 2 - 1)));
    EXPECT_EQ(dict.items.back().second, I(kKeys - 1));
}

// A tuple is a valid key only if everything inside it is, so the check has to go down through
// nested tuples. It applies to later entries as well as the first.
TEST(LiteralContainers, KeysMustBeHashable) {
    ExpectFailures({
        {"{[1]: 2}", "a list or dict cannot be a dict key"},
        {"{[]: 2}", "a list or dict cannot be a dict key"},
        {"{{}: 1}", "a list or dict cannot be a dict key"},
        {"{(1, [2]): 3}", "a list or dict cannot be a dict key"},
        {"{(1, (2, {})): 3}", "a list or dict cannot be a dict key"},
        {"{'a': 1, [1]: 2}", "a list or dict cannot be a dict key"},
    });
    // The rule is for keys alone: lists and dicts remain fine as values.
    ExpectValues({
        {"{'a': [1], 'b': {'c': []}}", D({{S("a"), L({I(1)})}, {S("b"), D({{S("c"), L({})}})}})},
    });
}

// Lists, tuples, dicts and plain parentheses share one count. The parentheses of "((1))" leave no
// trace in the value but still use up levels, and a sign in front doesn't start a new count.
TEST(LiteralNesting, HundredLevelsAndNoMore) {
    ExpectValues({
        {Repeat("[", 100) + Repeat("]", 100),
         [] {
             SettingValue v = L({});
             // The empty list is level one and 99 wraps bring it to 100, the same as the brackets
             // of the input.
             for (int i = 1; i < 100; ++i) {
                 v = SettingValue(List{v});
             }
             return v;
         }()},
        {Repeat("(", 100) + "1" + Repeat(")", 100), I(1)},
        {Repeat("{1: ", 99) + "{}" + Repeat("}", 99),
         [] {
             SettingValue v = D({});
             // Starts from the empty dict in the middle of the input and puts the 99 outer dicts
             // around it.
             for (int i = 1; i < 100; ++i) {
                 v = D({{I(1), v}});
             }
             return v;
         }()},
        {"-" + Repeat("(", 100) + "5" + Repeat(")", 100), I(-5)},
    });
    // The depth is checked when a bracket opens. That is why 100,000 open brackets that never
    // close report the nesting and not a missing bracket, and why such input fails before
    // recursion can use up the stack. Fifty "[(" and one more "[]" make 101 levels, so mixed
    // brackets add up.
    ExpectFailures({
        {Repeat("[", 101) + Repeat("]", 101), "nesting deeper than 100 levels"},
        {Repeat("(", 101) + "1" + Repeat(")", 101), "nesting deeper than 100 levels"},
        {Repeat("{1: ", 100) + "{}" + Repeat("}", 100), "nesting deeper than 100 levels"},
        {"-" + Repeat("(", 101) + "5" + Repeat(")", 101), "nesting deeper than 100 levels"},
        {Repeat("[(", 50) + "[]" + Repeat(")]", 50), "nesting deeper than 100 levels"},
        {Repeat("[", 100000) + Repeat("]", 100000), "nesting deeper than 100 levels"},
        {Repeat("[", 100000), "nesting deeper than 100 levels"},
        {Repeat("(", 100000), "nesting deeper than 100 levels"},
        {Repeat("{1:", 100000), "nesting deeper than 100 levels"},
        {"-" + Repeat("(", 100000), "nesting deeper than 100 levels"},
    });
}

// Spaces and tabs are free at the very start of the input, but not at the start of a later line
// that holds the value. A form feed is a blank as well, and it resets the indentation of its line.
// Lines with nothing but blanks or a comment may stand before and after the value. A CR LF inside
// a triple-quoted text becomes a single line feed.
TEST(LiteralLayout, BlanksCommentsAndLineBreaks) {
    ExpectValues({
        {" 1", I(1)},
        {"\t1", I(1)},
        {"  \t 1", I(1)},
        {"1 ", I(1)},
        {"1\t\f", I(1)},
        {"\f1", I(1)},
        {"\t\f1", I(1)},
        {"\n1\n", I(1)},
        {"\n\n1\n\n", I(1)},
        {"1 # c", I(1)},
        {"1#c", I(1)},
        {"# c\n1", I(1)},
        {"  # c\n1", I(1)},
        {"\n  # c\n1", I(1)},
        {"1\n# c\n", I(1)},
        {"1\n\n  # c", I(1)},
        {"1\n  \n", I(1)},
        {"1\n\f", I(1)},
        {"\\\n1", I(1)},
        {"1 \\\n# c", I(1)},
        {"1 \\\n\n", I(1)},
        {"1\n\\\n\n", I(1)},
        {"[1,\n  2]", L({I(1), I(2)})},
        {"(\n1\n)", I(1)},
        {"[\n]", L({})},
        {"[1,\\\n2]", L({I(1), I(2)})},
        // Python reads CR LF and a lone CR as line breaks.
        {"[1,\r\n2]\r\n", L({I(1), I(2)})},
        {"\r1\r", I(1)},
        {"'''a\r\nb'''", S("a\nb")},
    });
    // Blanks on a last line that has no line end count as an indent, so "1\n  " fails where "1\n
    // \n" passes. A backslash must be followed directly by a line break, and another line has to
    // come after it. Vertical tab and no-break space are no blanks here, although the INI reader
    // strips both around a value.
    ExpectFailures({
        {"", "empty value"},
        {" ", "empty value"},
        {"\n\n", "empty value"},
        {"# only a comment", "empty value"},
        {"  # c\n# d\n", "empty value"},
        {"1\n2", "after the value at line 2, column 1"},
        {"1 2", "after the value at column 3"},
        {"'a' 1", "after the value"},
        {"1 \\\n 2", "after the value"},
        {"\n  1", "unexpected indent at line 2"},
        {"\n\t1", "unexpected indent"},
        {"  # c\n  1", "unexpected indent"},
        {"\f 1", "unexpected indent"},
        {"1\n  ", "unexpected indent"},
        {"1\n\t", "unexpected indent"},
        {"\\\n 1", "unexpected indent"},
        {"1 \\", "unexpected character after line continuation"},
        {"1 \\ ", "unexpected character after line continuation"},
        {"1 \\\n", "after line continuation"},
        {"1\n\\\n", "after line continuation"},
        {"'a'\r'b'", "after the value"},
        {"\v1", "unexpected character U+000B"},
        {"1\v", "unexpected character U+000B"},
        {"\xC2\xA0"
         "1",
         "unexpected character U+00A0"},
        {"1 \xE2\x80\xA8", "unexpected character U+2028"},
        {"\xC3\xA9", "unexpected character U+00E9"},
    });
}

// A NUL is refused even where other characters would be free, in a comment or in a raw text. The s
// suffix matters: without it "1\0" would be cut to "1" when the std::string is made, and the input
// would parse.
TEST(LiteralLayout, NulFailsAnywhere) {
    ExpectFailures({
        {"\0"s, "NUL character"},
        {"1\0"s, "NUL character at column 2"},
        {"'\0'"s, "NUL character"},
        {"'a' # \0"s, "NUL character"},
        {"r'''\0'''"s, "NUL character"},
    });
}

// These rows pin which message wins when several would fit. "1+2j" names the complex number and
// not the arithmetic, "..." is reported as a whole and not as a stray point, and "{1}" as a set
// and not as a dict without ":". A call such as "float('inf')" fails at its name, before the
// parenthesis is looked at.
TEST(LiteralRejected, FormsOutsideTheSyntax) {
    ExpectFailures({
        {"1, 2", "a tuple needs parentheses"},
        {"1,", "a tuple needs parentheses"},
        {"'a', 'b'", "a tuple needs parentheses"},
        {"60*5", "unexpected '*'"},
        {"60 / 5", "unexpected '/'"},
        {"2**8", "unexpected '*'"},
        {"x", "unknown name 'x'"},
        {"_", "unknown name '_'"},
        {"not True", "unknown name 'not'"},
        {"lambda: 1", "unknown name 'lambda'"},
        {"float('inf')", "unknown name 'float'"},
        {"1 if True else 2", "after the value"},
        {"True and False", "after the value"},
        {"[1] * 2", "unexpected '*'"},
        {"1 .real", "unexpected '.'"},
        {"a = 1", "unknown name 'a'"},
        {"{1}", "sets are not supported"},
        {"{1, 2}", "sets are not supported"},
        {"{'a'}", "sets are not supported"},
        {"set()", "sets are not supported"},
        {"set([1])", "sets are not supported"},
        {"1j", "complex numbers are not supported"},
        {"1J", "complex numbers are not supported"},
        {"1.5j", "complex numbers are not supported"},
        {"1e5j", "complex numbers are not supported"},
        {"0j", "complex numbers are not supported"},
        {"07j", "complex numbers are not supported"},
        {"1+2j", "complex numbers are not supported"},
        {"-1-2j", "complex numbers are not supported"},
        {"[1+2j]", "complex numbers are not supported"},
        {"...", "the Ellipsis (...) is not supported"},
        {"[...]", "the Ellipsis (...) is not supported"},
        {"@", "unexpected '@'"},
        {"$HOME", "unexpected '$'"},
        {"%d", "unexpected '%'"},
        {"'a' = 'b'", "unexpected '='"},
        {";", "unexpected ';'"},
        {"`1`", "unexpected '`'"},
    });
}

// Columns count characters from 1, not bytes: in "['éé', x]" the x is the eighth character,
// although each é takes two bytes. A bad escape is located at its backslash, not at the start of
// the text, and an unclosed bracket or text at the place where it opens. On the first line the
// column stands alone; later lines add their number.
TEST(LiteralErrors, DescriptionsSayWhere) {
    ExpectFailures({
        {"[1, Games]", "unknown name 'Games' at column 5"},
        {"[1,\n  Games]", "unknown name 'Games' at line 2, column 3"},
        {"['\u00e9\u00e9', x]", "unknown name 'x' at column 8"},
        {"[1, 'a\\x4']", "truncated \\xXX escape at column 7"},
        {"(1, 2", "'(' was never closed at column 1"},
        {"[1,\n2 3]", "expected ',' or ']' at line 2, column 3"},
        {"'abc", "unterminated string at column 1"},
        {"   'abc", "unterminated string at column 4"},
    });
}

}  // namespace
}  // namespace configini
