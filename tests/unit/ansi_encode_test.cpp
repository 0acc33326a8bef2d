#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "ansi_text.h"

namespace configini {
namespace {

// Every byte decodes to a character that encodes back to that byte, the five that code page
// 1252 leaves undefined included: a file's text survives the way through UTF-8.
TEST(EncodeAnsi, EveryByteRoundTrips) {
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        const std::string one(1, static_cast<char>(byte));
        EXPECT_EQ(EncodeAnsi(DecodeAnsi(one)), std::optional<std::string>(one));
    }
}

TEST(EncodeAnsi, RefusesWhatTheCodePageLacks) {
    const struct {
        const char* what;
        std::string_view utf8;
    } cases[] = {
        {"Cyrillic", "C:\\\xD0\x96"},
        {"a C1 control that 1252 gives a character of its own (U+0080)", "\xC2\x80"},
        {"a look-alike of an ASCII letter (fullwidth A)", "\xEF\xBC\xA1"},
        {"a character beyond the BMP", "\xF0\x9F\x98\x80"},
        {"a lone surrogate", "\xED\xA0\x80"},
        {"a byte that is not UTF-8", "a\xFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(EncodeAnsi(c.utf8), std::nullopt);
    }
}

TEST(EncodeAnsi, WritesWesternTextInCodePage1252) {
    EXPECT_EQ(EncodeAnsi("C:\\Jeux\\\xC3\x89t\xC3\xA9 \xE2\x82\xAC \xC5\xB8"),
              std::optional<std::string>("C:\\Jeux\\\xC9t\xE9 \x80 \x9F"));
    EXPECT_EQ(EncodeAnsi(""), std::optional<std::string>(""));
}

}  // namespace
}  // namespace configini
