/*
 * Keeps parsed INI files in two process-wide registries and serves lookups from them. A load feeds
 * the file's text through a reader into a builder, stores the resulting sections in CONFIGS and
 * only then records the file's facts in FILES, and that last step makes the name count as loaded.
 * Changing the set of loaded names goes by FILES, while reading and setting options look in
 * CONFIGS alone. Lookups return pointers into the registries, so a caller must not keep one across
 * an unload, reload or clear of that config.
 */
#include "configini.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config_file.h"
#include "ini_reader.h"
#include "sections_builder.h"
#include "store_messages.h"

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

[[noreturn]] void Fail(std::string_view pattern, std::initializer_list<std::string_view> parts) {
    throw ConfigStoreError(Format(pattern, parts));
}

// The path can vanish or become unreadable after the existence check in load, so a failed stat
// still ends as a ConfigStoreError.
FileFactsRaw StatOrFail(std::string_view name, std::string_view path) {
    auto facts = StatPath(path);
    if (auto* failure = std::get_if<ReadFailure>(&facts)) {
        Fail(kUnableToRead, {name, path, failure->description});
    }
    return std::get<FileFactsRaw>(facts);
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
        // The file is read a piece at a time, each piece made into values before the next is
        // read. A path that exists but cannot be opened (a folder, a locked file) reads as an
        // empty file, so the caller sees missing options rather than a load failure.
        SectionsBuilder builder;
        IniReader reader(builder);
        std::optional<IniError> error;
        std::uint64_t read = 0;
        // Returning false stops the reading at the first syntax error; the error itself is kept in
        // `error`, outside the callback, and thrown below.
        const auto failure = ReadFileLines(path, [&](std::string_view lines) {
            error = reader.Read(lines);
            read += lines.size();
            builder.Progress(read, static_cast<std::uint64_t>(facts.size));
            return !error.has_value();
        });
        // Only a ReadFailure throws. Any other outcome goes on with whatever the builder holds,
        // which is how an unopenable path becomes a config without sections.
        if (failure) {
            if (const auto* unreadable = std::get_if<ReadFailure>(&*failure)) {
                Fail(kUnableToRead, {name, path, unreadable->description});
            }
        }
        if (!error) {
            error = reader.Finish();
        }
        if (error) {
            Fail(kUnableToRead, {name, path, error->description});
        }
        // Held rather than thrown at once, so that the sections are stored first.
        std::optional<OptionFailure> literal_failure = builder.Complete();
        // Options stored before a failing literal stay in place, though the name is not loaded.
        CONFIGS().InsertOrAssign(name, builder.Take());
        if (literal_failure) {
            Fail(kUnableToGetOption, {literal_failure->option, literal_failure->section, name,
                                      path, literal_failure->description});
        }
    }
    FileFacts file;
    file.InsertOrAssign("path", std::string(path));
    file.InsertOrAssign("size", facts.size);
    file.InsertOrAssign("last-modified", facts.last_modified);
    FILES().InsertOrAssign(name, std::move(file));
    return true;
}

// Sections kept from a load that failed on a literal have no entry in FILES, so they are refused
// here; a later load under that name replaces them, and clear() drops them.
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

// An empty name reloads every loaded config. The names are copied first because unload and load
// change FILES during the loop. A failure stops the rest: with a, b and c loaded and b's file
// gone, a is fresh, b is no longer loaded and c keeps its old values.
bool reload(std::string_view name) {
    std::vector<std::string> names;
    if (name.empty()) {
        for (const auto& [loaded_name, facts] : FILES()) {
            names.push_back(loaded_name.Str());
        }
    } else {
        names.emplace_back(name);
    }
    for (const std::string& each : names) {
        const FileFacts* facts = FILES().Find(each);
        if (!facts) {
            Fail("Config '%s' is not loaded.", {each});
        }
        // Copied before unload erases the facts it comes from; unload must come first because load
        // refuses a name that FILES still has.
        const std::string path = facts->Find("path")->AsText()->Str();
        unload(each);
        load(each, path);
    }
    return true;
}

bool loaded(std::string_view name) {
    return FILES().Contains(name);
}

// Replaces the value of an existing option and never creates one. The change lives in memory only,
// so a reload discards it.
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

// Goes down one level per argument and stops at the first empty one: get("a", "", "x") returns all
// sections of a and ignores "x".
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
    // An empty argument makes get return a map instead of a setting, which ends in kNone just as a
    // missing option does.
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
