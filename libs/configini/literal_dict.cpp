#include "literal_dict.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <type_traits>
#include <variant>

#include "thread_scratch.h"

namespace configini {
namespace {

// A number as Python compares numbers: bools and integers exactly, floats by value. A BigInt
// is never equal to an int64 (each integer has one form); a float equals a BigInt when it is
// the same whole number.
struct Number {
    enum Kind { kInt, kBig, kFloat } kind = kInt;
    std::int64_t i = 0;
    const BigInt* big = nullptr;
    double d = 0;
};

std::optional<Number> AsNumber(const SettingValue& value) {
    if (const bool* b = std::get_if<bool>(&value.v)) {
        return Number{Number::kInt, *b ? 1 : 0};
    }
    if (const std::int64_t* i = std::get_if<std::int64_t>(&value.v)) {
        return Number{Number::kInt, *i};
    }
    if (const BigInt* big = std::get_if<BigInt>(&value.v)) {
        return Number{Number::kBig, 0, big};
    }
    if (const double* d = std::get_if<double>(&value.v)) {
        return Number{Number::kFloat, 0, nullptr, *d};
    }
    return std::nullopt;
}

// The integer a float equals exactly, if it is one within the 64-bit range.
std::optional<std::int64_t> IntegralValue(double d) {
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (!(d >= -kTwoTo63 && d < kTwoTo63) || std::trunc(d) != d) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(d);
}

bool NumbersEqual(const Number& a, const Number& b) {
    if (a.kind == Number::kFloat && b.kind == Number::kFloat) {
        return a.d == b.d;
    }
    if (a.kind != Number::kFloat && b.kind != Number::kFloat) {
        if (a.kind != b.kind) {
            return false;
        }
        return a.kind == Number::kInt ? a.i == b.i : *a.big == *b.big;
    }
    const Number& integer = a.kind == Number::kFloat ? b : a;
    const Number& floating = a.kind == Number::kFloat ? a : b;
    if (integer.kind == Number::kBig) {
        const std::optional<BigInt> exact = BigIntFromDouble(floating.d);
        return exact && *exact == *integer.big;
    }
    const std::optional<std::int64_t> exact = IntegralValue(floating.d);
    return exact && *exact == integer.i;
}

constexpr std::string_view kUnhashable = "a list or dict cannot be a dict key";

// What KeyHash has a hash for, without computing it.
bool IsHashable(const SettingValue& key) {
    if (const Tuple* tuple = std::get_if<Tuple>(&key.v)) {
        for (const SettingValue& item : tuple->items) {
            if (!IsHashable(item)) {
                return false;
            }
        }
        return true;
    }
    return !std::holds_alternative<List>(key.v) && !std::holds_alternative<Dict>(key.v);
}

std::size_t Mix(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace

bool KeysEqual(const SettingValue& a, const SettingValue& b) {
    // Most keys are texts, and a text equals only a text.
    if (const Text* text = std::get_if<Text>(&a.v)) {
        const Text* other = std::get_if<Text>(&b.v);
        return other != nullptr && *text == *other;
    }
    const std::optional<Number> na = AsNumber(a);
    const std::optional<Number> nb = AsNumber(b);
    if (na || nb) {
        return na && nb && NumbersEqual(*na, *nb);
    }
    if (a.v.index() != b.v.index()) {
        return false;
    }
    if (const Tuple* ta = std::get_if<Tuple>(&a.v)) {
        const Tuple& tb = std::get<Tuple>(b.v);
        if (ta->items.size() != tb.items.size()) {
            return false;
        }
        for (std::size_t i = 0; i < ta->items.size(); ++i) {
            if (!KeysEqual(ta->items[i], tb.items[i])) {
                return false;
            }
        }
        return true;
    }
    return a == b;
}

std::optional<std::size_t> KeyHash(const SettingValue& key) {
    if (const std::optional<Number> n = AsNumber(key)) {
        // Floats that equal an integer hash as that integer, as they must compare equal to it.
        if (n->kind == Number::kBig) {
            return HashBigInt(*n->big);
        }
        std::optional<std::int64_t> integral = n->kind == Number::kInt ? n->i : IntegralValue(n->d);
        if (integral) {
            return std::hash<std::int64_t>{}(*integral);
        }
        if (const std::optional<BigInt> big = BigIntFromDouble(n->d)) {
            return HashBigInt(*big);
        }
        return std::hash<double>{}(n->d);
    }
    if (const Text* text = std::get_if<Text>(&key.v)) {
        return std::hash<std::string_view>{}(text->View());
    }
    if (const Tuple* tuple = std::get_if<Tuple>(&key.v)) {
        std::size_t seed = 0x7475706c65;
        for (const SettingValue& item : tuple->items) {
            const std::optional<std::size_t> h = KeyHash(item);
            if (!h) {
                return std::nullopt;
            }
            seed = Mix(seed, *h);
        }
        return seed;
    }
    if (key.IsNone()) {
        return 0x4e6f6e65;
    }
    return std::nullopt;  // lists and dicts
}

namespace {

std::vector<std::pair<SettingValue, SettingValue>>& ThreadPairs() {
    return ThreadScratch<std::vector<std::pair<SettingValue, SettingValue>>>();
}

}  // namespace

DictBuilder::DictBuilder() : pairs_(ThreadPairs()), base_(pairs_.size()) {}

// A dict that was not taken (a parse that failed) leaves nothing behind for the next one.
DictBuilder::~DictBuilder() {
    pairs_.erase(pairs_.begin() + static_cast<std::ptrdiff_t>(base_), pairs_.end());
}

Dict DictBuilder::Take(BlockPool* pool) {
    return Dict{FixedArray<Pair>::TakeTail(pairs_, base_, pool)};
}

std::optional<std::string> DictBuilder::Add(SettingValue key, SettingValue value) {
    const std::span<Pair> items(pairs_.data() + base_, pairs_.size() - base_);
    if (items.size() < kScanLimit) {
        // A small dict is searched key by key; no hash is needed, only whether there is one.
        if (!IsHashable(key)) {
            return std::string(kUnhashable);
        }
        for (auto& [existing, existing_value] : items) {
            if (KeysEqual(existing, key)) {
                existing_value = std::move(value);
                return std::nullopt;
            }
        }
        pairs_.emplace_back(std::move(key), std::move(value));
        return std::nullopt;
    }
    const std::optional<std::size_t> hash = KeyHash(key);
    if (!hash) {
        return std::string(kUnhashable);
    }
    if (index_.empty()) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            index_.emplace(*KeyHash(items[i].first), i);
        }
    }
    const auto [first, last] = index_.equal_range(*hash);
    for (auto it = first; it != last; ++it) {
        if (KeysEqual(items[it->second].first, key)) {
            items[it->second].second = std::move(value);
            return std::nullopt;
        }
    }
    index_.emplace(*hash, items.size());
    pairs_.emplace_back(std::move(key), std::move(value));
    return std::nullopt;
}

}  // namespace configini
