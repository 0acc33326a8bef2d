#pragma once
// Traces of calls for the error log, taken where a failure arose.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace shell {

// Return addresses of the calling thread, innermost first, without the `skip` innermost ones
// (this function itself is never listed).
std::vector<std::uint64_t> CaptureStack(int skip);

// Addresses of the frames of a thread stopped at `context` (a structured exception's
// context), innermost first; the first is the faulting instruction.
std::vector<std::uint64_t> UnwindFrom(const CONTEXT& context);

// The report lines for a trace: kTraceHeading, then one FrameLine per address. Return
// addresses are looked up one byte back, since a call to a function that does not return
// (__cxa_throw) may be the last instruction of its caller; `first_is_instruction` says that the
// first address is the faulting instruction itself (UnwindFrom).
std::vector<std::string> DescribeTrace(const std::vector<std::uint64_t>& addresses,
                                       bool first_is_instruction);

}  // namespace shell
