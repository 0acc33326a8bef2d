#pragma once
// The body of configini_dump, apart from how each platform hands over its arguments.

#include <ostream>
#include <string>
#include <vector>

namespace tools {

enum class DumpMode {
    kValues,    // load() each file and print the typed values
    kRawTexts,  // only read the INI dialect and print each option's raw text
};

// Prints one JSON line per path, in the order given:
//   {"ok":true,"sections":[["section",[["option",V],...]],...]}
//   {"ok":false,"message":"..."}
// Returns 0 when every file loaded, 1 otherwise.
int DumpConfigs(const std::vector<std::string>& paths, DumpMode mode, std::ostream& out);

// Parses the arguments (an optional --raw, then paths) and runs DumpConfigs; 2 on bad usage.
int RunDumpTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace tools
