#pragma once
// The typed value of one settings option, as the literal syntax of config.ini produces it.

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "big_int.h"

namespace configini {

struct SettingValue;

using List = std::vector<SettingValue>;

// A tuple is kept apart from a list: "(1, 2)" and "[1, 2]" are different values.
struct Tuple {
    std::vector<SettingValue> items;
    bool operator==(const Tuple&) const = default;
};

// A map keeps its pairs in the order written, keys unique.
struct Dict {
    std::vector<std::pair<SettingValue, SettingValue>> items;
    bool operator==(const Dict&) const;
};

// std::monostate is the empty value (None, a missing entry). Text is UTF-8; code points that
// UTF-8 cannot carry (lone surrogates from escapes) are kept as WTF-8. An integer is an
// std::int64_t when it fits and a BigInt only when it does not, so each number has one form.
struct SettingValue {
    using Variant = std::variant<std::monostate, bool, std::int64_t, double, std::string, List,
                                 Tuple, Dict, BigInt>;
    Variant v;

    SettingValue() = default;
    template <typename T>
        requires std::is_constructible_v<Variant, T&&> &&
                 (!std::is_same_v<std::remove_cvref_t<T>, SettingValue>)
    SettingValue(T&& value) : v(std::forward<T>(value)) {}  // NOLINT: implicit by design
    SettingValue(const char* text) : v(std::string(text)) {}  // NOLINT
    SettingValue(int number) : v(std::int64_t{number}) {}    // NOLINT

    bool IsNone() const { return std::holds_alternative<std::monostate>(v); }
    const std::string* AsText() const { return std::get_if<std::string>(&v); }

    // Exact structural equality: same kind and same contents (1 and 1.0 differ).
    bool operator==(const SettingValue& other) const { return v == other.v; }
};

inline bool Dict::operator==(const Dict& other) const { return items == other.items; }

}  // namespace configini
