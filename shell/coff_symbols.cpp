/*
 * Turns the COFF symbol table of a PE image held in memory into a list of function addresses and
 * names, and finds the function nearest to an address in it. Reading goes from the DOS header to
 * the PE header, then to the section and symbol tables, with ranges checked before the unchecked
 * reads. The lookup relies on the order that the final sort leaves. Names are copied, so the list
 * does not depend on the image afterwards.
 */
#include "coff_symbols.h"

#include <algorithm>

namespace shell {

namespace {

constexpr std::size_t kFileHeaderSize = 20;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kSymbolSize = 18;
constexpr std::uint16_t kFunctionType = 0x20;  // "function returning" in the derived-type bits
constexpr std::uint8_t kClassExternal = 2;
constexpr std::uint8_t kClassStatic = 3;

// Little-endian reads that fail rather than run past the end.
struct Reader {
    std::string_view bytes;

    bool Has(std::size_t at, std::size_t size) const {
        // Subtracting instead of adding keeps a huge `at` or `size` from wrapping round. With 100
        // bytes, at 90 and size 20 fail because only 10 remain.
        return at <= bytes.size() && size <= bytes.size() - at;
    }
    // Does no range check of its own: the caller must have established that four bytes exist at
    // `at`.
    std::uint32_t U32(std::size_t at) const {
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i) {
            value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
        }
        return value;
    }
    std::uint16_t U16(std::size_t at) const {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                          (static_cast<unsigned char>(bytes[at + 1]) << 8));
    }
};

constexpr std::string_view kTextSectionPrefix = ".text$";

std::string_view SymbolName(const Reader& in, std::size_t at, std::string_view string_table) {
    std::string_view name;
    // Four zero bytes mark a long name, and the next four hold its offset in the string table.
    // Otherwise the name itself fills up to eight bytes.
    if (in.U32(at) == 0) {
        const std::size_t offset = in.U32(at + 4);
        if (offset >= string_table.size()) {
            return {};
        }
        name = string_table.substr(offset);
    } else {
        name = in.bytes.substr(at, 8);
    }
    // An eight-character inline name has no NUL; find then gives npos and the whole name is kept.
    return name.substr(0, name.find('\0'));
}

}  // namespace

std::vector<CoffFunction> ReadCoffFunctions(std::string_view image) {
    const Reader in{image};
    if (!in.Has(0, 0x40) || image.substr(0, 2) != "MZ") {
        return {};
    }
    const std::size_t pe = in.U32(0x3C);
    // The explicit length keeps the two NULs in the comparison; a plain literal would end after
    // "PE".
    if (!in.Has(pe, 4 + kFileHeaderSize) || image.substr(pe, 4) != std::string_view("PE\0\0", 4)) {
        return {};
    }
    const std::size_t header = pe + 4;
    const std::size_t section_count = in.U16(header + 2);
    const std::size_t symbol_table = in.U32(header + 8);
    const std::size_t symbol_count = in.U32(header + 12);
    const std::size_t optional_size = in.U16(header + 16);
    if (symbol_table == 0 || symbol_count == 0) {
        return {};
    }

    const std::size_t sections = header + kFileHeaderSize + optional_size;
    if (!in.Has(sections, section_count * kSectionHeaderSize)) {
        return {};
    }
    // Dividing the room left avoids an overflowing product, and std::min gives a table that starts
    // past the end no room. With 1000 bytes and a table at 900, at most 100 / 18 = 5 symbols pass.
    // The unchecked reads in the loop depend on this.
    if (symbol_count > (image.size() - std::min(image.size(), symbol_table)) / kSymbolSize) {
        return {};
    }
    const std::size_t strings = symbol_table + symbol_count * kSymbolSize;
    // The stored size includes its own four bytes, and name offsets count from there too. If the
    // table is missing or runs past the end, long names come out empty and are dropped, while
    // short ones still work.
    const std::size_t strings_size = in.Has(strings, 4) ? in.U32(strings) : 0;
    const std::string_view string_table =
        in.Has(strings, strings_size) ? image.substr(strings, strings_size) : std::string_view();

    std::vector<CoffFunction> functions;
    for (std::size_t index = 0; index < symbol_count; ++index) {
        const std::size_t at = symbol_table + index * kSymbolSize;
        // Signed, because zero and negative numbers mark symbols that belong to no section. Real
        // sections count from 1.
        const auto section = static_cast<std::int16_t>(in.U16(at + 12));
        const std::uint16_t type = in.U16(at + 14);
        const auto storage = static_cast<std::uint8_t>(image[at + 16]);
        const std::size_t aux = static_cast<unsigned char>(image[at + 17]);
        if (section > 0 && static_cast<std::size_t>(section) <= section_count &&
            (storage == kClassExternal || storage == kClassStatic)) {
            std::string_view name = SymbolName(in, at, string_table);
            // With one section per function (as the C++ runtime is built), a static function
            // may have no symbol of its own, only its section's: ".text$<name>".
            const bool is_function = (type & 0x30) == kFunctionType;
            const bool is_function_section = name.rfind(kTextSectionPrefix, 0) == 0;
            if (is_function_section) {
                name.remove_prefix(kTextSectionPrefix.size());
            }
            const std::size_t section_header =
                sections + static_cast<std::size_t>(section - 1) * kSectionHeaderSize;
            // Section address plus the symbol's offset within it: 0x1000 + 0x2F0 gives 0x12F0.
            const std::uint32_t rva = in.U32(section_header + 12) + in.U32(at + 8);
            if ((is_function || is_function_section) && !name.empty()) {
                functions.push_back({rva, std::string(name), is_function});
            }
        }
        // Auxiliary records take up whole symbol slots and would be misread as symbols. They are
        // skipped even when their symbol was not wanted: index 4 with one record leads to index 6.
        index += aux;
    }
    // At one address a function's own symbol comes last, so that the lookup below, which takes
    // the last symbol at or below an address, prefers it to its section's name.
    std::sort(functions.begin(), functions.end(), [](const CoffFunction& a, const CoffFunction& b) {
        return a.rva != b.rva ? a.rva < b.rva : a.is_function < b.is_function;
    });
    return functions;
}

std::optional<NamedAddress> NearestFunction(const std::vector<CoffFunction>& functions,
                                            std::uint32_t rva, std::uint32_t max_distance) {
    // Finds the first function above `rva`, so the one before it is the candidate. With functions
    // at 0x1000 and 0x1200, 0x1234 yields the second with offset 0x34.
    const auto after = std::upper_bound(
        functions.begin(), functions.end(), rva,
        [](std::uint32_t value, const CoffFunction& function) { return value < function.rva; });
    // Covers an empty list as well as an address below the first function.
    if (after == functions.begin()) {
        return std::nullopt;
    }
    const CoffFunction& function = *std::prev(after);
    if (rva - function.rva > max_distance) {
        return std::nullopt;
    }
    return NamedAddress{function.name, rva - function.rva};
}

}  // namespace shell
