#pragma once
// The hash of option and section names in the store's indexes. Names are short, and a file of
// a hundred thousand options hashes each one twice while loading: eight bytes per multiply and
// a final mix (so that the low bits, which pick the slot, depend on every byte) cost a fraction
// of a call to the library's general-purpose hash.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace configini {

inline std::size_t HashName(std::string_view name) {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
    std::uint64_t h = name.size() * kMultiplier;
    std::size_t at = 0;
    // Eight bytes at a time, then the rest as one zero-padded word.
    for (; at + 8 <= name.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, name.data() + at, sizeof word);
        h = (h ^ word) * kMultiplier;
        h ^= h >> 32;
    }
    if (at < name.size()) {
        std::uint64_t word = 0;
        std::memcpy(&word, name.data() + at, name.size() - at);
        h = (h ^ word) * kMultiplier;
    }
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 32;
    return static_cast<std::size_t>(h);
}

}  // namespace configini
