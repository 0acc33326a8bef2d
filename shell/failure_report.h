#pragma once
// The lines of a failure report in the error log: the trace of calls, innermost first, then
// one line with the failure's kind and message. For example
//
//   Trace of calls (innermost first):
//     #0 tarrowind.exe+0x1a2b3 supervision::Check(...)+0x4f
//     #1 tarrowind.exe+0x1c001
//     #2 KERNEL32.dll+0x1d4e3 BaseThreadInitThunk+0x13
//   std::runtime_error: what() of the exception
//
//   ...
//   EXCEPTION_ACCESS_VIOLATION (0xC0000005): write at address 0x0000000000000010

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

inline constexpr std::string_view kTraceHeading = "Trace of calls (innermost first):";

struct FrameInfo {
    std::uint64_t address = 0;
    std::string module;  // file name only; empty when no module holds the address
    std::uint64_t module_offset = 0;
    std::optional<std::string> symbol;  // demangled where possible
    std::uint64_t symbol_offset = 0;
};

// "  #<index> <module>+0x<offset>[ <symbol>+0x<offset>]"; an address outside every module
// shows as "  #<index> 0x<address>".
std::string FrameLine(int index, const FrameInfo& frame);

// "<kind>: <message>" of an uncaught C++ exception.
std::string CxxFailureLine(std::string_view kind, std::string_view message);

// The readable name of a C++ type from its mangled name (typeid().name()); the mangled text
// itself when it cannot be demangled.
std::string Demangle(const char* mangled);

// "EXCEPTION_ACCESS_VIOLATION" and the like; empty for a code without a known name.
std::string_view ExceptionCodeName(std::uint32_t code);

// The line for a structured exception: its name and code, then what it was about. For an
// access violation or an in-page error `operation` is the first exception parameter (0 read,
// 1 write, 8 execute) and `address` the second; other codes ignore both.
std::string StructuredFailureLine(std::uint32_t code, std::optional<std::uint64_t> operation,
                                  std::optional<std::uint64_t> address,
                                  std::uint64_t fault_address);

}  // namespace shell
