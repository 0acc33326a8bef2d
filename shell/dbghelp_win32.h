#pragma once
// dbghelp.dll for the names in a failure report, loaded only while the report is written and
// only from the system folder. It is not one of the DLLs that Windows always takes from there,
// so importing it would let a dbghelp.dll placed beside the exe load into the program at start.

#include <windows.h>

#include <dbghelp.h>

#include <cstdint>
#include <optional>
#include <string>

namespace shell {

class DbgHelp {
  public:
    // Loads it and prepares the symbols of the modules of this process. When either fails,
    // SymbolAt knows nothing and the report keeps its other names.
    DbgHelp();
    DbgHelp(const DbgHelp&) = delete;
    DbgHelp& operator=(const DbgHelp&) = delete;
    ~DbgHelp();

    struct Symbol {
        std::string name;  // as dbghelp gives it, undecorated where it could
        std::uint64_t address = 0;
    };
    // The symbol that holds `address`, if dbghelp knows one.
    std::optional<Symbol> SymbolAt(std::uint64_t address) const;

  private:
    // The declarations give the types only; the functions are reached through GetProcAddress.
    HMODULE library_ = nullptr;
    decltype(&::SymFromAddr) sym_from_addr_ = nullptr;
    decltype(&::SymCleanup) sym_cleanup_ = nullptr;
};

}  // namespace shell
