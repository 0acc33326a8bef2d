#include "load_check.h"

#include <variant>

#include "literal_parser.h"
#include "literal_shortcut.h"
#include "setting_value.h"

namespace configini {
namespace {

// The literal parses, by the way the builder would take: the shortcut, else the full parser.
// Its value is made and dropped at once; without a pool it takes and gives back the same few
// heap blocks, which stay in the cache.
bool Parses(std::string_view raw) {
    SettingValue value;
    if (ReadCommonLiteral(raw, nullptr, value)) {
        return true;
    }
    return std::holds_alternative<SettingValue>(ParseLiteralInFull(raw));
}

}  // namespace

LoadCheck::LoadCheck(std::string_view section, std::string_view option)
    : edited_(section, option) {}

void LoadCheck::OnSection(std::string_view name) {
    edited_.Enter(name);
}

void LoadCheck::OnOption(std::string_view name, std::string_view value, bool in_default) {
    const bool edited = edited_.Is(name, in_default);
    option_found_ = option_found_ || edited;
    if (in_default) {
        defaults_.emplace_back(name, value);
        if (!edited) {
            other_defaults_.emplace_back(name, value);
        }
        return;
    }
    // The builder stores nothing after the first failing literal, so nothing later can change
    // its message.
    if (!failed_ && !Parses(value)) {
        failed_ = true;
    }
}

bool LoadCheck::EveryLiteralParses() const {
    if (failed_) {
        return false;
    }
    for (const auto& [name, raw] : defaults_) {
        if (!Parses(raw)) {
            return false;
        }
    }
    return true;
}

}  // namespace configini
