/*
 * Builds the text lines of a failure report: one for each stack frame, and one that gives the kind
 * and message of a C++ or structured exception. The functions format only what they are passed and
 * share no changing state. Missing details shorten a line or select a more general wording rather
 * than fail.
 */
#include "failure_report.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace shell {

namespace {

std::string Hex(std::uint64_t value, int digits = 0) {
    char text[32];
    // `digits` is a minimum width filled with zeros: 5 with width 8 becomes 0x00000005, while
    // width 0 gives 0x5.
    std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

std::string LowerHex(std::uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace

// Module "app.exe" at offset 0x1a2b with symbol "main" at offset 0x1b gives "  #2 app.exe+0x1a2b
// main+0x1b" for index 2. Without a module the absolute address stands in its place.
std::string FrameLine(int index, const FrameInfo& frame) {
    std::string line = "  #" + std::to_string(index) + " ";
    if (frame.module.empty()) {
        line += LowerHex(frame.address);
    } else {
        line += frame.module + "+" + LowerHex(frame.module_offset);
    }
    if (frame.symbol && !frame.symbol->empty()) {
        line += " " + *frame.symbol + "+" + LowerHex(frame.symbol_offset);
    }
    return line;
}

std::string CxxFailureLine(std::string_view kind, std::string_view message) {
    std::string line(kind);
    line += ": ";
    line += message;
    return line;
}

std::string Demangle(const char* mangled) {
    if (mangled == nullptr) {
        return {};
    }
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so it has to be released with free, not
    // delete.
    const std::unique_ptr<char, decltype(&std::free)> readable(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    // Text that is not a valid mangled name is returned unchanged, so the report still shows
    // something.
    if (status != 0 || !readable) {
        return mangled;
    }
    return readable.get();
}

std::string_view ExceptionCodeName(std::uint32_t code) {
    struct Named {
        std::uint32_t code;
        std::string_view name;
    };
    static constexpr Named kNames[] = {
        {0xC0000005, "EXCEPTION_ACCESS_VIOLATION"},
        {0xC000008C, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
        {0x80000003, "EXCEPTION_BREAKPOINT"},
        {0x80000002, "EXCEPTION_DATATYPE_MISALIGNMENT"},
        {0xC000008D, "EXCEPTION_FLT_DENORMAL_OPERAND"},
        {0xC000008E, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
        {0xC000008F, "EXCEPTION_FLT_INEXACT_RESULT"},
        {0xC0000090, "EXCEPTION_FLT_INVALID_OPERATION"},
        {0xC0000091, "EXCEPTION_FLT_OVERFLOW"},
        {0xC0000092, "EXCEPTION_FLT_STACK_CHECK"},
        {0xC0000093, "EXCEPTION_FLT_UNDERFLOW"},
        {0x80000001, "EXCEPTION_GUARD_PAGE"},
        {0xC000001D, "EXCEPTION_ILLEGAL_INSTRUCTION"},
        {0xC0000006, "EXCEPTION_IN_PAGE_ERROR"},
        {0xC0000094, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
        {0xC0000095, "EXCEPTION_INT_OVERFLOW"},
        {0xC0000026, "EXCEPTION_INVALID_DISPOSITION"},
        {0xC0000008, "EXCEPTION_INVALID_HANDLE"},
        {0xC0000025, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
        {0xC0000096, "EXCEPTION_PRIV_INSTRUCTION"},
        {0x80000004, "EXCEPTION_SINGLE_STEP"},
        {0xC00000FD, "EXCEPTION_STACK_OVERFLOW"},
        {0xC0000409, "STATUS_STACK_BUFFER_OVERRUN"},
        {0xC0000374, "STATUS_HEAP_CORRUPTION"},
    };
    // The returned view points into a string literal and stays valid. An unlisted code gives an
    // empty view, which StructuredFailureLine replaces with a general phrase.
    for (const Named& named : kNames) {
        if (named.code == code) {
            return named.name;
        }
    }
    return {};
}

std::string StructuredFailureLine(std::uint32_t code, std::optional<std::uint64_t> operation,
                                  std::optional<std::uint64_t> address,
                                  std::uint64_t fault_address) {
    std::string_view name = ExceptionCodeName(code);
    std::string line(name.empty() ? std::string_view("Unknown exception") : name);
    line += " (" + Hex(code, 8) + "): ";
    // Only for these two codes do the first parameters mean an operation and a data address. Other
    // exceptions may carry parameters with other meanings, so they get just the place where they
    // were raised.
    const bool memory_fault = code == 0xC0000005 || code == 0xC0000006;
    if (memory_fault && operation && address) {
        switch (*operation) {
            case 0:
                line += "read of";
                break;
            case 1:
                line += "write to";
                break;
            // Windows reports 8 when data execution prevention stopped the instruction fetch.
            case 8:
                line += "execution of";
                break;
            default:
                line += "access to";
                break;
        }
        // For code 0xC0000005, operation 1 and address 0x10, the line reads
        // "EXCEPTION_ACCESS_VIOLATION (0xC0000005): write to address 0x0000000000000010", followed
        // by the instruction's address.
        line += " address " + Hex(*address, 16);
        line += " by the instruction at " + Hex(fault_address, 16);
        return line;
    }
    line += "raised at " + Hex(fault_address, 16);
    return line;
}

}  // namespace shell
