#include "single_instance.h"

#include <cstdint>

#include "info.h"

namespace shell {

namespace {

// FNV-1a over the UTF-16 code units, 64 bits: stable across builds and runs, which a name
// shared between separately started processes needs (std::hash promises neither).
std::uint64_t Fnv1a64(std::u16string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char16_t unit : text) {
        for (const unsigned byte : {unit & 0xFFu, (unit >> 8) & 0xFFu}) {
            hash ^= byte;
            hash *= 0x100000001b3ULL;
        }
    }
    return hash;
}

char16_t AsciiUpper(char16_t c) {
    return (c >= u'a' && c <= u'z') ? c - u'a' + u'A' : c;
}

}  // namespace

std::u16string SingleInstanceName(std::u16string_view here) {
    std::u16string folder(here);
    for (char16_t& c : folder) {
        c = AsciiUpper(c);
    }
    // "C:\Games\" and "C:\Games" are the same folder.
    while (folder.size() > 1 && (folder.back() == u'\\' || folder.back() == u'/')) {
        folder.pop_back();
    }
    const std::uint64_t hash = Fnv1a64(folder);

    std::u16string name = u"Local\\";
    for (const char c : kName) {
        name += static_cast<char16_t>(c);
    }
    name += u'-';
    constexpr char16_t kDigits[] = u"0123456789abcdef";
    for (int shift = 60; shift >= 0; shift -= 4) {
        name += kDigits[(hash >> shift) & 0xF];
    }
    return name;
}

}  // namespace shell
