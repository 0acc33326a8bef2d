/*
 * Checks the conversions between code points, WTF-8 bytes and UTF-16. WTF-8 is UTF-8 that also
 * lets a lone surrogate stand as three bytes, so UTF-16 that is not well formed survives a round
 * trip. The tests go from single code points, through surrogates that meet at the end of a string,
 * to whole texts and broken bytes.
 */
#include "wtf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct AppendCase {
    char32_t code_point;
    std::string bytes;
};

TEST(Wtf8, AppendEncodesEveryRange) {
    const AppendCase cases[] = {
        {U'A', "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0xE9, "\xC3\xA9"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x20AC, "\xE2\x82\xAC"},
        {0xD800, "\xED\xA0\x80"},  // a lone high surrogate keeps its three bytes
        {0xDFFF, "\xED\xBF\xBF"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0x110000, "\xEF\xBF\xBD"},  // past Unicode: the replacement character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.code_point));
        std::string out;
        wtf8::Append(out, c.code_point);
        EXPECT_EQ(out, c.bytes);
    }
}

// Append has to look at what the string already ends with: 0xD83D goes in as three bytes, which
// 0xDE00 then replaces with four, since 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The leading "x"
// must stay untouched.
TEST(Wtf8, HighThenLowSurrogateJoinIntoOneCodePoint) {
    std::string out = "x";
    wtf8::Append(out, 0xD83D);
    wtf8::Append(out, 0xDE00);
    EXPECT_EQ(out, "x\xF0\x9F\x98\x80");  // U+1F600

    std::string reversed;
    wtf8::Append(reversed, 0xDE00);
    wtf8::Append(reversed, 0xD83D);
    EXPECT_EQ(reversed, "\xED\xB8\x80\xED\xA0\xBD");  // low then high stay apart
}

// In the last text the first 0xDBFF stays alone, while the second pairs with 0xDFFF as U+10FFFF.
TEST(Wtf8, Utf16RoundTripKeepsLoneSurrogates) {
    const std::u16string texts[] = {
        u"",
        u"C:\\Games\\T\u00f6\u00f6ls\\tool.exe",
        u"\U0001F600",
        std::u16string{0xD800},
        std::u16string{u'a', 0xDC00, u'b'},
        std::u16string{0xDBFF, 0xDBFF, 0xDFFF},
    };
    for (const auto& text : texts) {
        EXPECT_EQ(wtf8::ToUtf16(wtf8::FromUtf16(text)), text);
    }
}

// Each rejected byte yields its own U+FFFD, so the truncated "\xE2\x82" gives two, not one for the
// whole sequence.
TEST(Wtf8, BadBytesBecomeReplacementCharacters) {
    struct Case {
        std::string bytes;
        std::u16string expected;
    };
    const Case cases[] = {
        {"\xFF", u"\uFFFD"},
        {"a\xC3", u"a\uFFFD"},              // truncated sequence
        {"\xC0\xAF", u"\uFFFD\uFFFD"},      // overlong form
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"\xE2\x82", u"\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(wtf8::ToUtf16(c.bytes), c.expected);
    }
}

}  // namespace
