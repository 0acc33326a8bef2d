/*
 * Puts run times and exit codes into words for the player. HowItEnded tries zero, then the table
 * of known crashes, then the failure range, and takes what is left for a code of the program's
 * own.
 */
#include "supervision/exit_words.h"

#include <array>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

namespace supervision {
namespace {

constexpr std::uint32_t kFirstFailureCode = 0xC0000000;

// The codes a player meets when a game tool goes down, and what they say.
constexpr std::array<std::pair<std::uint32_t, std::string_view>, 10> kKnownCrashes{{
    {0xC0000005, "access violation"},
    {0xC00000FD, "stack overflow"},
    {0xC0000374, "heap corruption"},
    {0xC0000409, "fast fail"},
    {0xC000001D, "illegal instruction"},
    {0xC0000094, "division by zero"},
    {0xC0000135, "a DLL it needs was not found"},
    {0xC0000142, "a DLL failed to start"},
    {0xE0434352, "unhandled .NET exception"},
    {0xE06D7363, "unhandled C++ exception"},
}};

// Nothing when the code is not in the table; callers then fall back to the number.
std::optional<std::string_view> KnownWords(std::uint32_t code) {
    for (const auto& [known, words] : kKnownCrashes) {
        if (known == code) {
            return words;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string DurationText(std::chrono::milliseconds lived) {
    // A negative time counts as zero; parts of a second are dropped.
    const long long seconds = lived.count() > 0 ? lived.count() / 1000 : 0;
    if (seconds < 60) {
        return std::to_string(seconds) + " s";
    }
    if (seconds < 3600) {
        // 125 seconds give "2 min 5 s".
        return std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s";
    }
    // 7500 seconds give "2 h 5 min": 7500 % 3600 leaves 300, and 300 / 60 is 5.
    return std::to_string(seconds / 3600) + " h " + std::to_string(seconds % 3600 / 60) + " min";
}

std::string HexCode(std::uint32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
    return text;
}

bool IsCrash(std::uint32_t code) {
    return code >= kFirstFailureCode;
}

std::string CrashWords(std::uint32_t code) {
    if (const std::optional<std::string_view> words = KnownWords(code)) {
        return std::string(*words);
    }
    return HexCode(code);
}

std::string HowItEnded(std::uint32_t code) {
    if (code == 0) {
        return "closed normally (exit code 0)";
    }
    // Asked before IsCrash, which is true for the table's codes as well and would leave out their
    // words.
    if (const std::optional<std::string_view> words = KnownWords(code)) {
        return "crashed: " + std::string(*words) + " (" + HexCode(code) + ")";
    }
    if (IsCrash(code)) {
        return "crashed (" + HexCode(code) + ")";
    }
    return "exit code " + std::to_string(code);
}

}  // namespace supervision
