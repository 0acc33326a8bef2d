/*
 * Checks the lines that describe a failure: stack frames, C++ exceptions and Windows structured
 * exceptions. The functions take plain values, so no case has to crash or walk a real stack.
 * Demangle turns the compiler's type names into readable ones, the form CxxFailureLine is given
 * here, and the names ExceptionCodeName knows also appear at the start of StructuredFailureLine's
 * text.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <typeinfo>

#include "failure_report.h"

namespace {

namespace sample {
// Sits inside the unnamed namespace so that its readable name must include "(anonymous
// namespace)".
struct Failure {};
}  // namespace sample

TEST(FrameLine, ShowsModuleAndOffsetThenTheSymbolWhereKnown) {
    struct Case {
        shell::FrameInfo frame;
        const char* expected;
    };
    // An empty symbol name is treated like a missing one and leaves only module and offset. With
    // no module name, the raw address is printed instead, since an offset would have nothing to
    // refer to.
    const Case cases[] = {
        {{0x140001a2b3, "tarrowind.exe", 0x1a2b3, std::nullopt, 0}, "  #3 tarrowind.exe+0x1a2b3"},
        {{0x140001a2b3, "tarrowind.exe", 0x1a2b3, "supervision::Check()", 0x4f},
         "  #3 tarrowind.exe+0x1a2b3 supervision::Check()+0x4f"},
        {{0x7ffe0000, "", 0, std::nullopt, 0}, "  #3 0x7ffe0000"},
        {{0x1000, "KERNEL32.dll", 0x0, std::string(), 0}, "  #3 KERNEL32.dll+0x0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(shell::FrameLine(3, c.frame), c.expected);
    }
}

TEST(CxxFailureLine, IsKindColonMessage) {
    EXPECT_EQ(shell::CxxFailureLine("std::runtime_error", "boom"), "std::runtime_error: boom");
}

// Relies on typeid names in the Itanium C++ ABI's mangled form, as GCC and Clang give them, where
// int is just "i".
TEST(Demangle, TurnsTypeNamesIntoSourceNames) {
    EXPECT_EQ(shell::Demangle(typeid(std::runtime_error).name()), "std::runtime_error");
    EXPECT_EQ(shell::Demangle(typeid(sample::Failure).name()),
              "(anonymous namespace)::sample::Failure");
    EXPECT_EQ(shell::Demangle(typeid(int).name()), "int");
}

TEST(Demangle, LeavesTextThatIsNoMangledNameAsItIs) {
    EXPECT_EQ(shell::Demangle("not a mangled name"), "not a mangled name");
    // A null name gives an empty string, so the result can be used as text without a check.
    EXPECT_EQ(shell::Demangle(nullptr), "");
}

TEST(ExceptionCodeName, NamesTheCommonCodes) {
    struct Case {
        std::uint32_t code;
        const char* name;
    };
    // A code without a known name gives an empty string; the structured line prints "Unknown
    // exception" in such a case.
    const Case cases[] = {
        {0xC0000005, "EXCEPTION_ACCESS_VIOLATION"}, {0xC0000094, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
        {0xC00000FD, "EXCEPTION_STACK_OVERFLOW"},   {0xC000001D, "EXCEPTION_ILLEGAL_INSTRUCTION"},
        {0x80000003, "EXCEPTION_BREAKPOINT"},       {0x12345678, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shell::ExceptionCodeName(c.code), c.name);
    }
}

TEST(StructuredFailureLine, TellsTheAccessAndTheAddress) {
    struct Case {
        std::uint32_t code;
        std::optional<std::uint64_t> operation;
        std::optional<std::uint64_t> address;
        const char* expected;
    };
    // Operations 0, 1 and 8 are read, write and execution, and are described only for access
    // violations and in-page errors. The division case passes both values as 0, which is not the
    // same as absent, and still gets the plain "raised at" form, so the code decides too.
    const Case cases[] = {
        {0xC0000005, 0, 0x10,
         "EXCEPTION_ACCESS_VIOLATION (0xC0000005): read of address 0x0000000000000010 by the "
         "instruction at 0x0000000140001234"},
        {0xC0000005, 1, 0x0,
         "EXCEPTION_ACCESS_VIOLATION (0xC0000005): write to address 0x0000000000000000 by the "
         "instruction at 0x0000000140001234"},
        {0xC0000005, 8, 0xdeadbeef,
         "EXCEPTION_ACCESS_VIOLATION (0xC0000005): execution of address 0x00000000DEADBEEF by "
         "the instruction at 0x0000000140001234"},
        {0xC0000006, 0, 0x20,
         "EXCEPTION_IN_PAGE_ERROR (0xC0000006): read of address 0x0000000000000020 by the "
         "instruction at 0x0000000140001234"},
        {0xC0000005, std::nullopt, std::nullopt,
         "EXCEPTION_ACCESS_VIOLATION (0xC0000005): raised at 0x0000000140001234"},
        {0xC0000094, 0, 0,
         "EXCEPTION_INT_DIVIDE_BY_ZERO (0xC0000094): raised at 0x0000000140001234"},
        {0xE0434352, std::nullopt, std::nullopt,
         "Unknown exception (0xE0434352): raised at 0x0000000140001234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // The instruction address is the same in each case and is padded to 16 digits, the
        // exception code to 8.
        EXPECT_EQ(shell::StructuredFailureLine(c.code, c.operation, c.address, 0x140001234),
                  c.expected);
    }
}

}  // namespace
