// Edits arbitrary text as config.ini: the first three bytes pick the section, the option and
// the new literal, the rest is the file. A text that does not load must be refused with the
// load's own message; for one that loads, the edit must keep everything that the unit tests'
// property names (config_edit_property.h): the same reading with one option changed, every
// other line kept byte for byte. Any crash, sanitizer report or broken property is a finding.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ansi_text.h"
#include "config_edit.h"
#include "config_edit_property.h"
#include "ini_reader.h"
#include "literal_parser.h"

namespace {

[[noreturn]] void Finding(const std::string& what) {
    std::fprintf(stderr, "fuzz_config_edit: %s\n", what.c_str());
    std::abort();
}

constexpr const char* kLiterals[] = {
    "60", "True", "''", "r'C:\\Games\\uMod\\uMod.exe'", "r\"C:\\Player's\\caf\xC3\xA9.exe\"",
    "[1, (2, 3)]", "'x' # a comment", "-0x1F",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 3, size - 3);
    const auto loaded = configini::LoadText(bytes, "config", "config.ini");
    if (const auto* refusal = std::get_if<configini::Refusal>(&loaded)) {
        auto edited = configini::EditOption(bytes, "keepalive", "interval", "60", "config.ini");
        const auto* edit_refusal = std::get_if<configini::Refusal>(&edited);
        if (!edit_refusal || edit_refusal->reason != refusal->reason) {
            Finding("a text that does not load was not refused with the load's message");
        }
        return 0;
    }
    auto read = configini::ReadIni(configini::DecodeAnsi(bytes));
    const auto* document = std::get_if<configini::IniDocument>(&read);
    if (!document) {
        Finding("a text that loads does not read");
    }
    // DEFAULT, the file's sections, and one the file lacks.
    std::vector<std::pair<std::string, const std::vector<configini::RawOption>*>> sections;
    sections.emplace_back("DEFAULT", &document->defaults);
    for (const auto& section : document->sections) {
        sections.emplace_back(std::string(section.name), &section.options);
    }
    const std::vector<configini::RawOption> none;
    sections.emplace_back("zz new section", &none);
    const auto& [section, options] = sections[data[0] % sections.size()];
    // One of its options or one it lacks; the literal from the table or the value it has.
    const std::size_t pick = data[1] % (options->size() + 1);
    const std::string option = pick < options->size() ? std::string((*options)[pick].name)
                                                      : std::string("zz_added");
    std::string literal = kLiterals[data[2] % std::size(kLiterals)];
    // The value it has, when that is a literal at all: a DEFAULT value that no section takes
    // is never parsed, so a file may load with one that does not.
    if (pick < options->size() && data[2] >= 0x80 &&
        (*options)[pick].value.find('\n') == std::string_view::npos &&
        std::holds_alternative<configini::SettingValue>(
            configini::ParseLiteral((*options)[pick].value))) {
        literal = std::string((*options)[pick].value);
    }
    if (auto broken = editcheck::CheckEdit(bytes, section, option, literal)) {
        Finding(section + "/" + option + " = " + literal + ": " + *broken);
    }
    return 0;
}
