/*
 * Turns the raw bytes of a PE32+ file into the two lists of DLL names it asks for, and sorts out
 * those that are not known DLLs. Image checks the headers and keeps the section table, by which
 * later reads turn image addresses into file offsets. ReadPeImports opens the image first, then
 * lets Walk go through the import table and the delay-import table with a different descriptor
 * type each time. Reads that miss the bytes come back as an empty optional, which the callers turn
 * into an error text.
 */
#include "pe_imports.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace e2e {

namespace {

// Reads a T at `offset`, or nothing when it does not fit.
template <typename T>
std::optional<T> At(std::string_view bytes, std::size_t offset) {
    // The offset is compared first so that the subtraction cannot wrap below zero. With 10 bytes,
    // offset 8 and a 4-byte T, 10 - 8 = 2 is less than 4 and nothing is read.
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) {
        return std::nullopt;
    }
    T value;
    // Copied rather than cast, since the offset in the file need not be aligned for T.
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// Holds only a view of the bytes, so the caller's buffer must outlive it. The other methods give
// answers only after Open has returned true.
class Image {
  public:
    explicit Image(std::string_view bytes) : bytes_(bytes) {}

    // Reads the headers; false (with error set) when they are not those of a PE32+ image.
    bool Open(std::string& error) {
        const auto dos = At<IMAGE_DOS_HEADER>(bytes_, 0);
        if (!dos || dos->e_magic != IMAGE_DOS_SIGNATURE) {
            error = "no MZ header";
            return false;
        }
        // A negative e_lfanew becomes a huge offset in the cast, which At refuses like one past
        // the end.
        const auto nt = At<IMAGE_NT_HEADERS64>(bytes_, static_cast<std::size_t>(dos->e_lfanew));
        if (!nt || nt->Signature != IMAGE_NT_SIGNATURE) {
            error = "no PE header";
            return false;
        }
        if (nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
            error = "not a PE32+ image";
            return false;
        }
        nt_ = *nt;
        // The section table follows the optional header, whose length the file states itself;
        // sizeof(IMAGE_NT_HEADERS64) would be wrong for a shorter or longer one.
        const std::size_t sections = static_cast<std::size_t>(dos->e_lfanew) +
                                     offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                                     nt->FileHeader.SizeOfOptionalHeader;
        for (WORD index = 0; index < nt->FileHeader.NumberOfSections; ++index) {
            const auto section =
                At<IMAGE_SECTION_HEADER>(bytes_, sections + index * sizeof(IMAGE_SECTION_HEADER));
            if (!section) {
                error = "section table cut short";
                return false;
            }
            sections_.push_back(*section);
        }
        return true;
    }

    const IMAGE_DATA_DIRECTORY* Directory(int entry) const {
        // An image may declare fewer directories than the array has room for; entries past that
        // count are not directories. Null therefore means that the image has no such table, which
        // is no error.
        if (static_cast<DWORD>(entry) >= nt_.OptionalHeader.NumberOfRvaAndSizes ||
            nt_.OptionalHeader.DataDirectory[entry].VirtualAddress == 0) {
            return nullptr;
        }
        return &nt_.OptionalHeader.DataDirectory[entry];
    }

    ULONGLONG ImageBase() const { return nt_.OptionalHeader.ImageBase; }

    // Where in the file the image's address `rva` lies.
    std::optional<std::size_t> Offset(ULONGLONG rva) const {
        for (const IMAGE_SECTION_HEADER& section : sections_) {
            // Either size can be the larger: raw data is padded to the file alignment, while a
            // section may also take more room in memory than in the file.
            const DWORD size = std::max(section.Misc.VirtualSize, section.SizeOfRawData);
            if (rva >= section.VirtualAddress && rva - section.VirtualAddress < size) {
                // For a section at address 0x2000 with its data at 0x800 in the file, rva 0x2010
                // gives 0x800 + 0x10 = 0x810.
                return section.PointerToRawData + (rva - section.VirtualAddress);
            }
        }
        return std::nullopt;
    }

    template <typename T>
    std::optional<T> Read(ULONGLONG rva) const {
        const std::optional<std::size_t> offset = Offset(rva);
        return offset ? At<T>(bytes_, *offset) : std::nullopt;
    }

    std::optional<std::string> Text(ULONGLONG rva) const {
        const std::optional<std::size_t> offset = Offset(rva);
        // A section header can claim more than the file holds, so the offset is checked against
        // the bytes as well.
        if (!offset || *offset >= bytes_.size()) {
            return std::nullopt;
        }
        const std::size_t end = bytes_.find('\0', *offset);
        // A name that runs to the end of the bytes without a terminator is refused, not cut.
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        return std::string(bytes_.substr(*offset, end - *offset));
    }

  private:
    std::string_view bytes_;
    IMAGE_NT_HEADERS64 nt_{};
    std::vector<IMAGE_SECTION_HEADER> sections_;
};

bool IsZero(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::all_of(bytes, bytes + size, [](unsigned char b) { return b == 0; });
}

// Walks a table of descriptors that ends in an all-zero one, handing each to `name_of`.
template <typename Descriptor, typename NameOf>
bool Walk(const Image& image, const IMAGE_DATA_DIRECTORY* directory, NameOf name_of,
          std::vector<std::string>& names, std::string& error) {
    if (directory == nullptr) {
        return true;
    }
    // The directory's Size is not consulted: the loop ends at the zero descriptor, or with an
    // error at the first one that cannot be read.
    for (ULONGLONG rva = directory->VirtualAddress;; rva += sizeof(Descriptor)) {
        const std::optional<Descriptor> descriptor = image.Read<Descriptor>(rva);
        if (!descriptor) {
            error = "import table runs off the image";
            return false;
        }
        if (IsZero(&*descriptor, sizeof(Descriptor))) {
            return true;
        }
        const std::optional<std::string> name = image.Text(name_of(*descriptor));
        if (!name) {
            error = "import names a DLL outside the image";
            return false;
        }
        // Names gathered before a later error stay in the list, so a caller has to look at the
        // error before relying on it.
        names.push_back(*name);
    }
}

}  // namespace

PeImports ReadPeImports(std::string_view bytes) {
    PeImports imports;
    Image image(bytes);
    if (!image.Open(imports.error)) {
        return imports;
    }
    if (!Walk<IMAGE_IMPORT_DESCRIPTOR>(
            image, image.Directory(IMAGE_DIRECTORY_ENTRY_IMPORT),
            [](const IMAGE_IMPORT_DESCRIPTOR& d) { return ULONGLONG{d.Name}; }, imports.imported,
            imports.error)) {
        return imports;
    }
    // Old linkers wrote the delay-load name as an address rather than an offset in the image.
    const ULONGLONG base = image.ImageBase();
    // The result needs no check here, because Walk has already put any failure into imports.error
    // and imports is returned either way.
    Walk<IMAGE_DELAYLOAD_DESCRIPTOR>(
        image, image.Directory(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT),
        [base](const IMAGE_DELAYLOAD_DESCRIPTOR& d) {
            return d.Attributes.RvaBased ? ULONGLONG{d.DllNameRVA} : d.DllNameRVA - base;
        },
        imports.delay_loaded, imports.error);
    return imports;
}

const std::vector<std::string_view>& KnownDlls() {
    // Entries must be in lower case, as OutsideKnownDlls lowers a name before it looks for it
    // here.
    static const std::vector<std::string_view> known = {
        "advapi32.dll", "clbcatq.dll",  "combase.dll", "comdlg32.dll", "coml2.dll",
        "difxapi.dll",  "gdi32.dll",    "gdiplus.dll", "imagehlp.dll", "imm32.dll",
        "kernel32.dll", "msctf.dll",    "msvcrt.dll",  "normaliz.dll", "nsi.dll",
        "ole32.dll",    "oleaut32.dll", "psapi.dll",   "rpcrt4.dll",   "sechost.dll",
        "setupapi.dll", "shcore.dll",   "shell32.dll", "shlwapi.dll",  "user32.dll",
        "wldap32.dll",  "ws2_32.dll",
    };
    return known;
}

std::vector<std::string> OutsideKnownDlls(const std::vector<std::string>& dlls) {
    std::vector<std::string> outside;
    for (const std::string& dll : dlls) {
        std::string lower = dll;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
            // Only A to Z are changed, so the locale has no say: "KERNEL32.dll" is found as
            // "kernel32.dll".
            return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        });
        if (std::find(KnownDlls().begin(), KnownDlls().end(), lower) == KnownDlls().end()) {
            // The name goes out in its original spelling; order and duplicates are kept.
            outside.push_back(dll);
        }
    }
    return outside;
}

}  // namespace e2e
