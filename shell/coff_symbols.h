#pragma once
// Function names from the COFF symbol table that MinGW leaves in an unstripped exe. The
// system's symbol services on Windows read only PDB files, so for our own frames this table is
// the one source of names; it is read from the exe's bytes on disk.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct CoffFunction {
    std::uint32_t rva = 0;    // relative to the image base
    std::string name;         // as stored: mangled for C++
    bool is_function = true;  // false: named after its ".text$<name>" section only
};

// The function symbols of a PE image file, sorted by address. Empty when the file has no
// symbol table or is malformed; never reads outside `image`.
std::vector<CoffFunction> ReadCoffFunctions(std::string_view image);

struct NamedAddress {
    std::string name;
    std::uint32_t offset = 0;
};

// The function that holds `rva`: the nearest symbol at or below it, within `max_distance`
// (a guard against naming an address far past the last function of a section).
std::optional<NamedAddress> NearestFunction(const std::vector<CoffFunction>& functions,
                                            std::uint32_t rva,
                                            std::uint32_t max_distance = 1u << 20);

}  // namespace shell
