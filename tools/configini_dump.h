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

// Loads each file under the name "config", as the program does, and prints one line per file:
//   FILE: ok
//   FILE: <the message of the failure, as the program's notice shows it>
// Returns 0 when every file loaded, 1 otherwise.
int CheckConfigs(const std::vector<std::string>& paths, std::ostream& out);

// Sets `option` of `section` in the file at `path` to `literal` (the literal's text as it will
// stand in the file, UTF-8; written in the file's code page), keeping every other byte, through
// the same edit and the same safe write as the settings window (the old file stays beside it as
// FILE.bak). Prints nothing and returns 0 when written; prints the reason as one line to `err`
// and returns 1 when refused, leaving the file as it was.
int SetOption(const std::string& path, const std::string& section, const std::string& option,
              const std::string& literal, std::ostream& err);

// Parses the arguments (an optional --raw or --check, then paths; or --set and its four) and
// runs DumpConfigs, CheckConfigs or SetOption; 2 on bad usage.
int RunDumpTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace tools
