#include "value_json.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <variant>

#include "wtf8.h"

namespace tools {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Writing a value: room for its longest possible form is made at once and filled through a
// pointer. Every piece is then a fixed-size copy that the compiler inlines, instead of a
// library call per piece and per escaped character.
char* Grow(JsonWriter& out, std::size_t most) {
    return out.Room(most);
}

void Commit(JsonWriter& out, const char* end) {
    out.Done(end);
}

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

// The bytes that stand for themselves inside a JSON string.
constexpr auto kPlain = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c) {
        plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
    }
    return plain;
}();

// The most one byte of text can become: a control character as \u00XX, or the first byte of a
// lone surrogate (three bytes) as \uXXXX.
constexpr std::size_t kMostPerByte = 6;

// Whether any of the eight bytes in `word` does not stand for itself: below 0x20, '"', '\' or
// 0x80 and above. Exact for the word as a whole, which is all that is asked.
bool AnyNotPlain(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    const auto has_zero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    const std::uint64_t below_space = (word - kOnes * 0x20) & ~word & kHighs;
    return (below_space | has_zero(word ^ (kOnes * '"')) | has_zero(word ^ (kOnes * '\\')) |
            (word & kHighs)) != 0;
}

char* PutJsonText(char* at, std::string_view text) {
    *at++ = '"';
    for (std::size_t i = 0; i < text.size();) {
        // Printable ASCII other than " and \, nearly all of a settings text, goes in runs,
        // eight bytes at a time while they last.
        std::size_t run = i;
        for (std::uint64_t word = 0; run + 8 <= text.size(); run += 8) {
            std::memcpy(&word, text.data() + run, sizeof word);
            if (AnyNotPlain(word)) {
                break;
            }
        }
        while (run < text.size() && kPlain[static_cast<unsigned char>(text[run])]) {
            ++run;
        }
        std::memcpy(at, text.data() + i, run - i);
        at += run - i;
        i = run;
        if (i == text.size()) {
            break;
        }
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80) {
            const std::size_t start = i;
            const char32_t c = wtf8::Next(text, i);
            if (c >= 0xD800 && c <= 0xDFFF) {
                at = PutUnicodeEscape(at, c);
            } else if (c == 0xFFFD && i - start == 1) {
                at = Put(at, "\xEF\xBF\xBD");  // a byte that is not WTF-8 at all
            } else {
                std::memcpy(at, text.data() + start, i - start);
                at += i - start;
            }
            continue;
        }
        ++i;
        switch (byte) {
            case '"':
                at = Put(at, "\\\"");
                break;
            case '\\':
                at = Put(at, "\\\\");
                break;
            case '\n':
                at = Put(at, "\\n");
                break;
            case '\r':
                at = Put(at, "\\r");
                break;
            case '\t':
                at = Put(at, "\\t");
                break;
            case '\b':
                at = Put(at, "\\b");
                break;
            case '\f':
                at = Put(at, "\\f");
                break;
            default:
                if (byte < 0x20) {
                    at = PutUnicodeEscape(at, byte);
                } else {
                    *at++ = static_cast<char>(byte);
                }
        }
    }
    *at++ = '"';
    return at;
}

void AppendJsonText(JsonWriter& out, std::string_view text) {
    char* at = Grow(out, text.size() * kMostPerByte + 2);
    Commit(out, PutJsonText(at, text));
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

void AppendItems(JsonWriter& out, const std::vector<configini::SettingValue>& items);

void AppendValue(JsonWriter& out, const configini::SettingValue& value) {
    using configini::BigInt;
    using configini::Dict;
    using configini::List;
    using configini::Tuple;
    const auto& v = value.v;
    // The forms of fixed size are written in one piece; a text is sized by its length.
    constexpr std::size_t kScalarRoom = 24 + kNumberRoom;
    if (std::holds_alternative<std::monostate>(v)) {
        Commit(out, Put(Grow(out, kScalarRoom), R"({"t":"none"})"));
    } else if (const bool* b = std::get_if<bool>(&v)) {
        char* at = Grow(out, kScalarRoom);
        Commit(out, *b ? Put(at, R"({"t":"bool","v":true})") : Put(at, R"({"t":"bool","v":false})"));
    } else if (const std::int64_t* i = std::get_if<std::int64_t>(&v)) {
        char* at = Put(Grow(out, kScalarRoom), R"({"t":"int","v":")");
        at = PutInteger(at, *i);
        Commit(out, Put(at, "\"}"));
    } else if (const double* d = std::get_if<double>(&v)) {
        char* at = Put(Grow(out, kScalarRoom), R"({"t":"float","v":")");
        Commit(out, Put(PutFloat(at, *d), "\"}"));
    } else if (const std::string* text = std::get_if<std::string>(&v)) {
        char* at = Put(Grow(out, text->size() * kMostPerByte + kScalarRoom), R"({"t":"str","v":)");
        at = PutJsonText(at, *text);
        *at++ = '}';
        Commit(out, at);
    } else if (const BigInt* big = std::get_if<BigInt>(&v)) {
        const std::string digits = configini::ToDecimal(*big);
        char* at = Put(Grow(out, digits.size() + kScalarRoom), R"({"t":"int","v":")");
        std::memcpy(at, digits.data(), digits.size());
        Commit(out, Put(at + digits.size(), "\"}"));
    } else if (const List* list = std::get_if<List>(&v)) {
        out.Append(R"({"t":"list","v":)");
        AppendItems(out, *list);
        out.Append("}");
    } else if (const Tuple* tuple = std::get_if<Tuple>(&v)) {
        out.Append(R"({"t":"tuple","v":)");
        AppendItems(out, tuple->items);
        out.Append("}");
    } else {
        out.Append(R"({"t":"dict","v":[)");
        bool first = true;
        for (const auto& [key, item] : std::get<Dict>(v).items) {
            out.Append(first ? "[" : ",[");
            first = false;
            AppendValue(out, key);
            out.Append(",");
            AppendValue(out, item);
            out.Append("]");
        }
        out.Append("]}");
    }
}

void AppendItems(JsonWriter& out, const std::vector<configini::SettingValue>& items) {
    out.Append("[");
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            out.Append(",");
        }
        AppendValue(out, items[i]);
    }
    out.Append("]");
}

}  // namespace

void JsonWriter::Grow(std::size_t most) {
    buffer_.resize(std::max({buffer_.size() * 2, used_ + most, std::size_t{4096}}));
}

void JsonWriter::Append(std::string_view json) {
    char* at = Room(json.size());
    std::memcpy(at, json.data(), json.size());
    Done(at + json.size());
}

void JsonWriter::Text(std::string_view wtf8) {
    AppendJsonText(*this, wtf8);
}

void JsonWriter::Value(const configini::SettingValue& value) {
    AppendValue(*this, value);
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
