// How the loop judges its switches and its interval.

#include "supervision/loop_settings.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace supervision {
namespace {

using configini::Dict;
using configini::List;
using configini::SettingValue;
using configini::Tuple;

// NaN compares unequal to every number, itself included, so neither a test against zero nor a
// range check catches it. Each judge below therefore has a row for it.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The two answers are kept apart because one is not the negation of the other: an empty text or
// list, or a missing value, is neither on nor equal to False.
struct JudgedCase {
    const char* written;
    SettingValue value;
    bool on;
    bool equals_false;
};

// A truth test and a comparison with False part ways on empty values, so replacing EqualsFalse(v)
// with !IsOn(v) would break the rows for '', [], () and {}. NaN counts as on, since it is not
// zero.
TEST(LoopSettings, SwitchesAreOnInTheOrdinarySenseAndOnlyFalseAndZeroEqualFalse) {
    const JudgedCase cases[] = {
        {"missing", SettingValue{}, false, false},
        {"True", true, true, false},
        {"False", false, false, true},
        {"0", 0, false, true},
        {"7", 7, true, false},
        {"-1", -1, true, false},
        {"0.0", 0.0, false, true},
        {"-0.0", -0.0, false, true},
        {"0.5", 0.5, true, false},
        {"nan", kNaN, true, false},
        {"''", std::string(), false, false},
        {"'no'", std::string("no"), true, false},
        {"[]", List{}, false, false},
        {"[0]", List{SettingValue(0)}, true, false},
        {"()", Tuple{}, false, false},
        {"(False,)", Tuple{{SettingValue(false)}}, true, false},
        {"{}", Dict{}, false, false},
        {"{1: 2}", Dict{{{SettingValue(1), SettingValue(2)}}}, true, false},
        // Integers past 64 bits: 2**64 and -2**64, never zero.
        {"18446744073709551616", configini::BigInt{false, {0, 0, 1}}, true, false},
        {"-18446744073709551616", configini::BigInt{true, {0, 0, 1}}, true, false},
    };
    for (const JudgedCase& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(IsOn(c.value), c.on);
        EXPECT_EQ(EqualsFalse(c.value), c.equals_false);
    }
}

// No seconds means that the value is not a usable number, which differs from an interval of 0.
struct IntervalCase {
    const char* written;
    SettingValue value;
    std::optional<std::int64_t> seconds;
};

// Fractions go up, so 0.001 becomes 1 and not a wait of zero. Below zero the kind of number
// matters: the integer -3 comes back as it is, while -2.5, minus infinity and -2**64 come back as
// 0. Anything too large stops at kLongestInterval.
TEST(LoopSettings, IntervalIsRoundedUpToWholeSecondsAndOnlyNumbersCount) {
    const IntervalCase cases[] = {
        {"60", 60, 60},
        {"2.5", 2.5, 3},
        {"2.0", 2.0, 2},
        {"0.001", 0.001, 1},
        {"0", 0, 0},
        {"-3", -3, -3},
        {"-2.5", -2.5, 0},
        {"huge integer", std::int64_t{1} << 60, kLongestInterval},
        {"18446744073709551616", configini::BigInt{false, {0, 0, 1}}, kLongestInterval},
        {"-18446744073709551616", configini::BigInt{true, {0, 0, 1}}, 0},
        {"1e300", 1e300, kLongestInterval},
        {"inf", kInf, kLongestInterval},
        {"-inf", -kInf, 0},
        {"nan", kNaN, std::nullopt},
        {"missing", SettingValue{}, std::nullopt},
        {"True", true, std::nullopt},
        {"'60'", std::string("60"), std::nullopt},
        {"[60]", List{SettingValue(60)}, std::nullopt},
    };
    for (const IntervalCase& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(IntervalSeconds(c.value), c.seconds);
    }
}

// Zero, negative and missing values give the default HangTime, without the flag that marks a value
// of the wrong kind. False is flagged although 0 is not. Fractions round up first, then the floor
// applies: 20.5 gives 21, while 0.5 gives 1 and is raised to 15.
TEST(LoopSettings, TheHangTimeIsOffUnlessANumberAboveZeroAndNeverShorterThanFifteenSeconds) {
    struct Case {
        const char* written;
        SettingValue value;
        HangTime judged;
    };
    const Case cases[] = {
        {"missing or None", SettingValue{}, {}},
        {"0", 0, {}},
        {"-5", -5, {}},
        {"-0.5", -0.5, {}},
        {"10", 10, {15, false}},
        {"0.5", 0.5, {15, false}},
        {"15", 15, {15, false}},
        {"60", 60, {60, false}},
        {"20.5", 20.5, {21, false}},
        {"10**30", configini::BigInt{false, {0, 0, 1}}, {kLongestInterval, false}},
        {"'60'", std::string("60"), {std::nullopt, true}},
        {"[60]", List{SettingValue(60)}, {std::nullopt, true}},
        {"True", true, {std::nullopt, true}},
        {"False", false, {std::nullopt, true}},
        {"nan", kNaN, {std::nullopt, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(JudgeHangTime(c.value), c.judged);
    }
}

}  // namespace
}  // namespace supervision
