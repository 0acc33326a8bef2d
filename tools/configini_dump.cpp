#include "configini_dump.h"

#include <string_view>
#include <unordered_set>
#include <variant>

#include "ansi_text.h"
#include "config_file.h"
#include "configini.h"
#include "ini_reader.h"
#include "value_json.h"

namespace tools {
namespace {

std::string Failure(std::string_view message) {
    return "{\"ok\":false,\"message\":" + JsonString(message) + "}";
}

std::string SectionsJson(const configini::SectionMap& sections) {
    std::string out = "{\"ok\":true,\"sections\":[";
    bool first_section = true;
    for (const auto& [section, options] : sections) {
        out += first_section ? "[" : ",[";
        first_section = false;
        out += JsonString(section) + ",[";
        bool first_option = true;
        for (const auto& [option, value] : options) {
            out += first_option ? "[" : ",[";
            first_option = false;
            out += JsonString(option) + "," + ValueToJson(value) + "]";
        }
        out += "]]";
    }
    return out + "]}";
}

std::string LoadedJson(const std::string& path) {
    try {
        configini::load(path, path);
    } catch (const configini::ConfigStoreError& error) {
        return Failure(error.what());
    }
    const auto sections = std::get<const configini::SectionMap*>(configini::get(path));
    return SectionsJson(*sections);
}

// The INI dialect alone, with DEFAULT's options merged the way load() merges them, but every
// value left as its raw text.
std::string RawJson(const std::string& path) {
    auto bytes = configini::ReadFileBytes(path);
    if (auto* failure = std::get_if<configini::ReadFailure>(&bytes)) {
        return Failure(failure->description);
    }
    const std::string* content = std::get_if<std::string>(&bytes);
    auto read = configini::ReadIni(content ? configini::DecodeAnsi(*content) : std::string());
    if (auto* error = std::get_if<configini::IniError>(&read)) {
        return Failure(error->description);
    }
    const auto& document = std::get<configini::IniDocument>(read);
    configini::SectionMap sections;
    for (const auto& section : document.sections) {
        configini::OptionMap& options = sections.InsertOrAssign(section.name, {});
        for (const auto& [option, raw] : section.options) {
            options.InsertOrAssign(option, raw);
        }
        for (const auto& [option, raw] : document.defaults) {
            if (!options.Contains(option)) {
                options.InsertOrAssign(option, raw);
            }
        }
    }
    return SectionsJson(sections);
}

}  // namespace

int DumpConfigs(const std::vector<std::string>& paths, DumpMode mode, std::ostream& out) {
    int status = 0;
    for (const std::string& path : paths) {
        const std::string line = mode == DumpMode::kValues ? LoadedJson(path) : RawJson(path);
        if (line.starts_with("{\"ok\":false")) {
            status = 1;
        }
        out << line << '\n';
    }
    out.flush();
    return status;
}

int RunDumpTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    std::vector<std::string> paths = arguments;
    DumpMode mode = DumpMode::kValues;
    if (!paths.empty() && paths.front() == "--raw") {
        mode = DumpMode::kRawTexts;
        paths.erase(paths.begin());
    }
    if (paths.empty()) {
        err << "usage: configini_dump [--raw] file.ini...\n"
               "Prints one JSON line per file: the sections, options and values that the\n"
               "settings store makes of it, or its failure message. --raw prints each\n"
               "option's raw text instead of its value.\n";
        return 2;
    }
    return DumpConfigs(paths, mode, out);
}

}  // namespace tools
