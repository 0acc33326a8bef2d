/*
 * Turns digit strings and doubles into 32-bit limbs, least significant first, and limbs back into
 * decimal text. Zero is the empty vector, and Trim drops zero limbs from the top so that equal
 * numbers have equal limbs. MagnitudeFromDigits yields a bare magnitude in the form that
 * MakeInteger takes with a sign to choose between int64 and BigInt. ToDecimal divides a copy of
 * the limbs down to nothing, nine digits at a time.
 */
#include "big_int.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace configini {
namespace {

void Trim(std::vector<std::uint32_t>& limbs) {
    while (!limbs.empty() && limbs.back() == 0) {
        limbs.pop_back();
    }
}

// limbs = limbs * factor + add.
void MultiplyAdd(std::vector<std::uint32_t>& limbs, std::uint32_t factor, std::uint32_t add) {
    std::uint64_t carry = add;
    for (std::uint32_t& limb : limbs) {
        // This cannot overflow: the largest limb times the largest factor plus a 32-bit carry is
        // (2^32 - 1) * 2^32, so the next carry fits 32 bits too.
        const std::uint64_t product = std::uint64_t{limb} * factor + carry;
        limb = static_cast<std::uint32_t>(product);
        carry = product >> 32;
    }
    if (carry != 0) {
        limbs.push_back(static_cast<std::uint32_t>(carry));
    }
}

// limbs /= divisor; returns the remainder.
std::uint32_t DivideSmall(std::vector<std::uint32_t>& limbs, std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (std::size_t i = limbs.size(); i-- > 0;) {
        // Long division from the top limb down: the remainder is below the divisor, so the
        // quotient fits in 32 bits.
        const std::uint64_t current = (remainder << 32) | limbs[i];
        limbs[i] = static_cast<std::uint32_t>(current / divisor);
        remainder = current % divisor;
    }
    // The loop in ToDecimal ends when the limbs are empty, which needs the zeros on top gone.
    Trim(limbs);
    return static_cast<std::uint32_t>(remainder);
}

int DigitOf(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    // Whatever is left is taken as A to F, so callers must pass valid digits only.
    return c - 'A' + 10;
}

}  // namespace

std::vector<std::uint32_t> MagnitudeFromDigits(std::string_view digits, int base) {
    std::vector<std::uint32_t> limbs;
    if (base == 10) {
        // Nine decimal digits at a time: one pass over the limbs per nine digits.
        std::uint32_t chunk = 0;
        std::uint32_t scale = 1;
        for (const char c : digits) {
            if (c == '_') {
                continue;
            }
            chunk = chunk * 10 + static_cast<std::uint32_t>(c - '0');
            scale *= 10;
            if (scale == 1'000'000'000) {
                MultiplyAdd(limbs, scale, chunk);
                chunk = 0;
                scale = 1;
            }
        }
        // One to eight digits are pending: "1_234" leaves chunk 1234 and scale 10000.
        if (scale != 1) {
            MultiplyAdd(limbs, scale, chunk);
        }
    } else {
        // A power-of-two base: the bits go straight into place, so there is no size limit.
        const int bits = base == 16 ? 4 : base == 8 ? 3 : 1;
        std::size_t position = 0;
        for (std::size_t i = digits.size(); i-- > 0;) {
            if (digits[i] == '_') {
                continue;
            }
            const auto value = static_cast<std::uint32_t>(DigitOf(digits[i]));
            const std::size_t limb = position / 32;
            const std::size_t shift = position % 32;
            // One limb more than the digit starts in, for the bits that may cross over; Trim drops
            // it if unused.
            if (limbs.size() < limb + 2) {
                limbs.resize(limb + 2, 0);
            }
            limbs[limb] |= value << shift;
            // Only octal digits straddle limbs: at shift 30 two bits stay here and the third goes
            // to the next limb.
            if (shift + static_cast<std::size_t>(bits) > 32) {
                limbs[limb + 1] |= value >> (32 - shift);
            }
            position += static_cast<std::size_t>(bits);
        }
    }
    Trim(limbs);
    return limbs;
}

IntegerValue MakeInteger(bool negative, std::vector<std::uint32_t> limbs) {
    Trim(limbs);
    IntegerValue out;
    if (limbs.size() <= 2) {
        std::uint64_t magnitude = 0;
        for (std::size_t i = limbs.size(); i-- > 0;) {
            magnitude = (magnitude << 32) | limbs[i];
        }
        constexpr std::uint64_t kMax = 0x7FFF'FFFF'FFFF'FFFFULL;
        if (magnitude <= kMax) {
            const auto value = static_cast<std::int64_t>(magnitude);
            out.small = negative ? -value : value;
            return out;
        }
        // -2^63 fits although +2^63 does not; it is set directly because negating a positive int64
        // cannot reach it.
        if (negative && magnitude == kMax + 1) {
            out.small = INT64_MIN;
            return out;
        }
    }
    out.big = BigInt(negative, std::move(limbs));
    return out;
}

std::optional<BigInt> BigIntFromDouble(double d) {
    constexpr double kTwoTo63 = 9223372036854775808.0;
    // The range is half open, as int64 is: -2^63 is refused here, 2^63 is converted.
    if (!std::isfinite(d) || std::trunc(d) != d || (d >= -kTwoTo63 && d < kTwoTo63)) {
        return std::nullopt;
    }
    // Outside 64 bits a double is its 53-bit mantissa shifted left by a whole number of bits.
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(d), &exponent);  // d = fraction * 2^exponent
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    const int shift = exponent - 53;  // at least 10 here
    std::vector<std::uint32_t> limbs(static_cast<std::size_t>(shift / 32) + 3, 0);
    const int bit = shift % 32;
    const std::size_t at = static_cast<std::size_t>(shift / 32);
    // The mantissa spans at most three limbs after shifting by less than 32 bits.
    const std::uint64_t low = mantissa << bit;
    // Shifting by 64 is undefined, hence the case for 0. For 2^64 the mantissa is 2^52 and bit is
    // 12, so low is 0, high is 1 and the limbs are 0, 0, 1.
    const std::uint64_t high = bit == 0 ? 0 : mantissa >> (64 - bit);
    limbs[at] = static_cast<std::uint32_t>(low);
    limbs[at + 1] = static_cast<std::uint32_t>(low >> 32);
    limbs[at + 2] = static_cast<std::uint32_t>(high);
    Trim(limbs);
    return BigInt{d < 0, std::move(limbs)};
}

std::string ToDecimal(const BigInt& number) {
    std::vector<std::uint32_t> limbs = number.limbs();
    std::vector<std::uint32_t> chunks;  // nine decimal digits each, least significant first
    while (!limbs.empty()) {
        chunks.push_back(DivideSmall(limbs, 1'000'000'000));
    }
    std::string out = number.negative() ? "-" : "";
    if (chunks.empty()) {
        return "0";
    }
    out += std::to_string(chunks.back());
    for (std::size_t i = chunks.size() - 1; i-- > 0;) {
        const std::string part = std::to_string(chunks[i]);
        // Inner chunks keep their leading zeros: 5 becomes 000000005. Only the top chunk goes
        // without.
        out.append(9 - part.size(), '0');
        out += part;
    }
    return out;
}

std::size_t HashBigInt(const BigInt& number) {
    std::size_t seed = number.negative() ? 0x6e6567 : 0x706f73;
    // Mixes in the same sign and limbs that operator== compares, so equal numbers hash alike.
    for (const std::uint32_t limb : number.limbs()) {
        seed ^= std::hash<std::uint32_t>{}(limb) + 0x9e3779b97f4a7c15ULL + (seed << 6) +
                (seed >> 2);
    }
    return seed;
}

}  // namespace configini
