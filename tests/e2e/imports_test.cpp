// tarrowind.exe names only DLLs that Windows always loads from the system folder: any other
// DLL would be looked for beside the exe first, where a downloaded or shared folder may hold
// one planted there. Read from the built exe's own import tables, so the check holds on a real
// Windows as well as here.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "pe_imports.h"

namespace {

using e2e::OutsideKnownDlls;
using e2e::ReadPeImports;
using Names = std::vector<std::string>;

TEST(Imports, TheProgramImportsOnlyKnownDllsAndLoadsNothingLate) {
    const std::optional<std::string> bytes = e2e::ReadBytes(e2e::ProgramUnderTest());
    ASSERT_TRUE(bytes.has_value()) << "cannot read " << e2e::Narrow(e2e::ProgramUnderTest());

    const e2e::PeImports imports = ReadPeImports(*bytes);
    ASSERT_EQ(imports.error, "");
    // The tables were found at all: every Windows program imports kernel32.
    EXPECT_TRUE(std::any_of(
        imports.imported.begin(), imports.imported.end(),
        [](const std::string& dll) { return _stricmp(dll.c_str(), "kernel32.dll") == 0; }))
        << ::testing::PrintToString(imports.imported);
    EXPECT_EQ(OutsideKnownDlls(imports.imported), Names{});
    // A delay-loaded DLL is searched for like any other, only later.
    EXPECT_EQ(OutsideKnownDlls(imports.delay_loaded), Names{});
}

// A small PE32+ image whose file offsets differ from its addresses, as in a real exe: one
// section at address 0x1000, stored at file offset 0x200, holding the import descriptors, the
// delay-import descriptors and the names.
std::string MakeImage(const Names& imported, const Names& delay_loaded) {
    constexpr DWORD kRaw = 0x200;
    constexpr DWORD kVirtual = 0x1000;
    constexpr DWORD kSize = 0x400;
    std::string image(kRaw + kSize, '\0');
    auto put = [&image](std::size_t offset, const auto& value) {
        std::memcpy(image.data() + offset, &value, sizeof(value));
    };
    const DWORD import_table = 0;
    const DWORD delay_table = (imported.size() + 1) * sizeof(IMAGE_IMPORT_DESCRIPTOR);
    DWORD names = delay_table + (delay_loaded.size() + 1) * sizeof(IMAGE_DELAYLOAD_DESCRIPTOR);
    auto put_name = [&](const std::string& name) {
        std::memcpy(image.data() + kRaw + names, name.c_str(), name.size() + 1);
        const DWORD rva = kVirtual + names;
        names += static_cast<DWORD>(name.size() + 1);
        return rva;
    };
    for (std::size_t i = 0; i < imported.size(); ++i) {
        IMAGE_IMPORT_DESCRIPTOR descriptor{};
        descriptor.Name = put_name(imported[i]);
        descriptor.FirstThunk = kVirtual;  // anything not zero
        put(kRaw + import_table + i * sizeof(descriptor), descriptor);
    }
    for (std::size_t i = 0; i < delay_loaded.size(); ++i) {
        IMAGE_DELAYLOAD_DESCRIPTOR descriptor{};
        descriptor.Attributes.RvaBased = 1;
        descriptor.DllNameRVA = put_name(delay_loaded[i]);
        put(kRaw + delay_table + i * sizeof(descriptor), descriptor);
    }

    IMAGE_DOS_HEADER dos{};
    dos.e_magic = IMAGE_DOS_SIGNATURE;
    dos.e_lfanew = 0x40;
    put(0, dos);
    IMAGE_NT_HEADERS64 nt{};
    nt.Signature = IMAGE_NT_SIGNATURE;
    nt.FileHeader.Machine = IMAGE_FILE_MACHINE_AMD64;
    nt.FileHeader.NumberOfSections = 1;
    nt.FileHeader.SizeOfOptionalHeader = sizeof(IMAGE_OPTIONAL_HEADER64);
    nt.OptionalHeader.Magic = IMAGE_NT_OPTIONAL_HDR64_MAGIC;
    nt.OptionalHeader.ImageBase = 0x140000000;
    nt.OptionalHeader.NumberOfRvaAndSizes = IMAGE_NUMBEROF_DIRECTORY_ENTRIES;
    if (!imported.empty()) {
        nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT] = {kVirtual + import_table,
                                                                         delay_table};
    }
    if (!delay_loaded.empty()) {
        nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT] = {
            kVirtual + delay_table, names - delay_table};
    }
    put(0x40, nt);
    IMAGE_SECTION_HEADER section{};
    section.VirtualAddress = kVirtual;
    section.Misc.VirtualSize = kSize;
    section.PointerToRawData = kRaw;
    section.SizeOfRawData = kSize;
    put(0x40 + sizeof(nt), section);
    return image;
}

struct ImageCase {
    const char* description;
    std::string image;
    Names imported;
    Names delay_loaded;
    Names outside;  // of both lists together
    bool readable = true;
};

TEST(Imports, TheReaderFindsEveryNamedDllAndTheCheckFlagsTheUnknownOnes) {
    const std::string good = MakeImage({"KERNEL32.dll", "USER32.dll"}, {});
    const ImageCase cases[] = {
        {"known DLLs, any case", good, {"KERNEL32.dll", "USER32.dll"}, {}, {}},
        {"an import beside the exe's folder",
         MakeImage({"KERNEL32.dll", "dbghelp.dll", "msvcrt.dll"}, {}),
         {"KERNEL32.dll", "dbghelp.dll", "msvcrt.dll"},
         {},
         {"dbghelp.dll"}},
        {"a delay-loaded DLL",
         MakeImage({"kernel32.dll"}, {"VERSION.dll"}),
         {"kernel32.dll"},
         {"VERSION.dll"},
         {"VERSION.dll"}},
        {"no MZ header", "PK" + good.substr(2), {}, {}, {}, false},
        {"cut off inside the headers", good.substr(0, 0x80), {}, {}, {}, false},
        {"cut off before its import table", good.substr(0, 0x210), {}, {}, {}, false},
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.description);
        const e2e::PeImports imports = ReadPeImports(c.image);
        EXPECT_EQ(imports.error.empty(), c.readable) << imports.error;
        if (!c.readable) {
            continue;
        }
        EXPECT_EQ(imports.imported, c.imported);
        EXPECT_EQ(imports.delay_loaded, c.delay_loaded);
        Names all = imports.imported;
        all.insert(all.end(), imports.delay_loaded.begin(), imports.delay_loaded.end());
        EXPECT_EQ(OutsideKnownDlls(all), c.outside);
    }
}

}  // namespace
