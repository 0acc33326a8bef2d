// The JSON form of settings values that configini_dump prints and the comparison with Python
// reads back: one exact spelling per value, no spaces.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "value_json.h"

namespace tools {
namespace {

using configini::Dict;
using configini::List;
using configini::SettingValue;
using configini::Tuple;
using namespace std::string_literals;

struct Case {
    SettingValue value;
    std::string json;
};

void ExpectJson(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE("expected: " + c.json);
        EXPECT_EQ(ValueToJson(c.value), c.json);
    }
}

TEST(ValueJson, Scalars) {
    ExpectJson({
        {SettingValue(), R"({"t":"none"})"},
        {SettingValue(true), R"({"t":"bool","v":true})"},
        {SettingValue(false), R"({"t":"bool","v":false})"},
        {SettingValue(std::int64_t{0}), R"({"t":"int","v":"0"})"},
        {SettingValue(std::int64_t{60}), R"({"t":"int","v":"60"})"},
        {SettingValue(std::int64_t{-5}), R"({"t":"int","v":"-5"})"},
        {SettingValue(std::numeric_limits<std::int64_t>::max()),
         R"({"t":"int","v":"9223372036854775807"})"},
        {SettingValue(std::numeric_limits<std::int64_t>::min()),
         R"({"t":"int","v":"-9223372036854775808"})"},
        // Limbs least significant first: 2**64 + 5, -(2**96 + 2**32), 10**18 * 2**32 (a
        // nine-digit group of zeros in the middle of the decimal digits).
        {SettingValue(configini::BigInt{false, {5, 0, 1}}),
         R"({"t":"int","v":"18446744073709551621"})"},
        {SettingValue(configini::BigInt{true, {0, 1, 0, 1}}),
         R"({"t":"int","v":"-79228162514264337597838917632"})"},
        {SettingValue(configini::BigInt{false, {0, 0xA7640000, 0x0DE0B6B3}}),
         R"({"t":"int","v":"4294967296000000000000000000"})"},
        {SettingValue("abc"), R"({"t":"str","v":"abc"})"},
        {SettingValue(""), R"({"t":"str","v":""})"},
    });
}

TEST(ValueJson, FloatsInShortestRoundTripForm) {
    ExpectJson({
        {SettingValue(1.5), R"({"t":"float","v":"1.5"})"},
        {SettingValue(0.1), R"({"t":"float","v":"0.1"})"},
        {SettingValue(1.0), R"({"t":"float","v":"1"})"},
        {SettingValue(0.0), R"({"t":"float","v":"0"})"},
        {SettingValue(-0.0), R"({"t":"float","v":"-0"})"},
        {SettingValue(-2.5), R"({"t":"float","v":"-2.5"})"},
        {SettingValue(1e50), R"({"t":"float","v":"1e+50"})"},
        {SettingValue(1e-7), R"({"t":"float","v":"1e-07"})"},
        {SettingValue(5e-324), R"({"t":"float","v":"5e-324"})"},
        {SettingValue(1.7976931348623157e308), R"({"t":"float","v":"1.7976931348623157e+308"})"},
        {SettingValue(std::numeric_limits<double>::infinity()), R"({"t":"float","v":"inf"})"},
        {SettingValue(-std::numeric_limits<double>::infinity()), R"({"t":"float","v":"-inf"})"},
        {SettingValue(std::numeric_limits<double>::quiet_NaN()), R"({"t":"float","v":"nan"})"},
        {SettingValue(-std::numeric_limits<double>::quiet_NaN()), R"({"t":"float","v":"nan"})"},
    });
}

TEST(ValueJson, Containers) {
    const SettingValue one(std::int64_t{1});
    const SettingValue two(std::int64_t{2});
    ExpectJson({
        {SettingValue(List{}), R"({"t":"list","v":[]})"},
        {SettingValue(Tuple{}), R"({"t":"tuple","v":[]})"},
        {SettingValue(Dict{}), R"({"t":"dict","v":[]})"},
        {SettingValue(List{one, two}),
         R"({"t":"list","v":[{"t":"int","v":"1"},{"t":"int","v":"2"}]})"},
        {SettingValue(Tuple{{one}}), R"({"t":"tuple","v":[{"t":"int","v":"1"}]})"},
        {SettingValue(Dict{{{SettingValue("b"), one}, {SettingValue("a"), SettingValue()}}}),
         R"({"t":"dict","v":[[{"t":"str","v":"b"},{"t":"int","v":"1"}],[{"t":"str","v":"a"},{"t":"none"}]]})"},
        {SettingValue(
             Dict{{{SettingValue(Tuple{{one, two}}), SettingValue(List{SettingValue(Dict{})})}}}),
         R"({"t":"dict","v":[[{"t":"tuple","v":[{"t":"int","v":"1"},{"t":"int","v":"2"}]},{"t":"list","v":[{"t":"dict","v":[]}]}]]})"},
        {SettingValue(List{SettingValue(List{SettingValue(List{})})}),
         R"({"t":"list","v":[{"t":"list","v":[{"t":"list","v":[]}]}]})"},
    });
}

TEST(ValueJson, StringEscapes) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"abc", R"("abc")"},
        {"", R"("")"},
        {"a\"b", R"("a\"b")"},
        {"a\\b", R"("a\\b")"},
        {"C:\\tools\\x.exe", R"("C:\\tools\\x.exe")"},
        {"\n\r\t\b\f", R"("\n\r\t\b\f")"},
        {"\a\v\x1F", R"("\u0007\u000b\u001f")"},
        {"\0x"s, R"("\u0000x")"},
        {"\x7F", "\"\x7F\""},
        {"'/", R"("'/")"},
        {"\u00E9\u20AC", "\"\u00E9\u20AC\""},
        {"\U0001F600", "\"\U0001F600\""},
        // Lone surrogates (WTF-8) go out as escapes, in lower-case hex.
        {"\xED\xA0\x80", R"("\ud800")"},
        {"\xED\xBF\xBF", R"("\udfff")"},
        {"a\xED\xB0\x80z", R"("a\udc00z")"},
        {"\xED\xA0\xBD\xED\xB8\x80", R"("\ud83d\ude00")"},
        // Bytes that are not WTF-8 at all cannot be written as they are.
        {"\xFF", "\"\xEF\xBF\xBD\""},
        {"a\xC3", "\"a\xEF\xBF\xBD\""},
    };
    for (const auto& [text, json] : cases) {
        SCOPED_TRACE("expected: " + json);
        EXPECT_EQ(JsonString(text), json);
        EXPECT_EQ(ValueToJson(SettingValue(text)), R"({"t":"str","v":)" + json + "}");
        // Plain text is copied several bytes at a time: the same character after every length
        // of plain text, and with plain text after it, is written the same way.
        const std::string inner = json.substr(1, json.size() - 2);
        for (std::size_t before = 0; before <= 17; ++before) {
            const std::string plain_before(before, 'p');
            const std::string plain_after = "after it";
            EXPECT_EQ(JsonString(plain_before + text + plain_after),
                      "\"" + plain_before + inner + plain_after + "\"")
                << before << " plain bytes before";
        }
    }
    // Every byte escaped, the most that a text can grow.
    std::string escaped = "\"";
    for (int i = 0; i < 40; ++i) {
        escaped += "\\u0001";
    }
    EXPECT_EQ(JsonString(std::string(40, '\x01')), escaped + "\"");
}

// ---- Texts ----

// The JSON string of ASCII text escaped one byte at a time, the plain way, for the texts below.
std::string AsciiJsonString(std::string_view ascii) {
    std::string json = "\"";
    for (const char c : ascii) {
        switch (c) {
            case '"':
                json += "\\\"";
                break;
            case '\\':
                json += "\\\\";
                break;
            case '\n':
                json += "\\n";
                break;
            case '\r':
                json += "\\r";
                break;
            case '\t':
                json += "\\t";
                break;
            case '\b':
                json += "\\b";
                break;
            case '\f':
                json += "\\f";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", c);
                    json += escape;
                } else {
                    json += c;
                }
        }
    }
    return json + "\"";
}

// A copy of `text` in a block of exactly its size, so that a sanitizer build catches any read
// past its end.
std::unique_ptr<char[]> ExactCopy(std::string_view text) {
    auto copy = std::make_unique<char[]>(text.size());
    std::copy(text.begin(), text.end(), copy.get());
    return copy;
}

std::string JsonOfExactCopy(std::string_view text) {
    const auto copy = ExactCopy(text);
    return JsonString(std::string_view(copy.get(), text.size()));
}

TEST(ValueJson, PlainTextsOfEveryLength) {
    // No byte to escape: the first and last bytes of the printable range, space and '~' and
    // 0x7F, in texts from empty to several words long.
    for (std::size_t length = 0; length <= 41; ++length) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) {
            text +=
                " !#[]~\x7F"
                "0aZ"[i % 10];
        }
        SCOPED_TRACE(length);
        EXPECT_EQ(JsonOfExactCopy(text), "\"" + text + "\"");
    }
}

TEST(ValueJson, EscapesAtEveryPlaceInAWord) {
    // One byte to escape, or two side by side, with 0 to 17 plain bytes before and after: at the
    // start, middle and end of a text, on each side of every eight-byte boundary, and last.
    // A byte to escape followed by one just above it ("#" after '"', "]" after '\', a space
    // after a control character) is plain although it sits next to a match.
    const std::vector<std::string> specials = {
        "\"",   "\\",      "\n",    "\t",    "\x01", "\x1F", std::string(1, '\0'),
        "\"#",  "\\]",     "\x1F ", "\x01!", "\\\\", "\"\"", "\n\r",
        "\b\f", "\x1F\x7F"};
    for (const std::string& special : specials) {
        for (std::size_t before = 0; before <= 17; ++before) {
            for (std::size_t after = 0; after <= 17; ++after) {
                const std::string text =
                    std::string(before, 'b') + special + std::string(after, 'a');
                SCOPED_TRACE(AsciiJsonString(text));
                EXPECT_EQ(JsonOfExactCopy(text), AsciiJsonString(text));
            }
        }
    }
}

TEST(ValueJson, TextsWithManyEscapes) {
    const std::vector<std::string> texts = {
        "C:\\Games\\GW Launcher\\GW Launcher.exe",
        "C:\\tools\\Example.exe",
        "two\n    lines",
        "\"quoted\" and \\\"quoted again\\\"",
        "\t\t\tthree tabs then a long enough run of plain text\r\n",
        std::string(33, '"'),
        std::string(33, '\\'),
        std::string("a\0b\0c\0d\0e\0f\0g\0h\0", 16),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(AsciiJsonString(text));
        EXPECT_EQ(JsonOfExactCopy(text), AsciiJsonString(text));
        EXPECT_EQ(ValueToJson(SettingValue(text)),
                  R"({"t":"str","v":)" + AsciiJsonString(text) + "}");
    }
}

TEST(ValueJson, SequencesThatAreNotAscii) {
    // What is valid UTF-8 goes out as it is; a lone surrogate as its escape; each byte of
    // anything else as U+FFFD. Each at the start, middle and end of texts on both sides of the
    // eight-byte boundaries.
    const std::string bad = "\xEF\xBF\xBD";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\xC2\x80", "\xC2\x80"},                  // U+0080, the first of two bytes
        {"\xC3\xA9", "\xC3\xA9"},                  // é
        {"\xDF\xBF", "\xDF\xBF"},                  // U+07FF, the last of two bytes
        {"\xE0\xA0\x80", "\xE0\xA0\x80"},          // U+0800, the first of three bytes
        {"\xE2\x82\xAC", "\xE2\x82\xAC"},          // €
        {"\xED\x9F\xBF", "\xED\x9F\xBF"},          // U+D7FF, just below the surrogates
        {"\xEE\x80\x80", "\xEE\x80\x80"},          // U+E000, just above them
        {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},          // U+FFFD itself
        {"\xEF\xBF\xBF", "\xEF\xBF\xBF"},          // U+FFFF
        {"\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},  // U+10000, the first of four bytes
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},  // U+10FFFF
        {"\xED\xA0\x80", "\\ud800"},
        {"\xED\xAF\xBF", "\\udbff"},
        {"\xED\xB0\x80", "\\udc00"},
        {"\xED\xBF\xBF", "\\udfff"},
        {"\xC1\xBF", bad + bad},                      // an overlong two-byte form
        {"\xE0\x9F\xBF", bad + bad + bad},            // an overlong three-byte form
        {"\xF4\x90\x80\x80", bad + bad + bad + bad},  // above U+10FFFF
        {"\x80", bad},                                // a continuation byte alone
        {"\xFF", bad},
        {"\xC3(", bad + "("},  // a lead byte without its continuation
        {"\xE2\x82(", bad + bad + "("},
    };
    for (const auto& [bytes, json] : cases) {
        for (const std::size_t before : {0, 1, 5, 6, 7, 8, 9, 15, 16}) {
            for (const std::size_t after : {0, 1, 5, 6, 7, 8, 9, 15, 16}) {
                const std::string plain_before(before, 'b');
                const std::string plain_after(after, 'a');
                SCOPED_TRACE("expected: " + json + ", plain bytes " + std::to_string(before) +
                             " before and " + std::to_string(after) + " after");
                EXPECT_EQ(JsonOfExactCopy(plain_before + bytes + plain_after),
                          "\"" + plain_before + json + plain_after + "\"");
            }
        }
    }
    // A sequence cut short by the end of the text.
    for (const std::string_view cut : {"\xC3", "\xE2\x82", "\xF0\x9F\x98"}) {
        for (const std::size_t before : {0, 1, 6, 7, 8, 9, 16}) {
            const std::string plain_before(before, 'b');
            std::string json = "\"" + plain_before;
            for (std::size_t i = 0; i < cut.size(); ++i) {
                json += bad;
            }
            EXPECT_EQ(JsonOfExactCopy(plain_before + std::string(cut)), json + "\"");
        }
    }
}

TEST(ValueJson, LongTextsThatGrowTheWriter) {
    // Texts longer than the writer's first block, some of them escaped all through, six bytes
    // for each.
    for (const std::size_t length : {4095, 4096, 5000, 20000}) {
        for (const char c : {'x', '\x01', '"'}) {
            const std::string text(length, c);
            EXPECT_EQ(JsonOfExactCopy(text), AsciiJsonString(text)) << length << " bytes";
        }
    }
}

// ---- Numbers ----

std::string IntJson(std::int64_t i) {
    return R"({"t":"int","v":")" + std::to_string(i) + "\"}";
}

TEST(ValueJson, IntegersOfEveryLength) {
    // Each count of digits at its edges: 10**p - 1, 10**p and 10**p + 1, both signs, and the
    // ends of the range, whose magnitude is written without overflow.
    std::vector<std::int64_t> numbers = {
        0, std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min(),
        std::numeric_limits<std::int64_t>::min() + 1, std::numeric_limits<std::int64_t>::max() - 1};
    std::int64_t power = 1;
    for (int p = 0; p <= 18; ++p) {
        if (p > 0) {
            power *= 10;
        }
        for (const std::int64_t n : {power - 1, power, power + 1, 2 * power - 1, 5 * power}) {
            numbers.push_back(n);
            numbers.push_back(-n);
        }
    }
    for (const std::int64_t n : numbers) {
        SCOPED_TRACE(n);
        EXPECT_EQ(ValueToJson(SettingValue(n)), IntJson(n));
    }
}

TEST(ValueJson, IntegersAsWritten) {
    ExpectJson({
        {SettingValue(std::int64_t{7}), R"({"t":"int","v":"7"})"},
        {SettingValue(std::int64_t{-1000}), R"({"t":"int","v":"-1000"})"},
        {SettingValue(std::int64_t{1234567890123456789}),
         R"({"t":"int","v":"1234567890123456789"})"},
        {SettingValue(std::int64_t{-1000000000000000000}),
         R"({"t":"int","v":"-1000000000000000000"})"},
        {SettingValue(std::int64_t{100000000000000000}), R"({"t":"int","v":"100000000000000000"})"},
    });
}

TEST(ValueJson, FloatsAtTheEdgesOfEachLayout) {
    ExpectJson({
        // Whole numbers: fixed up to where zeros at the end make the exponent form shorter.
        {SettingValue(10000.0), R"({"t":"float","v":"10000"})"},
        {SettingValue(100000.0), R"({"t":"float","v":"1e+05"})"},
        {SettingValue(120000.0), R"({"t":"float","v":"120000"})"},
        {SettingValue(1200000.0), R"({"t":"float","v":"1200000"})"},  // a tie
        {SettingValue(12000000.0), R"({"t":"float","v":"1.2e+07"})"},
        {SettingValue(1e15), R"({"t":"float","v":"1e+15"})"},
        {SettingValue(1e16), R"({"t":"float","v":"1e+16"})"},
        {SettingValue(-1e16), R"({"t":"float","v":"-1e+16"})"},
        {SettingValue(123456789012345.0), R"({"t":"float","v":"123456789012345"})"},
        {SettingValue(1125899906842623.0), R"({"t":"float","v":"1125899906842623"})"},
        {SettingValue(1125899906842624.0), R"({"t":"float","v":"1125899906842624"})"},
        {SettingValue(9007199254740993.0), R"({"t":"float","v":"9007199254740992"})"},
        {SettingValue(123456789012345678.0), R"({"t":"float","v":"123456789012345680"})"},
        {SettingValue(1e22), R"({"t":"float","v":"1e+22"})"},
        {SettingValue(1e23), R"({"t":"float","v":"1e+23"})"},
        // 1 or more with a fraction: always fixed.
        {SettingValue(2.05), R"({"t":"float","v":"2.05"})"},
        {SettingValue(-74906.56834), R"({"t":"float","v":"-74906.56834"})"},
        {SettingValue(3.0), R"({"t":"float","v":"3"})"},
        // Below 1: fixed up to a tie, then the exponent form.
        {SettingValue(0.001), R"({"t":"float","v":"0.001"})"},
        {SettingValue(0.0001), R"({"t":"float","v":"1e-04"})"},
        {SettingValue(0.00015), R"({"t":"float","v":"0.00015"})"},
        {SettingValue(0.000015), R"({"t":"float","v":"1.5e-05"})"},
        {SettingValue(-0.00012345), R"({"t":"float","v":"-0.00012345"})"},
        {SettingValue(1e-7), R"({"t":"float","v":"1e-07"})"},
        {SettingValue(-1e-7), R"({"t":"float","v":"-1e-07"})"},
        {SettingValue(1.2345e-10), R"({"t":"float","v":"1.2345e-10"})"},
        // Too many digits for a short decimal, or too small.
        {SettingValue(0.1 + 0.2), R"({"t":"float","v":"0.30000000000000004"})"},
        {SettingValue(1.0 / 3.0), R"({"t":"float","v":"0.3333333333333333"})"},
        {SettingValue(2.5e-300), R"({"t":"float","v":"2.5e-300"})"},
        {SettingValue(-5e-324), R"({"t":"float","v":"-5e-324"})"},
        {SettingValue(-0.0), R"({"t":"float","v":"-0"})"},
    });
}

// What std::to_chars(double) writes, the form that a float has always had here.
std::string ToChars(double d) {
    char digits[64];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, d).ptr);
}

TEST(ValueJson, FloatsAreWrittenAsToCharsWritesThem) {
    // Short decimals m * 10**-k of every length and scale, both signs, and the doubles on
    // either side of each, which are not short; whole numbers m * 10**k with zeros at the end.
    std::vector<double> values;
    const std::uint64_t mantissas[] = {1,       5,         9,          12,         25,
                                       99,      101,       1000,       12345,      99999,
                                       100001,  1234567,   12345678,   123456789,  999999999,
                                       1000001, 987654321, 4503599627, 1125899906, 112589990684262};
    for (const std::uint64_t m : mantissas) {
        double scale = 1;
        for (int k = 0; k <= 22; ++k, scale *= 10) {
            for (const double d :
                 {static_cast<double>(m) / scale, static_cast<double>(m) * scale}) {
                values.push_back(d);
                values.push_back(-d);
                values.push_back(std::nextafter(d, 0.0));
                values.push_back(std::nextafter(d, 1e308));
            }
        }
    }
    for (const double d : values) {
        SCOPED_TRACE(ToChars(d));
        EXPECT_EQ(ValueToJson(SettingValue(d)), R"({"t":"float","v":")" + ToChars(d) + "\"}");
    }
}

// ---- The writer ----

TEST(JsonWriter, PairsAnOptionNameWithItsValue) {
    const SettingValue one(std::int64_t{1});
    std::string forty_escapes;
    for (int i = 0; i < 40; ++i) {
        forty_escapes += "\\u0001";
    }
    struct PairCase {
        std::string name;
        SettingValue value;
        std::string json;
    };
    const std::vector<PairCase> cases = {
        {"interval", SettingValue(std::int64_t{60}), R"(["interval",{"t":"int","v":"60"}])"},
        {"", SettingValue(), R"(["",{"t":"none"}])"},
        {"a", SettingValue(false), R"(["a",{"t":"bool","v":false}])"},
        {"eight ch", SettingValue(-2.5), R"(["eight ch",{"t":"float","v":"-2.5"}])"},
        {"option12345", SettingValue("C:\\tools\\x.exe"),
         R"(["option12345",{"t":"str","v":"C:\\tools\\x.exe"}])"},
        {"with \"quotes\" and \\", SettingValue(std::string(40, '\x01')),
         R"(["with \"quotes\" and \\",{"t":"str","v":")" + forty_escapes + "\"}]"},
        {"caf\xC3\xA9", SettingValue(List{one, SettingValue(Tuple{{one, SettingValue("x")}})}),
         "[\"caf\xC3\xA9\"," +
             std::string(
                 R"({"t":"list","v":[{"t":"int","v":"1"},{"t":"tuple","v":[{"t":"int","v":"1"},{"t":"str","v":"x"}]}]}])")},
        {"d", SettingValue(Dict{{{SettingValue("k"), SettingValue(Dict{})}}}),
         R"(["d",{"t":"dict","v":[[{"t":"str","v":"k"},{"t":"dict","v":[]}]]}])"},
        // -(2**64)
        {"big", SettingValue(configini::BigInt{true, {0, 0, 1}}),
         R"(["big",{"t":"int","v":"-18446744073709551616"}])"},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE("expected: " + c.json);
        JsonWriter json;
        json.Pair(c.name, c.value);
        EXPECT_EQ(json.Written(), c.json);
    }
}

TEST(JsonWriter, ContainersThatGrowTheWriterWhileWritten) {
    // Items that are known by construction, many enough that the block grows while a list, a
    // tuple or a dict is being written, inside values nested at every depth.
    std::string expected_items;
    std::vector<SettingValue> items;
    for (int i = 0; i < 3000; ++i) {
        const std::string text(static_cast<std::size_t>(i % 70), i % 3 == 0 ? '\\' : 't');
        items.push_back(SettingValue(text));
        items.push_back(SettingValue(std::int64_t{i} * -1000003));
        expected_items += (i == 0 ? "" : ",") + std::string(R"({"t":"str","v":)") +
                          AsciiJsonString(text) + "}," + IntJson(std::int64_t{i} * -1000003);
    }
    EXPECT_EQ(ValueToJson(SettingValue(List(items))),
              R"({"t":"list","v":[)" + expected_items + "]}");
    EXPECT_EQ(ValueToJson(SettingValue(Tuple{items})),
              R"({"t":"tuple","v":[)" + expected_items + "]}");

    std::vector<std::pair<SettingValue, SettingValue>> pairs;
    std::string expected_pairs;
    for (int i = 0; i < 2000; ++i) {
        const std::string key =
            "key " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 40), '"');
        pairs.emplace_back(SettingValue(key), SettingValue(List{SettingValue(i % 2 == 0)}));
        expected_pairs += (i == 0 ? "[" : ",[") + std::string(R"({"t":"str","v":)") +
                          AsciiJsonString(key) + R"(},{"t":"list","v":[{"t":"bool","v":)" +
                          (i % 2 == 0 ? "true" : "false") + "}]}]";
    }
    EXPECT_EQ(ValueToJson(SettingValue(Dict{pairs})),
              R"({"t":"dict","v":[)" + expected_pairs + "]}");
}

TEST(JsonWriter, WritesAfterClearAsIfNew) {
    JsonWriter json;
    json.Pair(std::string(6000, 'n'), SettingValue(std::string(6000, '\n')));
    json.Clear();
    EXPECT_EQ(json.Written(), "");
    json.Append("[");
    json.Pair("x", SettingValue(std::int64_t{-9}));
    json.Text("\t");
    json.Append("]");
    EXPECT_EQ(json.Written(), R"([["x",{"t":"int","v":"-9"}]"\t"])");
}

}  // namespace
}  // namespace tools
