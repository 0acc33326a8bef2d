#pragma once
// Builds a Dict from pairs as Python's dict display does: keys must be hashable, and a key equal
// to an earlier one (1, 1.0 and True are equal; so are 0, 0.0, -0.0 and False) replaces that
// entry's value while the first key and its position stay. Integers of any size compare
// with floats exactly: 2**63 and 9.223372036854775808e18 are one key.

#include <cstddef>
#include <optional>
#include <string>
#include <iterator>
#include <unordered_map>
#include <utility>
#include <vector>

#include "setting_value.h"

namespace configini {

// Python's notion of equality between two hashable values.
bool KeysEqual(const SettingValue& a, const SettingValue& b);
// Equal keys have equal hashes; nullopt for an unhashable key (a list or dict, also inside a
// tuple).
std::optional<std::size_t> KeyHash(const SettingValue& key);

class DictBuilder {
  public:
    // Fails with a description when the key is unhashable.
    std::optional<std::string> Add(SettingValue key, SettingValue value);
    // The pairs so far, in `pool` when there is one (block_pool.h).
    Dict Take(BlockPool* pool) {
        return Dict{FixedArray<std::pair<SettingValue, SettingValue>>(
            std::make_move_iterator(items_.begin()), std::make_move_iterator(items_.end()), pool)};
    }

  private:
    static constexpr std::size_t kScanLimit = 8;  // small dicts are searched without an index

    std::vector<std::pair<SettingValue, SettingValue>> items_;
    std::unordered_multimap<std::size_t, std::size_t> index_;  // hash -> position in dict_
};

}  // namespace configini
