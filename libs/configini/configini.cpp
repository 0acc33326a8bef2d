#include "configini.h"

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "ansi_text.h"
#include "config_file.h"
#include "ini_reader.h"
#include "literal_parser.h"

namespace configini {
namespace {

// Never destroyed: the registry lives as long as the process, and taking a large one apart at
// exit would only cost time.
Registry& CONFIGS() {
    static Registry* const registry = new Registry;
    return *registry;
}

FilesRegistry& FILES() {
    static FilesRegistry* const files = new FilesRegistry;
    return *files;
}

// Fills each "%s" of `pattern` with the next of `parts`.
std::string Format(std::string_view pattern, std::initializer_list<std::string_view> parts) {
    std::string out;
    auto part = parts.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's' &&
            part != parts.end()) {
            out += *part++;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

[[noreturn]] void Fail(std::string_view pattern, std::initializer_list<std::string_view> parts) {
    throw ConfigStoreError(Format(pattern, parts));
}

constexpr std::string_view kUnableToRead = "Unable to read config '%s' at '%s': %s.";

FileFactsRaw StatOrFail(std::string_view name, std::string_view path) {
    auto facts = StatPath(path);
    if (auto* failure = std::get_if<ReadFailure>(&facts)) {
        Fail(kUnableToRead, {name, path, failure->description});
    }
    return std::get<FileFactsRaw>(facts);
}

// The file's text, decoded. A path that exists but cannot be opened (a folder, a locked file)
// reads as an empty file, so the caller sees missing options rather than a load failure. The
// bytes are gone once the text is made.
std::string ReadTextOrFail(std::string_view name, std::string_view path) {
    auto bytes = ReadFileBytes(path);
    if (auto* failure = std::get_if<ReadFailure>(&bytes)) {
        Fail(kUnableToRead, {name, path, failure->description});
    }
    const std::string* content = std::get_if<std::string>(&bytes);
    return content ? DecodeAnsi(*content) : std::string();
}

IniDocument ReadIniOrFail(std::string_view text, std::string_view name, std::string_view path) {
    auto read = ReadIni(text);
    if (auto* error = std::get_if<IniError>(&read)) {
        Fail(kUnableToRead, {name, path, error->description});
    }
    return std::get<IniDocument>(std::move(read));
}

void StoreOption(OptionMap& options, std::string_view option, std::string_view raw,
                 std::string_view section, std::string_view name, std::string_view path) {
    auto parsed = ParseLiteral(raw);
    if (auto* error = std::get_if<LiteralError>(&parsed)) {
        Fail("Unable to get option '%s' at section '%s' in config '%s' at '%s': %s.",
             {option, section, name, path, error->description});
    }
    options.InsertOrAssign(option, std::get<SettingValue>(std::move(parsed)));
}

// Builds CONFIGS[name] option by option, so that a failing literal leaves everything before it
// in place.
void StoreSections(const IniDocument& document, std::string_view name, std::string_view path) {
    SectionMap& sections = CONFIGS().InsertOrAssign(name, SectionMap{});
    for (const RawSection& section : document.sections) {
        OptionMap& options = sections.InsertOrAssign(section.name, OptionMap{});
        options.Reserve(section.options.size() + document.defaults.size());
        for (const auto& [option, raw] : section.options) {
            StoreOption(options, option, raw, section.name, name, path);
        }
        // Every option of the section's own is in the map by now, and only those.
        for (const auto& [option, raw] : document.defaults) {
            if (!options.Contains(option)) {
                StoreOption(options, option, raw, section.name, name, path);
            }
        }
    }
}

}  // namespace

bool load(std::string_view name, std::string_view path) {
    if (FILES().Contains(name)) {
        Fail("Config '%s' is already loaded at '%s'.", {name, path});
    }
    if (!PathExists(path)) {
        Fail("Config '%s' is not found at '%s'.", {name, path});
    }
    const FileFactsRaw facts = StatOrFail(name, path);
    {
        // The document refers to the text; both go once the values are stored.
        const std::string text = ReadTextOrFail(name, path);
        const IniDocument document = ReadIniOrFail(text, name, path);
        StoreSections(document, name, path);
    }
    FileFacts file;
    file.InsertOrAssign("path", std::string(path));
    file.InsertOrAssign("size", facts.size);
    file.InsertOrAssign("last-modified", facts.last_modified);
    FILES().InsertOrAssign(name, std::move(file));
    return true;
}

bool unload(std::string_view name) {
    if (!FILES().Contains(name)) {
        Fail("Config '%s' is not loaded.", {name});
    }
    try {
        FILES().Erase(name);
        CONFIGS().Erase(name);
    } catch (const std::exception& error) {
        Fail("Unable to unload config '%s': %s.", {name, error.what()});
    }
    return true;
}

bool reload(std::string_view name) {
    std::vector<std::string> names;
    if (name.empty()) {
        for (const auto& [loaded_name, facts] : FILES()) {
            names.push_back(loaded_name);
        }
    } else {
        names.emplace_back(name);
    }
    for (const std::string& each : names) {
        const FileFacts* facts = FILES().Find(each);
        if (!facts) {
            Fail("Config '%s' is not loaded.", {each});
        }
        const std::string path = *facts->Find("path")->AsText();
        unload(each);
        load(each, path);
    }
    return true;
}

bool loaded(std::string_view name) {
    return FILES().Contains(name);
}

bool set(std::string_view name, std::string_view section, std::string_view option,
         SettingValue value) {
    SectionMap* sections = CONFIGS().Find(name);
    if (!sections) {
        Fail("Unable to locate config '%s'.", {name});
    }
    OptionMap* options = sections->Find(section);
    if (!options) {
        Fail("Unable to locate section '%s' in config '%s'.", {section, name});
    }
    SettingValue* slot = options->Find(option);
    if (!slot) {
        Fail("Unable to locate option '%s' in section '%s' in config '%s'.",
             {option, section, name});
    }
    *slot = std::move(value);
    return true;
}

Lookup get(std::string_view name, std::string_view section, std::string_view option) {
    if (name.empty()) {
        return &CONFIGS();
    }
    const SectionMap* sections = CONFIGS().Find(name);
    if (!sections) {
        return std::monostate{};
    }
    if (section.empty()) {
        return sections;
    }
    const OptionMap* options = sections->Find(section);
    if (!options) {
        return std::monostate{};
    }
    if (option.empty()) {
        return options;
    }
    const SettingValue* found = options->Find(option);
    if (!found) {
        return std::monostate{};
    }
    return found;
}

Lookup info(std::string_view name, std::string_view header) {
    if (name.empty()) {
        return &FILES();
    }
    const FileFacts* facts = FILES().Find(name);
    if (!facts) {
        return std::monostate{};
    }
    if (header.empty()) {
        return facts;
    }
    const SettingValue* fact = facts->Find(header);
    if (!fact) {
        return std::monostate{};
    }
    return fact;
}

const SettingValue& value(std::string_view name, std::string_view section,
                          std::string_view option) {
    static const SettingValue kNone;
    const Lookup found = get(name, section, option);
    if (const auto* const* setting = std::get_if<const SettingValue*>(&found)) {
        return **setting;
    }
    return kNone;
}

void clear() {
    CONFIGS().Clear();
    FILES().Clear();
}

}  // namespace configini
