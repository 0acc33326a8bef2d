/*
 * Turns loosely typed config values into what the loop can act on: a switch, a count of seconds or
 * a hang time. The type a value holds picks the case, and text is not parsed as a number.
 * JudgeHangTime builds on IntervalSeconds, so a change to its rounding or its cap moves both
 * settings.
 */
#include "supervision/loop_settings.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>
#include <variant>

namespace supervision {

bool IsOn(const configini::SettingValue& value) {
    return std::visit(
        [](const auto& v) -> bool {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return false;
            } else if constexpr (std::is_same_v<T, bool>) {
                return v;
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return v != 0;
            } else if constexpr (std::is_same_v<T, configini::BigInt>) {
                return true;  // only numbers outside 64 bits are big, so never zero
            } else if constexpr (std::is_same_v<T, double>) {
                return v != 0.0;  // NaN compares unequal to everything, so it is on
            } else if constexpr (std::is_same_v<T, configini::Tuple> ||
                                 std::is_same_v<T, configini::Dict>) {
                return !v.items.empty();
            } else {
                return !v.empty();  // text, list
            }
        },
        value.v);
}

bool EqualsFalse(const configini::SettingValue& value) {
    if (const bool* b = std::get_if<bool>(&value.v)) {
        return !*b;
    }
    if (const std::int64_t* i = std::get_if<std::int64_t>(&value.v)) {
        return *i == 0;
    }
    if (const double* d = std::get_if<double>(&value.v)) {
        return *d == 0.0;
    }
    // None, texts, lists and big integers, which are never zero, end here.
    return false;
}

std::optional<std::int64_t> IntervalSeconds(const configini::SettingValue& value) {
    if (const std::int64_t* i = std::get_if<std::int64_t>(&value.v)) {
        // Only the top is capped: -5 stays -5, while a negative float or big integer becomes 0.
        return *i > kLongestInterval ? kLongestInterval : *i;
    }
    if (const configini::BigInt* big = std::get_if<configini::BigInt>(&value.v)) {
        return big->negative() ? 0 : kLongestInterval;
    }
    if (const double* d = std::get_if<double>(&value.v)) {
        if (std::isnan(*d)) {
            return std::nullopt;
        }
        // Both bounds are tested before the cast below, because converting a double outside the
        // 64-bit range is undefined; infinities are caught here too.
        if (*d >= static_cast<double>(kLongestInterval)) {
            return kLongestInterval;
        }
        if (*d <= 0.0) {
            return 0;
        }
        // 0.2 becomes 1 and 59.5 becomes 60, so a positive fraction never turns into zero, which
        // would switch the hang checks off.
        return static_cast<std::int64_t>(std::ceil(*d));
    }
    return std::nullopt;
}

HangTime JudgeHangTime(const configini::SettingValue& value) {
    if (value.IsNone()) {
        return {};
    }
    // Read as the interval is: True and False are no numbers there either.
    const std::optional<std::int64_t> seconds = IntervalSeconds(value);
    if (!seconds) {
        return {std::nullopt, true};
    }
    if (*seconds <= 0) {
        return {};
    }
    // 7 becomes 15, and 40 stays 40.
    return {std::max(*seconds, kShortestHangTime), false};
}

}  // namespace supervision
