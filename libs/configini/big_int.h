#pragma once
// Integers outside 64 bits. Python's integers have no size limit, and a settings value keeps
// the exact number that was written; the common case stays a plain std::int64_t in
// SettingValue, and only a number that does not fit there becomes a BigInt.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace configini {

// Sign and magnitude, the magnitude in 32-bit limbs, least significant first, without leading
// zero limbs. A BigInt is always outside the range of std::int64_t (MakeInteger sees to it),
// so every number has exactly one form and comparing the parts is comparing the numbers.
//
// The parts are kept behind one pointer: such numbers are rare, and held inline they would
// make every settings value larger.
class BigInt {
  public:
    BigInt() = default;
    BigInt(bool negative, std::vector<std::uint32_t> limbs)
        : parts_(std::make_unique<Parts>(Parts{negative, std::move(limbs)})) {}
    BigInt(const BigInt& other)
        : parts_(other.parts_ ? std::make_unique<Parts>(*other.parts_) : nullptr) {}
    BigInt(BigInt&&) noexcept = default;
    BigInt& operator=(const BigInt& other) {
        if (this != &other) {
            *this = BigInt(other);
        }
        return *this;
    }
    BigInt& operator=(BigInt&&) noexcept = default;
    ~BigInt() = default;

    bool negative() const { return parts_ && parts_->negative; }
    const std::vector<std::uint32_t>& limbs() const {
        static const std::vector<std::uint32_t> kNone;
        return parts_ ? parts_->limbs : kNone;
    }

    friend bool operator==(const BigInt& a, const BigInt& b) {
        return a.negative() == b.negative() && a.limbs() == b.limbs();
    }

  private:
    struct Parts {
        bool negative = false;
        std::vector<std::uint32_t> limbs;
    };
    std::unique_ptr<Parts> parts_;
};

// The exact value of `digits` in `base` (2, 8, 10 or 16): digits only, underscores allowed and
// skipped, no sign or prefix.
std::vector<std::uint32_t> MagnitudeFromDigits(std::string_view digits, int base);

// The number as an int64 when it fits, else as a BigInt; `limbs` as in BigInt.
struct IntegerValue {
    std::optional<std::int64_t> small;
    BigInt big;
};
IntegerValue MakeInteger(bool negative, std::vector<std::uint32_t> limbs);

// The exact integer that a float holds, if the float is a whole number outside the range of
// std::int64_t (inside it, a plain cast is exact).
std::optional<BigInt> BigIntFromDouble(double d);

std::string ToDecimal(const BigInt& number);
std::size_t HashBigInt(const BigInt& number);

}  // namespace configini
