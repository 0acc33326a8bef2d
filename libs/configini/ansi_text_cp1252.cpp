// Outside Windows there is no system ANSI code page to ask; config.ini is taken as code page
// 1252, the one that Windows uses for western languages.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "ansi_text.h"
#include "wtf8.h"

namespace configini {
namespace {

// 0x80-0x9F. The five bytes that code page 1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) decode to the control characters of the same number, as MultiByteToWideChar does.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

}  // namespace

std::string DecodeAnsi(std::string_view bytes) {
    std::string out;
    // Room for a few non-ASCII characters; pages of it that stay unused are never touched.
    out.reserve(bytes.size() + bytes.size() / 4);
    AppendDecodedAnsi(out, bytes);
    return out;
}

void AppendDecodedAnsi(std::string& out, std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        // ASCII, nearly all of a settings file, is copied in runs.
        std::size_t run = at;
        // Eight bytes at a time while none of them has its high bit set.
        while (run + 8 <= bytes.size()) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + run, sizeof word);
            if (word & 0x8080808080808080ULL) {
                break;
            }
            run += 8;
        }
        while (run < bytes.size() && static_cast<unsigned char>(bytes[run]) < 0x80) {
            ++run;
        }
        out.append(bytes.substr(at, run - at));
        if (run == bytes.size()) {
            break;
        }
        const auto c = static_cast<unsigned char>(bytes[run]);
        at = run + 1;
        if (c < 0xA0) {
            wtf8::Append(out, kHighControls[c - 0x80]);
        } else {
            wtf8::Append(out, c);
        }
    }
}

}  // namespace configini

namespace configini {

std::optional<std::string> EncodeAnsi(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t at = 0;
    while (at < utf8.size()) {
        const auto first = static_cast<unsigned char>(utf8[at]);
        if (first < 0x80) {
            out += utf8[at++];
            continue;
        }
        const char32_t c = wtf8::Next(utf8, at);
        if (c >= 0xA0 && c <= 0xFF) {
            out += static_cast<char>(c);
            continue;
        }
        // The rest of the code page, 0x80-0x9F, scattered over Unicode; the five undefined bytes
        // come back from the control characters they decode to. A byte that is not UTF-8 reads
        // as U+FFFD, which is not in the table either.
        const auto* found = std::find(kHighControls.begin(), kHighControls.end(), c);
        if (found == kHighControls.end()) {
            return std::nullopt;
        }
        out += static_cast<char>(0x80 + (found - kHighControls.begin()));
    }
    return out;
}

}  // namespace configini
