#pragma once
// The settings store: INI files read into one process-wide registry, each under a name the
// caller chooses, every option's text turned into a typed SettingValue.
//
// load(name, path) reads the file in the system's ANSI code page (ansi_text.h), splits it into
// sections and raw option texts by the INI dialect (ini_reader.h, which shows it by example),
// and parses each raw text as a literal (literal_parser.h: which literal forms are accepted and
// where they differ from Python). Sections keep file order; each section's own options come
// first, then the DEFAULT section's options that it lacks. A literal that fails ends the load
// but leaves the options stored before it in place, without marking the name loaded.
//
// A path that exists but cannot be opened (a folder, a file locked by another program) loads
// as a config without sections: the caller then finds its options missing and says so.
//
// Two registries back the operations: CONFIGS (name -> sections -> options -> value) and FILES
// (name -> "path", "size", "last-modified"); a name is loaded exactly when FILES has it.
// Nothing is ever written back to a file.
//
// The registry is written during start-up only; afterwards it is read from two threads, so it
// has no lock.

#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "ordered_map.h"
#include "setting_value.h"

namespace configini {

class ConfigStoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

using OptionMap = OrderedMap<SettingValue>;  // option name -> value, file order
using SectionMap = OrderedMap<OptionMap>;    // section name -> options, file order
using Registry = OrderedMap<SectionMap>;     // config name -> sections, load order
// "path", "size", "last-modified". A type of its own, so that a Lookup tells a config's facts
// apart from a section's options, and the files registry apart from a config's sections.
struct FileFacts : OrderedMap<SettingValue> {};
using FilesRegistry = OrderedMap<FileFacts>;  // config name -> facts, load order

// What get() and info() hand out: the registry's own maps and values, never copies. An empty
// result (std::monostate) stands for the empty value.
using Lookup = std::variant<std::monostate, const Registry*, const SectionMap*, const OptionMap*,
                            const FilesRegistry*, const FileFacts*, const SettingValue*>;

// Each throws ConfigStoreError with the texts the user sees in notices.
bool load(std::string_view name, std::string_view path);
bool unload(std::string_view name);
bool reload(std::string_view name = {});
bool loaded(std::string_view name);
bool set(std::string_view name, std::string_view section, std::string_view option,
         SettingValue value);

// An argument left out or given as "" counts as not given.
Lookup get(std::string_view name = {}, std::string_view section = {}, std::string_view option = {});
Lookup info(std::string_view name = {}, std::string_view header = {});

// The value of one option, or the empty value when the config, section or option is missing.
const SettingValue& value(std::string_view name, std::string_view section, std::string_view option);

// Empties both registries. For tests and tools that load many files in one process.
void clear();

}  // namespace configini
