#pragma once
// The typed value of one settings option, as the literal syntax of config.ini produces it.
//
// A value takes 24 bytes: a text, a list's, tuple's or dict's items and a large integer are
// each a 16-byte record (text.h, fixed_array.h, big_int.h), so the variant needs only that and
// its tag. A file of a hundred thousand options is mostly its values; at 40 bytes each, as with
// an std::string or a vector inside, its registry took a third more memory.

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "big_int.h"
#include "fixed_array.h"
#include "text.h"

namespace configini {

struct SettingValue;

using List = FixedArray<SettingValue>;

// A tuple is kept apart from a list: "(1, 2)" and "[1, 2]" are different values.
struct Tuple {
    FixedArray<SettingValue> items;
    bool operator==(const Tuple&) const = default;
};

// A map keeps its pairs in the order written, keys unique.
struct Dict {
    FixedArray<std::pair<SettingValue, SettingValue>> items;
    bool operator==(const Dict&) const;
};

// std::monostate is the empty value (None, a missing entry). Text is UTF-8; code points that
// UTF-8 cannot carry (lone surrogates from escapes) are kept as WTF-8. An integer is an
// std::int64_t when it fits and a BigInt only when it does not, so each number has one form.
struct SettingValue {
    using Variant =
        std::variant<std::monostate, bool, std::int64_t, double, Text, List, Tuple, Dict, BigInt>;
    Variant v;

    SettingValue() = default;
    template <typename T>
        requires std::is_constructible_v<Variant, T&&> &&
                 (!std::is_same_v<std::remove_cvref_t<T>, SettingValue>)
    SettingValue(T&& value) : v(std::forward<T>(value)) {}  // NOLINT: implicit by design
    SettingValue(std::string_view text) : v(Text(text)) {}    // NOLINT
    SettingValue(const std::string& text) : v(Text(text)) {}  // NOLINT
    SettingValue(const char* text) : v(Text(text)) {}         // NOLINT
    SettingValue(int number) : v(std::int64_t{number}) {}     // NOLINT

    bool IsNone() const { return std::holds_alternative<std::monostate>(v); }
    const Text* AsText() const { return std::get_if<Text>(&v); }

    // Exact structural equality: same kind and same contents (1 and 1.0 differ).
    bool operator==(const SettingValue& other) const { return v == other.v; }
};

inline bool Dict::operator==(const Dict& other) const { return items == other.items; }

static_assert(sizeof(SettingValue) == 24);

}  // namespace configini
