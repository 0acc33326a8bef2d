/*
 * Converts between UTF-16 and a UTF-8 form that also carries lone surrogates, so that UTF-16 text
 * survives the trip there and back. A surrogate pair becomes one code point above 0xFFFF, held in
 * four bytes. Decoding turns malformed bytes into U+FFFD and goes on.
 */
#include "wtf8.h"

namespace wtf8 {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Surrogates are not refused here: 0xD83D becomes ED A0 BD. Callers join pairs first and keep `c`
// at or below 0x10FFFF.
void AppendRaw(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

void Append(std::string& out, char32_t c) {
    if (c > 0x10FFFF) {
        c = kReplacement;
    }
    // A low surrogate that follows an encoded high one completes a pair: rewrite both as the
    // four-byte form, so that equal texts always have equal bytes.
    if (IsLowSurrogate(c) && out.size() >= 3) {
        const auto* tail = reinterpret_cast<const unsigned char*>(out.data() + out.size() - 3);
        // ED followed by A0..AF is how AppendRaw writes 0xD800..0xDBFF. With ED A0 BD at the end,
        // `high` is 0xD83D, and a `c` of 0xDE00 makes 0x1F600.
        if (tail[0] == 0xED && tail[1] >= 0xA0 && tail[1] <= 0xAF) {
            const char32_t high = 0xD000 | ((tail[1] & 0x3F) << 6) | (tail[2] & 0x3F);
            out.resize(out.size() - 3);
            AppendRaw(out, 0x10000 + ((high - 0xD800) << 10) + (c - 0xDC00));
            return;
        }
    }
    AppendRaw(out, c);
}

// `at` must be below text.size(). A failure moves it by one byte only, so a loop still advances
// and the byte after a bad lead is tried as a lead itself.
char32_t Next(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07, minimum = 0x10000;
    } else {
        ++at;
        return kReplacement;
    }
    if (at + length > text.size()) {
        ++at;
        return kReplacement;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char b = byte(at + i);
        if ((b & 0xC0) != 0x80) {
            ++at;
            return kReplacement;
        }
        c = (c << 6) | (b & 0x3F);
    }
    // Refuses overlong forms (E0 80 80 gives 0, below 0x800) and values out of range (F4 90 80 80
    // gives 0x110000). Surrogates pass.
    if (c < minimum || c > 0x10FFFF) {
        ++at;
        return kReplacement;
    }
    at += length;
    return c;
}

std::string FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        // A half without its partner takes the other branch and keeps its value in three bytes.
        if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            AppendRaw(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else {
            AppendRaw(out, unit);
        }
    }
    return out;
}

std::u16string ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const char32_t c = Next(text, at);
        // For 0x1F600 the offset is 0xF600: its upper bits, 0x3D, give 0xD83D and its low ten,
        // 0x200, give 0xDE00.
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

}  // namespace wtf8
