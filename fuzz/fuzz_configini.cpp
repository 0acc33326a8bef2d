// Feeds arbitrary bytes through everything that reads config.ini: the code page decoding, the
// INI reader, and the literal parser on every raw value and on the whole text at once. Any
// crash, hang, sanitizer report or broken invariant is a finding.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "ansi_text.h"
#include "ini_reader.h"
#include "literal_parser.h"

namespace {

// Errors must say something: their text ends up in the user's notice.
void ParseValue(std::string_view text) {
    auto parsed = configini::ParseLiteral(text);
    if (auto* error = std::get_if<configini::LiteralError>(&parsed)) {
        if (error->description.empty()) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text =
        configini::DecodeAnsi(std::string_view(reinterpret_cast<const char*>(data), size));
    ParseValue(text);
    auto read = configini::ReadIni(text);
    if (auto* error = std::get_if<configini::IniError>(&read)) {
        if (error->description.empty()) {
            std::abort();
        }
        return 0;
    }
    const auto& document = std::get<configini::IniDocument>(read);
    for (const auto& [name, raw] : document.defaults) {
        ParseValue(raw);
    }
    for (const auto& section : document.sections) {
        if (section.name.empty()) {
            std::abort();  // a header has at least one character between its brackets
        }
        for (const auto& [name, raw] : section.options) {
            if (name.empty()) {
                std::abort();  // a nameless option fails the read
            }
            ParseValue(raw);
        }
    }
    return 0;
}
