#pragma once
// The literals that the program itself writes into config.ini, spelled the way the README tells
// players to write them: paths as raw texts, switches as True/False, whole numbers as they are.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "refusal.h"

namespace configini {

// r'...', or r"..." when the path holds a single quote: a raw text keeps every backslash. A raw
// text cannot end in a backslash (it would escape the closing quote), hold both quote kinds, or
// a line break; such a path is refused with the reason.
std::variant<std::string, Refusal> PathLiteral(std::string_view path);

std::string BoolLiteral(bool value);  // True, False
std::string IntegerLiteral(std::int64_t value);  // 60, -1

// The empty text: a tool switched off.
inline constexpr std::string_view kEmptyTextLiteral = "''";

}  // namespace configini
