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
#include "literal_parser.h"
#include "literal_shortcut.h"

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

// Turns each option into its value while the file is read, so that neither the file nor its
// text is kept beside the values. What it builds goes into CONFIGS only after the whole file has
// been read without fault, since such a fault must change nothing; a failing literal then
// still leaves the options before it in place, in the order in which load() stores options:
// each section's own, then the DEFAULT options that it lacks.
class SectionsBuilder final : public IniHandler {
  public:
    void OnSection(std::string_view section) override {
        if (failure_) {
            return;  // nothing after a failing option is stored
        }
        StoreCurrent();
        current_section_ = section;
        in_section_ = true;
    }

    void OnOption(std::string_view option, std::string_view raw, bool in_default) override {
        if (in_default) {
            defaults_.emplace_back(std::string(option), std::string(raw));
            return;
        }
        if (failure_) {
            return;
        }
        // Read where it is kept, as ParseLiteral would read it: most values take the shortcut.
        SettingValue& value = current_options_.emplace_back(option, SettingValue()).second;
        if (ReadCommonLiteral(raw, pool_.get(), value)) {
            return;
        }
        auto parsed = ParseLiteralInFull(raw, pool_.get());
        if (auto* error = std::get_if<LiteralError>(&parsed)) {
            current_options_.pop_back();
            StoreCurrent();
            failure_ = Failure{std::string(option), std::string(current_section_),
                               std::move(error->description)};
            own_failure_at_ = sections_.Size() - 1;
            return;
        }
        value = std::get<SettingValue>(std::move(parsed));
    }

    // So far `read` bytes of the file's `size` (counted after decoding, so perhaps more):
    // the pool expects as much more per byte as it took so far, and a large file's pool then
    // takes huge blocks while plenty is still to come.
    void Progress(std::uint64_t read, std::uint64_t size) {
        if (read == 0 || read >= size) {
            pool_->ExpectMore(0);
            return;
        }
        const double per_byte = static_cast<double>(pool_->HandedOut()) / static_cast<double>(read);
        pool_->ExpectMore(static_cast<std::size_t>(per_byte * static_cast<double>(size - read)));
    }

    // Adds the DEFAULT options, puts the sections into CONFIGS[name] and raises the first
    // failing literal, if any.
    void OnEnd() override {
        if (!failure_) {
            StoreCurrent();
        }
    }

    void Store(std::string_view name, std::string_view path) {
        // Each DEFAULT text is parsed once, when a section first needs it.
        std::vector<std::optional<std::variant<SettingValue, LiteralError>>> parsed(
            defaults_.size());
        const bool own_failure = failure_.has_value();
        std::size_t index = 0;
        for (auto& [section, options] : sections_) {
            if (own_failure && index == own_failure_at_) {
                break;  // a section whose own option failed gets no defaults
            }
            std::size_t lacking = 0;
            for (const auto& [option, raw] : defaults_) {
                lacking += options.Contains(option) ? 0 : 1;
            }
            // Mostly there already: StoreCurrent made room for the defaults known then.
            options.Reserve(options.Size() + lacking);
            bool default_failed = false;
            for (std::size_t i = 0; i < defaults_.size() && !default_failed; ++i) {
                const auto& [option, raw] = defaults_[i];
                if (options.Contains(option)) {
                    continue;
                }
                if (!parsed[i]) {
                    parsed[i] = ParseLiteral(raw, pool_.get());
                }
                if (const auto* error = std::get_if<LiteralError>(&*parsed[i])) {
                    failure_ = Failure{option, section.Str(), error->description};
                    default_failed = true;
                } else {
                    options.InsertOrAssign(option, std::get<SettingValue>(*parsed[i]));
                }
            }
            if (default_failed) {
                sections_.Truncate(index + 1);  // the sections after it were never reached
                break;
            }
            ++index;
        }
        CONFIGS().InsertOrAssign(name, std::move(sections_));
        if (failure_) {
            Fail("Unable to get option '%s' at section '%s' in config '%s' at '%s': %s.",
                 {failure_->option, failure_->section, name, path, failure_->description});
        }
    }

  private:
    struct Failure {
        std::string option;
        std::string section;
        std::string description;
    };

    // The current section's own options are complete: they move into a map of the right size,
    // with room for the DEFAULT options, which are mostly known by now (DEFAULT usually comes
    // first); room left by a default that the section overrides is not worth a second copy.
    // Names are views that the reader keeps until the next section opens.
    void StoreCurrent() {
        if (!in_section_) {
            return;
        }
        OptionMap& options = sections_.InsertOrAssign(current_section_, OptionMap(pool_));
        options.Reserve(current_options_.size() + defaults_.size());
        for (auto& [option, value] : current_options_) {
            options.AppendNew(option, std::move(value));  // the reader refuses a name twice
        }
        current_options_.clear();
        in_section_ = false;
    }

    // Every section's entries, and the long texts and items of their values, taken in a few
    // large blocks rather than one heap block each. First, so that it outlasts every value
    // below that points into it.
    std::shared_ptr<BlockPool> pool_ = std::make_shared<BlockPool>();
    SectionMap sections_;
    bool in_section_ = false;
    std::string_view current_section_;  // a view into the text
    // The current section's values so far; the same vector serves every section.
    std::vector<std::pair<std::string_view, SettingValue>> current_options_;
    std::vector<std::pair<std::string, std::string>> defaults_;  // name, raw text
    std::optional<Failure> failure_;
    std::size_t own_failure_at_ = 0;  // the section whose own option failed, with failure_
};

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
        const auto failure = ReadFileLines(path, [&](std::string_view lines) {
            error = reader.Read(lines);
            read += lines.size();
            builder.Progress(read, static_cast<std::uint64_t>(facts.size));
            return !error.has_value();
        });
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
        builder.Store(name, path);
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
        const std::string path = facts->Find("path")->AsText()->Str();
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
