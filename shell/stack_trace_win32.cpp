#include "stack_trace_win32.h"

#include <optional>
#include <utility>

#include "coff_symbols.h"
#include "dbghelp_win32.h"
#include "failure_report.h"
#include "module_path_win32.h"
#include "wide_text_win32.h"

namespace shell {

namespace {

constexpr int kMaxFrames = 64;

// x64 stacks unwind by the tables in each module's .pdata, which MinGW emits as well; a frame
// with no table entry is a leaf whose return address sits right at the stack pointer.
std::vector<std::uint64_t> Unwind(CONTEXT context, int skip) {
    std::vector<std::uint64_t> addresses;
    for (int depth = 0; depth < kMaxFrames + skip; ++depth) {
        const DWORD64 pc = context.Rip;
        if (pc == 0) {
            break;
        }
        if (depth >= skip) {
            addresses.push_back(pc);
        }
        DWORD64 image_base = 0;
        PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(pc, &image_base, nullptr);
        if (function == nullptr) {
            if (context.Rsp == 0) {
                break;
            }
            context.Rip = *reinterpret_cast<const DWORD64*>(context.Rsp);
            context.Rsp += 8;
            continue;
        }
        void* handler_data = nullptr;
        DWORD64 establisher_frame = 0;
        RtlVirtualUnwind(UNW_FLAG_NHANDLER, image_base, pc, function, &context, &handler_data,
                         &establisher_frame, nullptr);
    }
    return addresses;
}

std::string ReadWholeFile(const std::wstring& path) {
    std::string bytes;
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return bytes;
    }
    // Straight into the heap: the thread that reports may have little stack left.
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart < (1LL << 30)) {
        bytes.resize(static_cast<std::size_t>(size.QuadPart));
        DWORD got = 0;
        if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) {
            got = 0;
        }
        bytes.resize(got);
    }
    CloseHandle(file);
    return bytes;
}

// COFF function tables of the modules met in one trace, each read from disk once.
class CoffCache {
  public:
    const std::vector<CoffFunction>& For(HMODULE module, const std::wstring& path) {
        for (const auto& [known, functions] : tables_) {
            if (known == module) {
                return functions;
            }
        }
        tables_.emplace_back(module, ReadCoffFunctions(ReadWholeFile(path)));
        return tables_.back().second;
    }

  private:
    std::vector<std::pair<HMODULE, std::vector<CoffFunction>>> tables_;
};

std::string Readable(const std::string& name) {
    // Names from symbol tables of MinGW code arrive mangled.
    return name.rfind("_Z", 0) == 0 ? Demangle(name.c_str()) : name;
}

FrameInfo Describe(std::uint64_t address, bool is_return_address, const DbgHelp& dbghelp,
                   CoffCache& coff) {
    FrameInfo frame;
    std::wstring module_path;
    frame.address = address;
    HMODULE module = nullptr;
    if (GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(address), &module) &&
        module != nullptr) {
        module_path = ModulePathWide(module);
        const std::size_t slash = module_path.find_last_of(L"\\/");
        frame.module =
            FromWide(slash == std::wstring::npos ? module_path : module_path.substr(slash + 1));
        frame.module_offset = address - reinterpret_cast<std::uint64_t>(module);
    }

    // A return address points past the call, possibly into the next function: look up the
    // byte before it.
    const DWORD64 lookup = is_return_address ? address - 1 : address;
    if (const std::optional<DbgHelp::Symbol> symbol = dbghelp.SymbolAt(lookup)) {
        frame.symbol = Readable(symbol->name);
        frame.symbol_offset = address - symbol->address;
        return frame;
    }
    if (module != nullptr && !module_path.empty()) {
        const auto rva = static_cast<std::uint32_t>(lookup - reinterpret_cast<DWORD64>(module));
        if (const auto named = NearestFunction(coff.For(module, module_path), rva)) {
            frame.symbol = Readable(named->name);
            frame.symbol_offset = named->offset + (address - lookup);
        }
    }
    return frame;
}

}  // namespace

std::vector<std::uint64_t> CaptureStack(int skip) {
    CONTEXT context{};
    RtlCaptureContext(&context);
    // The context is this function's own; skip it as well.
    return Unwind(context, skip + 1);
}

std::vector<std::uint64_t> UnwindFrom(const CONTEXT& context) {
    return Unwind(context, 0);
}

std::vector<std::string> DescribeTrace(const std::vector<std::uint64_t>& addresses,
                                       bool first_is_instruction) {
    // Names are a bonus: dbghelp first (system modules; DWARF under Wine), then the module's own
    // COFF symbol table; without either every frame still shows module+offset.
    const DbgHelp dbghelp;
    CoffCache coff;
    std::vector<std::string> lines{std::string(kTraceHeading)};
    for (std::size_t index = 0; index < addresses.size(); ++index) {
        lines.push_back(FrameLine(
            static_cast<int>(index),
            Describe(addresses[index], index > 0 || !first_is_instruction, dbghelp, coff)));
    }
    return lines;
}

}  // namespace shell
