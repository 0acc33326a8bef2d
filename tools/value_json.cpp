#include "value_json.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <variant>

#include "wtf8.h"

namespace tools {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Writing a value: room for its longest possible form is made at once and filled through a
// pointer. Every piece is then a fixed-size copy that the compiler inlines, instead of a
// library call per piece and per escaped character.
template <std::size_t N>
char* Put(char* at, const char (&literal)[N]) {
    std::memcpy(at, literal, N - 1);
    return at + N - 1;
}

char* PutUnicodeEscape(char* at, char32_t c) {
    *at++ = '\\';
    *at++ = 'u';
    for (int shift = 12; shift >= 0; shift -= 4) {
        *at++ = kHex[(c >> shift) & 0xF];
    }
    return at;
}

// ---- Text ----

// The most one byte of text can become: a control character as \u00XX, or the first byte of a
// lone surrogate (three bytes) as \uXXXX.
constexpr std::size_t kMostPerByte = 6;
// Text is copied a word at a time, and a word (or an escape) may be stored whole although only
// its first bytes are kept: the room for a text has this much to spare after its longest form.
constexpr std::size_t kOverwrite = 8;

constexpr std::size_t TextRoom(std::size_t bytes) {
    return bytes * kMostPerByte + 2 + kOverwrite;
}

// The escape of each ASCII byte that does not stand for itself: control characters, '"' and
// '\' (0x5C, the last of them).
struct Escape {
    char text[6];
    unsigned char size;
};
constexpr auto kEscapes = [] {
    std::array<Escape, 0x60> escapes{};
    for (unsigned c = 0; c < 0x20; ++c) {
        escapes[c] = {{'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]}, 6};
    }
    escapes['\n'] = {{'\\', 'n'}, 2};
    escapes['\r'] = {{'\\', 'r'}, 2};
    escapes['\t'] = {{'\\', 't'}, 2};
    escapes['\b'] = {{'\\', 'b'}, 2};
    escapes['\f'] = {{'\\', 'f'}, 2};
    escapes['"'] = {{'\\', '"'}, 2};
    escapes['\\'] = {{'\\', '\\'}, 2};
    return escapes;
}();

// The scan below reads the first byte of text as the lowest byte of a word.
static_assert(std::endian::native == std::endian::little);

// Where `word` holds a byte that does not stand for itself in a JSON string (below 0x20, '"',
// '\\' or 0x80 and above), the high bit of that byte is set in the result; other bits are noise
// that NotPlainBytes clears, so that a scan can gather words first and clear once. A
// subtraction sets a byte's high bit for a byte below the limit and for any byte of 0x80 or
// more, which the last term flags anyway. A borrow out of a byte that matches may set bits
// above it, so only the lowest flag is sure to be right, and that is all a scan asks: where
// the first such byte is.
std::uint64_t NotPlainFlags(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    const std::uint64_t control = word - kOnes * 0x20;
    const std::uint64_t quote = (word ^ (kOnes * '"')) - kOnes;
    const std::uint64_t backslash = (word ^ (kOnes * '\\')) - kOnes;
    return control | quote | backslash | word;
}

std::uint64_t NotPlainBytes(std::uint64_t flags) {
    return flags & 0x8080808080808080ULL;
}

std::uint64_t LoadWord(const char* in) {
    std::uint64_t word;
    std::memcpy(&word, in, sizeof word);
    return word;
}

// The last 1 to 7 bytes of a text as the low bytes of a word, the others zero, without reading
// past the text: one load of its last eight bytes when it has them, else two loads that may
// overlap, since a byte in both is the same byte in the same place. The zero bytes count as
// control characters, so a scan stops after the text. Inlined: the scan of a plain text then
// calls nothing.
[[gnu::always_inline]] inline std::uint64_t LoadLastBytes(std::string_view text,
                                                          std::size_t count) {
    const char* in = text.data() + text.size() - count;
    if (text.size() >= 8) {
        return LoadWord(text.data() + text.size() - 8) >> (8 * (8 - count));
    }
    if (count >= 4) {
        std::uint32_t low, high;
        std::memcpy(&low, in, 4);
        std::memcpy(&high, in + count - 4, 4);
        return low | (std::uint64_t{high} << (8 * (count - 4)));
    }
    if (count >= 2) {
        std::uint16_t low, high;
        std::memcpy(&low, in, 2);
        std::memcpy(&high, in + count - 2, 2);
        return low | (std::uint64_t{high} << (8 * (count - 2)));
    }
    return static_cast<unsigned char>(*in);
}

// The length of the UTF-8 sequence at `in` when it is two or three bytes, valid and not a
// surrogate, else 0. Such a sequence, a letter or sign of most languages, is copied as it is
// without decoding; anything else goes to PutNonAscii.
std::size_t ShortSequenceLength(const char* in, const char* end) {
    const auto byte = [in](std::size_t i) { return static_cast<unsigned char>(in[i]); };
    const auto continues = [&](std::size_t i) { return (byte(i) & 0xC0) == 0x80; };
    const auto left = static_cast<std::size_t>(end - in);
    if (byte(0) >= 0xC2 && byte(0) <= 0xDF) {
        return left >= 2 && continues(1) ? 2 : 0;
    }
    if (byte(0) >= 0xE0 && byte(0) <= 0xEF && left >= 3 && continues(1) && continues(2)) {
        const bool overlong = byte(0) == 0xE0 && byte(1) < 0xA0;
        const bool surrogate = byte(0) == 0xED && byte(1) >= 0xA0;
        return overlong || surrogate ? 0 : 3;
    }
    return 0;
}

// One character of text that is not ASCII: as it is when it is valid UTF-8, a lone surrogate as
// its escape, and a byte that is not WTF-8 at all as U+FFFD.
struct Copied {
    char* at;
    const char* in;
};
Copied PutNonAscii(char* at, const char* in, const char* end) {
    std::size_t length = 0;
    const char32_t c = wtf8::Next(std::string_view(in, static_cast<std::size_t>(end - in)), length);
    if (c >= 0xD800 && c <= 0xDFFF) {
        at = PutUnicodeEscape(at, c);
    } else if (c == 0xFFFD && length == 1) {
        at = Put(at, "\xEF\xBF\xBD");
    } else {
        for (std::size_t i = 0; i < length; ++i) {
            *at++ = in[i];
        }
    }
    return {at, in + length};
}

// Writes the text from byte `from` on at `at`, then the closing quote: any text, escapes and all.
[[gnu::noinline]] char* PutEscapedText(char* at, std::string_view text, std::size_t from) {
    const char* in = text.data() + from;
    const char* const end = text.data() + text.size();
    while (in != end) {
        // Runs of plain bytes between escapes still go eight at a time, each word stored before
        // it is checked; only its bytes before the first one to escape are kept.
        const auto left = static_cast<std::size_t>(end - in);
        const std::uint64_t word = left >= 8 ? LoadWord(in) : LoadLastBytes(text, left);
        std::memcpy(at, &word, sizeof word);
        const std::uint64_t not_plain = NotPlainBytes(NotPlainFlags(word));
        if (not_plain == 0) {
            in += 8;
            at += 8;
            continue;
        }
        const auto plain = static_cast<std::size_t>(std::countr_zero(not_plain) / 8);
        in += plain;
        at += plain;
        if (in == end) {
            break;  // the zero bytes after the last few
        }
        const auto byte = static_cast<unsigned char>(*in);
        if (byte >= 0x80) {
            if (const std::size_t length = ShortSequenceLength(in, end)) {
                at[0] = in[0];
                at[1] = in[1];
                if (length == 3) {
                    at[2] = in[2];
                }
                in += length;
                at += length;
                continue;
            }
            const Copied copied = PutNonAscii(at, in, end);
            at = copied.at;
            in = copied.in;
        } else {
            const Escape& escape = kEscapes[byte];
            std::memcpy(at, escape.text, sizeof escape.text);
            at += escape.size;
            ++in;
        }
    }
    *at++ = '"';
    return at;
}

// `at` needs TextRoom(text.size()). Inlined into its callers, whose frames are there anyway.
[[gnu::always_inline]] inline char* PutJsonText(char* at, std::string_view text) {
    // Nearly every settings text, and every option name, has no byte to escape. Such a text is
    // copied a word at a time, with no branch per word: each word is stored and its flags
    // gathered, and one test at the end tells whether the copy stands. When it does not, the
    // text is written again by PutEscapedText.
    *at++ = '"';
    const char* const in = text.data();
    const std::size_t size = text.size();
    if (size >= 8) {
        // The first and the last eight bytes, which overlap unless the text has 16 or more, and
        // any words between: the bytes that two stores write are the same.
        const std::uint64_t first = LoadWord(in);
        const std::uint64_t last = LoadWord(in + size - 8);
        std::memcpy(at, &first, sizeof first);
        std::memcpy(at + size - 8, &last, sizeof last);
        std::uint64_t flags = NotPlainFlags(first) | NotPlainFlags(last);
        for (std::size_t done = 8; done < size - 8; done += 8) {
            const std::uint64_t word = LoadWord(in + done);
            std::memcpy(at + done, &word, sizeof word);
            flags |= NotPlainFlags(word);
        }
        if (NotPlainBytes(flags) != 0) {
            return PutEscapedText(at, text, 0);
        }
    } else if (size > 0) {
        // Spaces after the text, plain, so that only its own bytes count; the closing quote
        // and what follows are written over them.
        const std::uint64_t spaces = 0x2020202020202020ULL << (8 * size);
        const std::uint64_t word = LoadLastBytes(text, size) | spaces;
        std::memcpy(at, &word, sizeof word);
        if (NotPlainBytes(NotPlainFlags(word)) != 0) {
            return PutEscapedText(at, text, 0);
        }
    }
    at += size;
    *at++ = '"';
    return at;
}

// ---- Numbers ----

// Room for the digits of any 64-bit integer or the shortest form of any double.
constexpr std::size_t kNumberRoom = 32;

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

constexpr auto kPowersOfTen = [] {
    std::array<std::uint64_t, 20> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t& p : powers) {
        p = power;
        power *= 10;  // wraps after the last, which is never used
    }
    return powers;
}();

std::size_t DecimalLength(std::uint64_t n) {
    std::size_t length = 1;
    while (length < kPowersOfTen.size() && n >= kPowersOfTen[length]) {
        ++length;
    }
    return length;
}

// The `length` last decimal digits of `n`, two per division, with leading zeros where `n` has
// fewer digits.
char* PutDigits(char* at, std::uint64_t n, std::size_t length) {
    char* digit = at + length;
    while (digit - at >= 2) {
        digit -= 2;
        std::memcpy(digit, kDigitPairs + (n % 100) * 2, 2);
        n /= 100;
    }
    if (digit != at) {
        *at = static_cast<char>('0' + n % 10);
    }
    return at + length;
}

char* PutInteger(char* at, std::int64_t i) {
    // The magnitude in unsigned arithmetic, where that of INT64_MIN fits.
    auto magnitude = static_cast<std::uint64_t>(i);
    if (i < 0) {
        *at++ = '-';
        magnitude = 0 - magnitude;
    }
    return PutDigits(at, magnitude, DecimalLength(magnitude));
}

// The length of the exponent form of a number of `digits` significant digits: the digits, with
// a point after the first when there are more, and e±XX, since |exponent| < 100 here.
std::size_t ExponentFormLength(std::size_t digits) {
    return digits + (digits > 1 ? 1 : 0) + 4;
}

char* PutExponentForm(char* at, std::uint64_t significant, std::size_t digits, int exponent) {
    // The digits one place on, then the first moved before the point.
    PutDigits(at + 1, significant, digits);
    at[0] = at[1];
    if (digits > 1) {
        at[1] = '.';
        at += digits + 1;
    } else {
        at += 1;
    }
    *at++ = 'e';
    *at++ = exponent < 0 ? '-' : '+';
    return PutDigits(at, static_cast<std::uint64_t>(std::abs(exponent)), 2);
}

// A float written as std::to_chars(double) writes it: the fewest significant digits that read
// back as the same double, laid out fixed (123.25, 0.001) unless the exponent form (1e+16,
// 1e-07, 1.5e-05) is shorter, a tie going to fixed.
//
// Settings floats are nearly all short decimals (2.5, 0.001, 3.0). Their digits are found here
// by scaling by ten until a whole number reads back as the value, a few multiplications, where
// std::to_chars runs its general search for the shortest digits, many times the instructions.
// The first power of ten that works gives the fewest digits; a whole number under 2**50 is at
// most a quarter from the exact product, so rounding finds it, and the division (both operands
// exact) is the correctly rounded reading of the decimal. Returns nullptr for any other value.
char* PutShortDecimal(char* at, double d) {
    static constexpr double kScales[] = {1e0, 1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                                         1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};
    constexpr double kMostWhole = 1125899906842624.0;  // 2**50
    const double magnitude = std::fabs(d);
    std::size_t fraction = 0;
    std::uint64_t whole = 0;
    for (;; ++fraction) {
        if (fraction == std::size(kScales)) {
            return nullptr;
        }
        const double scaled = magnitude * kScales[fraction];
        if (!(scaled < kMostWhole)) {
            return nullptr;
        }
        // Signed, since a signed conversion is one instruction each way and the value fits.
        const auto rounded = static_cast<std::int64_t>(scaled + 0.5);
        if (static_cast<double>(rounded) / kScales[fraction] == magnitude) {
            whole = static_cast<std::uint64_t>(rounded);
            break;
        }
    }
    // The value is whole * 10**-fraction.
    if (std::signbit(d)) {
        *at++ = '-';
    }
    const std::size_t digits = DecimalLength(whole);
    if (fraction == 0) {
        // A whole number goes fixed unless zeros at its end make the exponent form shorter
        // (100000 is 1e+05, 120000 is 120000); up to five digits it never is.
        std::uint64_t significant = whole;
        std::size_t zeros = 0;
        while (digits > 5 && significant % 10 == 0) {
            significant /= 10;
            ++zeros;
        }
        const std::size_t significant_digits = digits - zeros;
        if (digits <= ExponentFormLength(significant_digits)) {
            return PutDigits(at, whole, digits);
        }
        return PutExponentForm(at, significant, significant_digits, static_cast<int>(digits) - 1);
    }
    if (digits > fraction) {
        // 1 or more: the fixed form is its digits and a point, never longer.
        const std::uint64_t unit = kPowersOfTen[fraction];
        at = PutDigits(at, whole / unit, digits - fraction);
        *at++ = '.';
        return PutDigits(at, whole % unit, fraction);
    }
    // Below 1: 0.001 is fixed (a tie), 0.0001 is 1e-04.
    if (fraction + 2 <= ExponentFormLength(digits)) {
        at = Put(at, "0.");
        return PutDigits(at, whole, fraction);
    }
    return PutExponentForm(at, whole, digits,
                           static_cast<int>(digits) - 1 - static_cast<int>(fraction));
}

char* PutFloat(char* at, double d) {
    if (std::isnan(d)) {
        return Put(at, "nan");
    }
    if (std::isinf(d)) {
        return d < 0 ? Put(at, "-inf") : Put(at, "inf");
    }
    if (char* end = PutShortDecimal(at, d)) {
        return end;
    }
    return std::to_chars(at, at + kNumberRoom, d).ptr;
}

// ---- Values ----
//
// A value is written at a pointer that already has room for the longest scalar and for what
// closes it, so that none, booleans and numbers, most values, make no room of their own; the
// writers of texts, big integers and containers make the room they need as they go.

// The longest constant piece of a scalar and the longest number.
constexpr std::size_t kScalarRoom = 24 + kNumberRoom;
// After a value: room for what closes it and what may follow, ']', '}' and ','.
constexpr std::size_t kCloseRoom = 8;
// PutValue needs this much at `at`, and leaves kCloseRoom after the value.
constexpr std::size_t kValueRoom = kScalarRoom + kCloseRoom;

char* PutValue(JsonWriter& out, char* at, const configini::SettingValue& value);

// The kinds written by a function of their own, to keep the dispatch small where it is inlined.

[[gnu::noinline]] char* PutFloatValue(char* at, double d) {
    return Put(PutFloat(Put(at, R"({"t":"float","v":")"), d), "\"}");
}

[[gnu::noinline]] char* PutBigInt(JsonWriter& out, char* at, const configini::BigInt& big) {
    const std::string digits = configini::ToDecimal(big);
    at = Put(out.Room(at, digits.size() + kValueRoom), R"({"t":"int","v":")");
    std::memcpy(at, digits.data(), digits.size());
    return Put(at + digits.size(), "\"}");
}

[[gnu::noinline]] char* PutText(JsonWriter& out, char* at, std::string_view text) {
    at = Put(out.Room(at, TextRoom(text.size()) + kValueRoom), R"({"t":"str","v":)");
    at = PutJsonText(at, text);
    *at++ = '}';
    return at;
}

// A list's or a tuple's items, whatever holds them.
template <std::size_t N, typename Items>
[[gnu::noinline]] char* PutItems(JsonWriter& out, char* at, const char (&head)[N],
                                 const Items& items) {
    at = Put(at, head);
    bool first = true;
    for (const configini::SettingValue& item : items) {
        at = out.Room(at, 1 + kValueRoom);
        if (!first) {
            *at++ = ',';
        }
        first = false;
        at = PutValue(out, at, item);
    }
    return Put(out.Room(at, 2 + kCloseRoom), "]}");
}

// A dict's items as [key, value] pairs.
template <typename Pairs>
[[gnu::noinline]] char* PutPairs(JsonWriter& out, char* at, const Pairs& pairs) {
    at = Put(at, R"({"t":"dict","v":[)");
    bool first = true;
    for (const auto& [key, item] : pairs) {
        at = out.Room(at, 2 + kValueRoom);
        if (!first) {
            *at++ = ',';
        }
        first = false;
        *at++ = '[';
        at = PutValue(out, at, key);
        at = out.Room(at, 1 + kValueRoom);
        *at++ = ',';
        at = PutValue(out, at, item);
        *at++ = ']';
    }
    return Put(out.Room(at, 2 + kCloseRoom), "]}");
}

// The one place that looks at a value's kind. A text is anything that reads as a string_view
// and a list anything with items, so the form the store keeps them in does not matter here.
// Inlined where values are written, so that a scalar costs no call.
[[gnu::always_inline]] inline char* PutValue(JsonWriter& out, char* at,
                                             const configini::SettingValue& value) {
    return std::visit(
        [&out, at](const auto& v) -> char* {
            using T = std::remove_cvref_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return Put(at, R"({"t":"none"})");
            } else if constexpr (std::is_same_v<T, bool>) {
                return v ? Put(at, R"({"t":"bool","v":true})")
                         : Put(at, R"({"t":"bool","v":false})");
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return Put(PutInteger(Put(at, R"({"t":"int","v":")"), v), "\"}");
            } else if constexpr (std::is_same_v<T, double>) {
                return PutFloatValue(at, v);
            } else if constexpr (std::is_same_v<T, configini::BigInt>) {
                return PutBigInt(out, at, v);
            } else if constexpr (std::is_same_v<T, configini::List>) {
                return PutItems(out, at, R"({"t":"list","v":[)", v);
            } else if constexpr (std::is_same_v<T, configini::Tuple>) {
                return PutItems(out, at, R"({"t":"tuple","v":[)", v.items);
            } else if constexpr (std::is_same_v<T, configini::Dict>) {
                return PutPairs(out, at, v.items);
            } else {
                static_assert(std::is_convertible_v<const T&, std::string_view>,
                              "a settings value of a kind that has no JSON form");
                return PutText(out, at, std::string_view(v));
            }
        },
        value.v);
}

}  // namespace

void JsonWriter::Grow(std::size_t most) {
    const std::size_t used = static_cast<std::size_t>(next_ - buffer_.get());
    const std::size_t size = static_cast<std::size_t>(end_ - buffer_.get());
    const std::size_t grown = std::max({size * 2, used + most, std::size_t{4096}});
    auto buffer = std::make_unique_for_overwrite<char[]>(grown);
    if (used > 0) {
        std::memcpy(buffer.get(), buffer_.get(), used);
    }
    buffer_ = std::move(buffer);
    next_ = buffer_.get() + used;
    end_ = buffer_.get() + grown;
}

void JsonWriter::Append(std::string_view json) {
    char* at = Room(json.size());
    std::memcpy(at, json.data(), json.size());
    Done(at + json.size());
}

void JsonWriter::Text(std::string_view wtf8) {
    Done(PutJsonText(Room(TextRoom(wtf8.size())), wtf8));
}

void JsonWriter::Value(const configini::SettingValue& value) {
    Done(PutValue(*this, Room(kValueRoom), value));
}

// The option's value is written here, dispatch and all (flatten inlines std::visit, which GCC
// leaves out of line otherwise): one call per option, not two.
[[gnu::flatten]] void JsonWriter::Pair(std::string_view name,
                                       const configini::SettingValue& value) {
    char* at = Room(1 + TextRoom(name.size()) + 1 + kValueRoom);
    *at++ = '[';
    at = PutJsonText(at, name);
    *at++ = ',';
    at = PutValue(*this, at, value);
    *at++ = ']';
    Done(at);
}

std::string JsonString(std::string_view wtf8) {
    JsonWriter out;
    out.Text(wtf8);
    return std::string(out.Written());
}

void AppendJsonString(std::string& out, std::string_view wtf8) {
    out += JsonString(wtf8);
}

void AppendValueJson(std::string& out, const configini::SettingValue& value) {
    out += ValueToJson(value);
}

std::string ValueToJson(const configini::SettingValue& value) {
    JsonWriter out;
    out.Value(value);
    return std::string(out.Written());
}

}  // namespace tools
