#pragma once
// A map from text to T that keeps the order in which keys were first added.
//
// The entries are one vector in that order. A map of more than a few entries also has an index:
// an open-addressing table of 32-bit positions into the vector, at most half full. The keys
// are stored once, in the entries (map_key.h: a short key inside its entry), so a section of a
// hundred thousand options costs a few bytes of index per option on top of the entries, and
// loads in linear time.

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "map_key.h"
#include "name_hash.h"

namespace configini {

template <typename T>
class OrderedMap {
  public:
    using Entry = std::pair<MapKey, T>;

    // Adds the key at the end, or replaces the value in place when the key is there already.
    T& InsertOrAssign(std::string_view key, T value) {
        std::size_t empty_slot = 0;
        const std::size_t at = Position(key, &empty_slot);
        if (at != entries_.size()) {
            entries_[at].second = std::move(value);
            return entries_[at].second;
        }
        entries_.emplace_back(MapKey(key), std::move(value));
        if (entries_.size() * 2 > slots_.size() && entries_.size() > kLinearLimit) {
            Rebuild(entries_.size() * 2);
        } else if (!slots_.empty()) {
            // The probe that found the key missing ended at the slot it belongs in.
            slots_[empty_slot] = static_cast<std::uint32_t>(entries_.size() - 1);
        }
        return entries_.back().second;
    }

    // Adds the key at the end without looking for it first: the caller knows that it is not
    // there (a section's option names, which the INI reader has found unique).
    T& AppendNew(std::string_view key, T&& value) {
        entries_.emplace_back(MapKey(key), std::move(value));
        if (entries_.size() * 2 > slots_.size() && entries_.size() > kLinearLimit) {
            Rebuild(entries_.size() * 2);
        } else if (!slots_.empty()) {
            Place(entries_.size() - 1);
        }
        return entries_.back().second;
    }

    T* Find(std::string_view key) {
        const std::size_t at = Position(key);
        return at == entries_.size() ? nullptr : &entries_[at].second;
    }
    const T* Find(std::string_view key) const {
        const std::size_t at = Position(key);
        return at == entries_.size() ? nullptr : &entries_[at].second;
    }
    bool Contains(std::string_view key) const { return Find(key) != nullptr; }

    bool Erase(std::string_view key) {
        const std::size_t at = Position(key);
        if (at == entries_.size()) {
            return false;
        }
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
        slots_.clear();
        if (entries_.size() > kLinearLimit) {
            Rebuild(entries_.size() * 2);
        }
        return true;
    }

    void Reserve(std::size_t size) {
        entries_.reserve(size);
        if (size > kLinearLimit && size * 2 > slots_.size()) {
            Rebuild(size * 2);
        }
    }

    // Room for exactly `size` entries (at least the present ones): a map that is complete
    // keeps no spare room, which for a large file is a quarter of its entries.
    void FitTo(std::size_t size) {
        if (size < entries_.size() || size == entries_.capacity()) {
            return;
        }
        std::vector<Entry> fitted;
        fitted.reserve(size);
        std::move(entries_.begin(), entries_.end(), std::back_inserter(fitted));
        entries_.swap(fitted);
    }

    // Keeps the first `size` entries.
    void Truncate(std::size_t size) {
        if (size >= entries_.size()) {
            return;
        }
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(size), entries_.end());
        slots_.clear();
        if (entries_.size() > kLinearLimit) {
            Rebuild(entries_.size() * 2);
        }
    }

    void Clear() {
        entries_.clear();
        slots_.clear();
    }

    std::size_t Size() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }

    bool operator==(const OrderedMap& other) const { return entries_ == other.entries_; }

  private:
    // Up to this many entries a look-up compares keys one by one: cheaper than hashing, and
    // most maps (a file's facts, a small section) never need an index.
    static constexpr std::size_t kLinearLimit = 8;
    static constexpr std::uint32_t kEmpty = UINT32_MAX;

    // Where the key is in entries_, or entries_.size(); then, with an index, `empty_slot` is
    // where the probe ended.
    std::size_t Position(std::string_view key, std::size_t* empty_slot = nullptr) const {
        if (slots_.empty()) {
            for (std::size_t at = 0; at < entries_.size(); ++at) {
                if (entries_[at].first == key) {
                    return at;
                }
            }
            return entries_.size();
        }
        for (std::size_t i = Slot(key);; i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i] == kEmpty) {
                if (empty_slot) {
                    *empty_slot = i;
                }
                return entries_.size();
            }
            if (entries_[slots_[i]].first == key) {
                return slots_[i];
            }
        }
    }

    std::size_t Slot(std::string_view key) const {
        return HashName(key) & (slots_.size() - 1);
    }

    void Place(std::size_t position) {
        std::size_t i = Slot(entries_[position].first);
        while (slots_[i] != kEmpty) {
            i = (i + 1) & (slots_.size() - 1);
        }
        slots_[i] = static_cast<std::uint32_t>(position);
    }

    // A table of at least `wanted` slots, a power of two, holding every entry.
    void Rebuild(std::size_t wanted) {
        std::size_t size = 16;
        while (size < wanted) {
            size *= 2;
        }
        slots_.assign(size, kEmpty);
        for (std::size_t position = 0; position < entries_.size(); ++position) {
            Place(position);
        }
    }

    std::vector<Entry> entries_;
    std::vector<std::uint32_t> slots_;  // positions in entries_, or kEmpty
};

}  // namespace configini
