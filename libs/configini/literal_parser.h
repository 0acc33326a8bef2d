#pragma once
// Turns the raw text of one option into a SettingValue.

#include <string>
#include <string_view>
#include <variant>

#include "setting_value.h"

namespace configini {

struct LiteralError {
    std::string description;  // fills the last "%s" of "Unable to get option ..."
};

// `text` is UTF-8 (decoded from the file's code page), line breaks as "\n".
std::variant<SettingValue, LiteralError> ParseLiteral(std::string_view text);

}  // namespace configini
