/*
 * Binds to the system's dbghelp.dll at run time and uses it to name addresses in this process. The
 * constructor stores the function pointers only after every step has succeeded, so a null
 * sym_from_addr_ stands for any earlier failure and SymbolAt then returns nothing. The destructor
 * undoes what was done, in reverse order.
 */
#include "dbghelp_win32.h"

namespace shell {

namespace {

// GetProcAddress hands back a generic function pointer; the cast to the real signature goes
// through void* so that the compiler does not warn about incompatible function types.
template <typename Function>
Function Lookup(HMODULE library, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

}  // namespace

DbgHelp::DbgHelp() {
    library_ = LoadLibraryExW(L"dbghelp.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (library_ == nullptr) {
        return;
    }
    const auto sym_set_options = Lookup<decltype(&::SymSetOptions)>(library_, "SymSetOptions");
    const auto sym_initialize = Lookup<decltype(&::SymInitialize)>(library_, "SymInitialize");
    const auto sym_from_addr = Lookup<decltype(&::SymFromAddr)>(library_, "SymFromAddr");
    const auto sym_cleanup = Lookup<decltype(&::SymCleanup)>(library_, "SymCleanup");
    if (sym_set_options == nullptr || sym_initialize == nullptr || sym_from_addr == nullptr ||
        sym_cleanup == nullptr) {
        return;
    }
    // Set before initialising, because TRUE below makes SymInitialize go through the loaded
    // modules, and deferred loading has to be in force by then.
    sym_set_options(SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS | SYMOPT_FAIL_CRITICAL_ERRORS);
    if (!sym_initialize(GetCurrentProcess(), nullptr, TRUE)) {
        return;
    }
    sym_from_addr_ = sym_from_addr;
    sym_cleanup_ = sym_cleanup;
}

DbgHelp::~DbgHelp() {
    // Cleanup runs code inside the library, so it must come before FreeLibrary.
    if (sym_cleanup_ != nullptr) {
        sym_cleanup_(GetCurrentProcess());
    }
    if (library_ != nullptr) {
        FreeLibrary(library_);
    }
}

std::optional<DbgHelp::Symbol> DbgHelp::SymbolAt(std::uint64_t address) const {
    if (sym_from_addr_ == nullptr) {
        return std::nullopt;
    }
    // SYMBOL_INFO ends in a one-character name array; the extra bytes give longer names room.
    // SizeOfStruct must still state the bare structure's size.
    alignas(SYMBOL_INFO) char buffer[sizeof(SYMBOL_INFO) + MAX_SYM_NAME];
    auto* symbol = reinterpret_cast<SYMBOL_INFO*>(buffer);
    symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
    symbol->MaxNameLen = MAX_SYM_NAME;
    DWORD64 displacement = 0;
    if (!sym_from_addr_(GetCurrentProcess(), address, &displacement, symbol)) {
        return std::nullopt;
    }
    return Symbol{std::string(symbol->Name, symbol->NameLen), symbol->Address};
}

}  // namespace shell
