#include "sections_builder.h"

#include <variant>

#include "literal_parser.h"
#include "literal_shortcut.h"

namespace configini {

void SectionsBuilder::OnSection(std::string_view section) {
    if (failure_) {
        return;  // nothing after a failing option is stored
    }
    StoreCurrent();
    current_section_ = section;
    in_section_ = true;
}

void SectionsBuilder::OnOption(std::string_view option, std::string_view raw, bool in_default) {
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
        failure_ = OptionFailure{std::string(option), std::string(current_section_),
                                 std::move(error->description)};
        own_failure_at_ = sections_.Size() - 1;
        return;
    }
    value = std::get<SettingValue>(std::move(parsed));
}

void SectionsBuilder::OnEnd() {
    if (!failure_) {
        StoreCurrent();
    }
}

void SectionsBuilder::Progress(std::uint64_t read, std::uint64_t size) {
    if (read == 0 || read >= size) {
        pool_->ExpectMore(0);
        return;
    }
    const double per_byte = static_cast<double>(pool_->HandedOut()) / static_cast<double>(read);
    pool_->ExpectMore(static_cast<std::size_t>(per_byte * static_cast<double>(size - read)));
}

std::optional<OptionFailure> SectionsBuilder::Complete() {
    // Each DEFAULT text is parsed once, when a section first needs it.
    std::vector<std::optional<std::variant<SettingValue, LiteralError>>> parsed(defaults_.size());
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
                failure_ = OptionFailure{option, section.Str(), error->description};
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
    return failure_;
}

// The current section's own options are complete: they move into a map of the right size,
// with room for the DEFAULT options, which are mostly known by now (DEFAULT usually comes
// first); room left by a default that the section overrides is not worth a second copy.
// Names are views that the reader keeps until the next section opens.
void SectionsBuilder::StoreCurrent() {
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

}  // namespace configini
