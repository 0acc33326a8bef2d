/*
 * Checks how function names and addresses are read from the COFF symbol table of a PE image, and
 * how an address is then matched to the nearest function. ImageBuilder assembles the images in
 * memory, so no compiled binary is needed, and SampleSymbols supplies the mix of symbols that most
 * cases share. ReadCoffFunctions turns an image into a list sorted by address, and NearestFunction
 * searches that list. The malformed cases start from a good image and change or cut a few bytes,
 * so they depend on the exact layout the builder writes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "coff_symbols.h"

namespace {

// Builds a small PE image: DOS stub, file header, an optional header of `optional_size` bytes,
// two sections (.text at 0x1000, .data at 0x8000), then the symbol and string tables.
class ImageBuilder {
  public:
    struct Symbol {
        std::string name;
        std::uint32_t value;
        std::int16_t section;
        std::uint16_t type;
        std::uint8_t storage;
        std::uint8_t aux = 0;
    };

    // Appends the parts in file order and fills in header fields once their values are known. With
    // the default optional header, the symbol table starts at 0x44 + 20 + 240 + 2 * 40 = 0x198.
    std::string Build(const std::vector<Symbol>& symbols, std::uint16_t optional_size = 240) const {
        std::string image(0x40, '\0');
        image[0] = 'M';
        image[1] = 'Z';
        // The field at 0x3C holds the offset of the PE signature, which here follows the 0x40-byte
        // DOS stub directly.
        Put32(image, 0x3C, 0x40);
        // The explicit length is needed: without it the string would end at the first null and the
        // file header would start two bytes early.
        image += std::string("PE\0\0", 4);
        const std::size_t header = image.size();
        image += std::string(20, '\0');
        Put16(image, header + 2, 2);  // sections
        Put16(image, header + 16, optional_size);
        image += std::string(optional_size, '\0');
        image += Section(".text", 0x1000);
        image += Section(".data", 0x8000);

        // Must run after the section headers are appended, because the image size at this point is
        // the file offset of the first symbol record.
        Put32(image, header + 8, static_cast<std::uint32_t>(image.size()));
        std::uint32_t count = 0;
        // The first four bytes are reserved for the table's size, so the first long name gets
        // offset 4.
        std::string strings(4, '\0');
        for (const Symbol& symbol : symbols) {
            std::string record(18, '\0');
            // A name of exactly eight characters, such as "absolute", fills the field with no
            // terminating null.
            if (symbol.name.size() <= 8) {
                record.replace(0, symbol.name.size(), symbol.name);
            } else {
                // The first four bytes of the name field stay zero, which marks the name as long;
                // the next four give its offset in the string table.
                Put32(record, 4, static_cast<std::uint32_t>(strings.size()));
                strings += symbol.name + '\0';
            }
            Put32(record, 8, symbol.value);
            // Section -1 is stored as 0xFFFF, the same 16 bits a reader sees as negative.
            Put16(record, 12, static_cast<std::uint16_t>(symbol.section));
            Put16(record, 14, symbol.type);
            record[16] = static_cast<char>(symbol.storage);
            record[17] = static_cast<char>(symbol.aux);
            image += record;
            image += std::string(18u * symbol.aux, '\x7f');  // aux records: never symbols
            // The header counts auxiliary records as well as symbols: the sample's seven symbols
            // and two auxiliary records give 9.
            count += 1 + symbol.aux;
        }
        Put32(image, header + 12, count);
        // The stored size includes its own four bytes. For the sample it is 4 + 25 + 36 + 30 = 95.
        Put32(strings, 0, static_cast<std::uint32_t>(strings.size()));
        return image + strings;
    }

  private:
    static void Put16(std::string& out, std::size_t at, std::uint16_t value) {
        out[at] = static_cast<char>(value & 0xFF);
        out[at + 1] = static_cast<char>(value >> 8);
    }
    // Writes the lowest byte first, as PE fields are little-endian whatever the host's byte order.
    static void Put32(std::string& out, std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        }
    }
    // A section header is 40 bytes with the virtual address at offset 12; the remaining fields
    // stay zero.
    static std::string Section(const std::string& name, std::uint32_t rva) {
        std::string header(40, '\0');
        header.replace(0, name.size(), name);
        Put32(header, 12, rva);
        return header;
    }
};

constexpr std::uint16_t kFunction = 0x20;
constexpr std::uint8_t kExternal = 2;
constexpr std::uint8_t kStatic = 3;

// Values are offsets within the section, so "helper" at 0x100 in section 1 has the address 0x1000
// + 0x100 = 0x1100. It is listed after symbols with higher addresses, so the reader has to sort.
std::vector<ImageBuilder::Symbol> SampleSymbols() {
    return {
        {"main", 0x10, 1, kFunction, kExternal},
        {"_ZN10supervision5CheckEv", 0x200, 1, kFunction, kExternal, 1},
        {".text$execute_native_thread_routine", 0x300, 1, 0, kStatic, 1},
        {"helper", 0x100, 1, kFunction, kStatic},
        {"counter", 0x40, 2, 0, kExternal},                           // data, not a function
        {"absolute", 0x50, -1, kFunction, kExternal},                 // no section
        {"_ZN10supervision5CheckEv.cold", 0x400, 1, kFunction, 101},  // label class: not taken
    };
}

// Four of the seven symbols remain. The ".text$" prefix is stripped from the section symbol, and
// is_function is false to tell such an entry from a real function symbol.
TEST(ReadCoffFunctions, ListsFunctionsAndFunctionSectionsByAddress) {
    const auto functions = shell::ReadCoffFunctions(ImageBuilder().Build(SampleSymbols()));
    ASSERT_EQ(functions.size(), 4u);
    EXPECT_EQ(functions[0].name, "main");
    EXPECT_EQ(functions[0].rva, 0x1010u);
    EXPECT_EQ(functions[1].name, "helper");
    EXPECT_EQ(functions[1].rva, 0x1100u);
    EXPECT_EQ(functions[2].name, "_ZN10supervision5CheckEv");
    EXPECT_EQ(functions[2].rva, 0x1200u);
    EXPECT_EQ(functions[3].name, "execute_native_thread_routine");
    EXPECT_EQ(functions[3].rva, 0x1300u);
    EXPECT_FALSE(functions[3].is_function);
}

// With 112 bytes the section headers start at 0xC8 instead of 0x148, so a reader that assumed the
// usual 240 would take the wrong bytes for section addresses.
TEST(ReadCoffFunctions, FindsTheSectionsPastAnOptionalHeaderOfAnySize) {
    const auto functions = shell::ReadCoffFunctions(ImageBuilder().Build(SampleSymbols(), 112));
    ASSERT_EQ(functions.size(), 4u);
    EXPECT_EQ(functions[0].rva, 0x1010u);
}

TEST(ReadCoffFunctions, AFunctionsOwnSymbolWinsOverItsSectionName) {
    const auto functions = shell::ReadCoffFunctions(ImageBuilder().Build({
        {"_ZN5shell3RunEv", 0x80, 1, kFunction, kExternal},
        {".text$_ZN5shell3RunEv", 0x80, 1, 0, kStatic},
    }));
    // Both symbols lie at 0x1000 + 0x80 = 0x1080, so 0x1084 is 4 bytes in.
    const auto found = shell::NearestFunction(functions, 0x1084);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->name, "_ZN5shell3RunEv");
    EXPECT_EQ(found->offset, 4u);
}

TEST(ReadCoffFunctions, MalformedImagesGiveNothingAndNeverReadPastTheEnd) {
    const std::string good = ImageBuilder().Build(SampleSymbols());
    std::string no_mz = good;
    no_mz[0] = 'X';
    std::string bad_pe_offset = good;
    // Makes the PE offset 0xFFF0, far beyond the 665 bytes of the image.
    bad_pe_offset[0x3C] = '\xF0';
    bad_pe_offset[0x3D] = '\xFF';
    std::string huge_symbol_count = good;
    // The top byte of the symbol count: 9 becomes 0x7F000009.
    huge_symbol_count[0x40 + 4 + 12 + 3] = '\x7F';
    std::string symbols_past_end = good;
    // The top byte of the symbol table's offset: 0x198 becomes 0x7F000198.
    symbols_past_end[0x40 + 4 + 8 + 3] = '\x7F';
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"too short", "MZ"},
        {"no MZ", no_mz},
        {"PE header out of range", bad_pe_offset},
        {"symbol count past the end", huge_symbol_count},
        {"symbol table past the end", symbols_past_end},
    };
    for (const auto& [description, image] : cases) {
        SCOPED_TRACE(description);
        EXPECT_TRUE(shell::ReadCoffFunctions(image).empty());
    }
}

TEST(ReadCoffFunctions, ACutStringTableLosesOnlyTheLongNames) {
    const std::string good = ImageBuilder().Build(SampleSymbols());
    // The last 30 bytes are just the final ".cold" name and its null, but the table still claims
    // 95 bytes with 65 left. The expected result drops the other long names too, although their
    // own bytes are intact; names held in the records survive.
    const auto functions = shell::ReadCoffFunctions(good.substr(0, good.size() - 30));
    ASSERT_EQ(functions.size(), 2u);
    EXPECT_EQ(functions[0].name, "main");
    EXPECT_EQ(functions[1].name, "helper");
}

TEST(ReadCoffFunctions, EveryTruncationOfAGoodImageIsSafe) {
    const std::string good = ImageBuilder().Build(SampleSymbols());
    for (std::size_t size = 0; size < good.size(); ++size) {
        const auto functions = shell::ReadCoffFunctions(good.substr(0, size));
        // A cut may lose entries but must not invent them, so the full image's four are the upper
        // bound.
        EXPECT_LE(functions.size(), 4u) << size;
    }
}

TEST(NearestFunction, NamesTheFunctionAtOrBelowTheAddress) {
    const auto functions = shell::ReadCoffFunctions(ImageBuilder().Build(SampleSymbols()));
    struct Case {
        std::uint32_t rva;
        const char* name;  // nullptr: none
        std::uint32_t offset;
    };
    const Case cases[] = {
        {0x1010, "main", 0},
        {0x10ff, "main", 0xef},
        {0x1100, "helper", 0},
        {0x1234, "_ZN10supervision5CheckEv", 0x34},
        {0x1301, "execute_native_thread_routine", 1},
        {0x100f, nullptr, 0},
        {0x0, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rva);
        const auto found = shell::NearestFunction(functions, c.rva);
        if (c.name == nullptr) {
            EXPECT_FALSE(found.has_value());
            // There is no result to look into, so the checks below must be skipped.
            continue;
        }
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->name, c.name);
        EXPECT_EQ(found->offset, c.offset);
    }
}

// The third argument limits the distance from the function's start: 0x2000 past the last one
// exceeds 0x1000, while 0x800 does not.
TEST(NearestFunction, GivesUpFarPastTheLastFunction) {
    const auto functions = shell::ReadCoffFunctions(ImageBuilder().Build(SampleSymbols()));
    EXPECT_FALSE(shell::NearestFunction(functions, 0x1300 + 0x2000, 0x1000).has_value());
    EXPECT_TRUE(shell::NearestFunction(functions, 0x1300 + 0x800, 0x1000).has_value());
}

}  // namespace
