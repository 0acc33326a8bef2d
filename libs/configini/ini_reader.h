#pragma once
// Reads the INI dialect of config.ini from decoded text into sections of raw option texts.

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace configini {

struct RawSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> options;  // lower-cased name, raw text
};

struct IniDocument {
    std::vector<RawSection> sections;  // file order, DEFAULT not among them
    std::vector<std::pair<std::string, std::string>> defaults;  // the DEFAULT section's options
};

struct IniError {
    std::string description;  // fills the last "%s" of "Unable to read config ..."
};

// `text` is UTF-8 (decoded from the file's code page); lines end at CR LF, LF or CR.
std::variant<IniDocument, IniError> ReadIni(std::string_view text);

}  // namespace configini
