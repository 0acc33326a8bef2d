/*
 * Pins down which settings values supervision::IsOn counts as on. One table pairs each value with
 * its expected verdict and a single loop checks every row, so a new case needs only a new row.
 * None, False, zeros of either sign and empty strings or containers are off; the other rows are
 * on.
 */
#include "supervision/loop_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace tray {
namespace {

using configini::Dict;
using configini::List;
using configini::SettingValue;
using configini::Tuple;

struct SwitchCase {
    const char* written;  // how the value reads in config.ini
    SettingValue value;
    bool on;
};

// close_all_executables_on_exit is judged the way the loop judges its workaround switch.
TEST(QuitSwitchValue, FollowsTheOrdinaryTruthOfTheValue) {
    // For strings and containers only emptiness counts: 'False' and '0' are on because they hold
    // characters, and [0] is on although its one item is off by itself. NaN is on because it does
    // not equal zero.
    const SwitchCase cases[] = {
        {"missing or None", SettingValue{}, false},
        {"True", SettingValue{true}, true},
        {"False", SettingValue{false}, false},
        {"0", SettingValue{0}, false},
        {"1", SettingValue{1}, true},
        {"-1", SettingValue{-1}, true},
        {"0.0", SettingValue{0.0}, false},
        {"-0.0", SettingValue{-0.0}, false},
        {"0.5", SettingValue{0.5}, true},
        {"nan", SettingValue{std::numeric_limits<double>::quiet_NaN()}, true},
        {"''", SettingValue{std::string()}, false},
        {"'False'", SettingValue{"False"}, true},
        {"'0'", SettingValue{"0"}, true},
        {"[]", SettingValue{List{}}, false},
        {"[0]", SettingValue{List{SettingValue{0}}}, true},
        {"()", SettingValue{Tuple{}}, false},
        {"(None,)", SettingValue{Tuple{{SettingValue{}}}}, true},
        {"{}", SettingValue{Dict{}}, false},
        {"{0: 0}", SettingValue{Dict{{{SettingValue{0}, SettingValue{0}}}}}, true},
        {"-18446744073709551616", SettingValue{configini::BigInt{true, {0, 0, 1}}}, true},
    };
    for (const SwitchCase& c : cases) {
        // All rows share one assertion, so the trace is what tells which row failed.
        SCOPED_TRACE(c.written);
        EXPECT_EQ(supervision::IsOn(c.value), c.on);
    }
}

}  // namespace
}  // namespace tray
