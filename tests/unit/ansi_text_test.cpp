/*
 * Checks DecodeAnsi from two sides: a table pins the exact UTF-8 bytes for chosen inputs, the
 * undefined bytes and empty text among them, and a sweep over all 256 byte values checks the
 * number of characters that come out.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "ansi_text.h"

namespace configini {
namespace {

struct DecodeCase {
    std::string_view what;
    std::string_view bytes;
    std::string_view utf8;
};

TEST(DecodeAnsi, DecodesCodePage1252) {
    // The first case gives its length, 4, because a view built from a plain literal would stop at
    // the embedded NUL and test only "a".
    const DecodeCase cases[] = {
        {"ASCII and controls pass through", std::string_view("a\0\x1f\x7f", 4),
         std::string_view("a\0\x1f\x7f", 4)},
        {"euro sign", "\x80", "\xE2\x82\xAC"},
        {"S with hacek", "\x8A", "\xC5\xA0"},
        {"OE ligature", "\x8C", "\xC5\x92"},
        {"Z with hacek", "\x8E", "\xC5\xBD"},
        {"left single quote", "\x91", "\xE2\x80\x98"},
        {"ellipsis, not the next-line control", "\x85", "\xE2\x80\xA6"},
        {"tilde accent", "\x98", "\xCB\x9C"},
        {"Y with diaeresis", "\x9F", "\xC5\xB8"},
        {"no-break space", "\xA0", "\xC2\xA0"},
        {"Latin-1 letters", "\xC0\xE9\xFF", "\xC3\x80\xC3\xA9\xC3\xBF"},
        {"undefined 0x81", "\x81", "\xC2\x81"},
        {"undefined 0x8D", "\x8D", "\xC2\x8D"},
        {"undefined 0x8F", "\x8F", "\xC2\x8F"},
        {"undefined 0x90", "\x90", "\xC2\x90"},
        {"undefined 0x9D", "\x9D", "\xC2\x9D"},
        {"a UTF-8 byte-order mark is three characters", "\xEF\xBB\xBF", "\xC3\xAF\xC2\xBB\xC2\xBF"},
        {"empty", "", ""},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(std::string(c.what));
        EXPECT_EQ(DecodeAnsi(c.bytes), c.utf8);
    }
}

TEST(DecodeAnsi, DecodesEveryByteToOneCharacter) {
    std::string all;
    // The counter is an int, since an unsigned char would wrap from 255 to 0 and never end the
    // loop.
    for (int byte = 0; byte < 256; ++byte) {
        all += static_cast<char>(byte);
    }
    const std::string decoded = DecodeAnsi(all);
    std::size_t characters = 0;
    for (const char c : decoded) {
        // UTF-8 continuation bytes have the form 10xxxxxx, so skipping them counts characters:
        // 0x80 becomes E2 82 AC, where only E2 counts.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++characters;
        }
    }
    EXPECT_EQ(characters, 256u);
}

}  // namespace
}  // namespace configini
