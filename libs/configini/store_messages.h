#pragma once
// The texts of the store's failures, shared by load() and by LoadText, which must say exactly
// what a load of the same bytes would say.

#include <initializer_list>
#include <string>
#include <string_view>

namespace configini {

// Fills each "%s" of `pattern` with the next of `parts`.
std::string Format(std::string_view pattern, std::initializer_list<std::string_view> parts);

inline constexpr std::string_view kUnableToRead = "Unable to read config '%s' at '%s': %s.";
inline constexpr std::string_view kUnableToGetOption =
    "Unable to get option '%s' at section '%s' in config '%s' at '%s': %s.";

}  // namespace configini
