#pragma once
// How a tool's process ended, told in words: how long it had run, and what its exit code
// means. Codes of 0xC0000000 and above are the system's failure codes (a crash); the program's
// own codes are small numbers.

#include <chrono>
#include <cstdint>
#include <string>

namespace supervision {

// "S s" under a minute, "M min S s" under an hour, else "H h M min"; whole units, cut down.
std::string DurationText(std::chrono::milliseconds lived);

// "0xC0000005": upper-case hex, eight digits.
std::string HexCode(std::uint32_t code);

// Whether the code says the process crashed rather than ended by its own choice.
bool IsCrash(std::uint32_t code);

// What a crash code means ("access violation"), or the code itself ("0xC0001234") when it is
// not one of the well-known ones.
std::string CrashWords(std::uint32_t code);

// The whole of it: "closed normally (exit code 0)", "crashed: access violation (0xC0000005)",
// "crashed (0xC0001234)" or "exit code 3".
std::string HowItEnded(std::uint32_t code);

}  // namespace supervision
