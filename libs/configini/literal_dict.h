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

// Builders of dicts nested in one another keep their pairs in one list per thread, each from
// where the outer one's end was when it began, so that reading a dict costs no allocation.
// They must end in the reverse order of their start, as a parser's nested calls do.
class DictBuilder {
  public:
    DictBuilder();
    DictBuilder(const DictBuilder&) = delete;
    DictBuilder& operator=(const DictBuilder&) = delete;
    ~DictBuilder();

    // Fails with a description when the key is unhashable.
    std::optional<std::string> Add(SettingValue key, SettingValue value);
    // The pairs so far, in `pool` when there is one (block_pool.h).
    Dict Take(BlockPool* pool);

  private:
    using Pair = std::pair<SettingValue, SettingValue>;
    static constexpr std::size_t kScanLimit = 8;  // small dicts are searched without an index

    std::vector<Pair>& pairs_;  // this dict's from base_ on
    std::size_t base_;
    std::unordered_multimap<std::size_t, std::size_t> index_;  // hash -> position from base_
};

}  // namespace configini
