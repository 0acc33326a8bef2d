#pragma once
// How the loop judges its settings: the keep-alive switch, the interval and the uMod
// workaround switch, as Settings::Loop() takes them from the settings in force.

#include <cstdint>
#include <optional>

#include "libs/configini/configini.h"

namespace supervision {

// True in the ordinary sense: True, a number other than zero (NaN included), or a non-empty
// text, list, tuple or map. The empty value, False, zero and empty values are off.
bool IsOn(const configini::SettingValue& value);

// Equal to False: False itself, the integer 0 and the float 0.0 (or -0.0). Nothing else, the
// empty value and the empty text included.
bool EqualsFalse(const configini::SettingValue& value);

// The interval in whole seconds, a fraction rounded up; nothing when the value is missing or
// is not a number (a text, a boolean, NaN). Zero and less are kept as they are: the wait
// makes them one second. Anything past a year is a year.
std::optional<std::int64_t> IntervalSeconds(const configini::SettingValue& value);

inline constexpr std::int64_t kLongestInterval = 365LL * 24 * 60 * 60;

// The shortest hang time: one check of a tool's windows can itself take five seconds.
inline constexpr std::int64_t kShortestHangTime = 15;

// How long a tool's windows may stay unresponsive before the tool is ended and started again.
struct HangTime {
    std::optional<std::int64_t> seconds;  // nothing: hung tools are left alone
    bool not_a_number = false;            // the value is there but no number: warn once
    bool operator==(const HangTime&) const = default;
};

// Missing, None, zero or less: off. A number under kShortestHangTime counts as that; a fraction
// is rounded up; past a year is a year. Anything else (a text, a list, True or False, NaN) is
// not a number: off, with a warning.
HangTime JudgeHangTime(const configini::SettingValue& value);
// The wait between passes when the interval cannot be read.
inline constexpr std::int64_t kFallbackInterval = 60;

// The settings of one run of the loop.
struct LoopSettings {
    bool keep_alive = true;
    // Nothing when keep-alive is on but the interval could not be read.
    std::optional<std::int64_t> interval;
    bool umod_workaround = false;
    HangTime hang;

    // The wait between passes as the loop keeps it: the fallback when unreadable, a second at
    // least.
    std::int64_t WaitSeconds() const {
        return interval ? (*interval < 1 ? 1 : *interval) : kFallbackInterval;
    }
};

}  // namespace supervision
