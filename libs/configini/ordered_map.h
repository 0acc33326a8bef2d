#pragma once
// A map from text to T that keeps the order in which keys were first added.
//
// The entries are one vector in that order. A map of more than a few entries also has an index:
// an open-addressing table of positions into the vector, at most half full. The keys are stored
// once, in the entries (text.h: a short key inside its entry), so a section of a hundred
// thousand options costs a few bytes of index per option on top of the entries, and loads in
// linear time.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "block_pool.h"
#include "text.h"
#include "name_hash.h"

namespace configini {

// The index of an OrderedMap: positions into its entries, each in as few bytes as the table's
// size allows. A table of at most 256 slots is at most half full, so its positions stay below
// 128 and take one byte; up to 65536 slots, two. A section of a hundred options then has an
// index of 256 bytes instead of a kilobyte, which for a large file is a tenth of the registry.
class SlotTable {
  public:
    static constexpr std::uint32_t kEmpty = UINT32_MAX;

    // `size` empty slots, a power of two; zero for no table at all.
    void Reset(std::size_t size) {
        shift_ = size <= 256 ? 0 : size <= 65536 ? 1 : 2;
        bytes_.assign(size << shift_, 0xFF);  // every width reads all ones as empty
    }

    std::size_t Size() const { return bytes_.size() >> shift_; }
    bool Empty() const { return bytes_.empty(); }

    std::uint32_t Get(std::size_t slot) const {
        const std::uint8_t* at = bytes_.data() + (slot << shift_);
        switch (shift_) {
            case 0:
                return *at == 0xFF ? kEmpty : *at;
            case 1: {
                std::uint16_t position;
                std::memcpy(&position, at, sizeof position);
                return position == 0xFFFF ? kEmpty : position;
            }
            default: {
                std::uint32_t position;
                std::memcpy(&position, at, sizeof position);
                return position;
            }
        }
    }

    void Set(std::size_t slot, std::uint32_t position) {
        std::uint8_t* at = bytes_.data() + (slot << shift_);
        switch (shift_) {
            case 0:
                *at = static_cast<std::uint8_t>(position);
                break;
            case 1: {
                const auto narrow = static_cast<std::uint16_t>(position);
                std::memcpy(at, &narrow, sizeof narrow);
                break;
            }
            default:
                std::memcpy(at, &position, sizeof position);
        }
    }

    void Clear() {
        bytes_.clear();
        shift_ = 0;
    }

  private:
    std::vector<std::uint8_t> bytes_;
    std::uint8_t shift_ = 0;  // log2 of the bytes per slot
};

template <typename T>
class OrderedMap {
  public:
    using Entry = std::pair<Text, T>;
    using Allocator = PoolAllocator<Entry>;

    OrderedMap() = default;
    // A map whose entries come from `pool` (block_pool.h), for the maps that a load fills.
    explicit OrderedMap(std::shared_ptr<BlockPool> pool) : entries_(Allocator(std::move(pool))) {}

    // Adds the key at the end, or replaces the value in place when the key is there already.
    T& InsertOrAssign(std::string_view key, T value) {
        std::size_t empty_slot = 0;
        const std::size_t at = Position(key, &empty_slot);
        if (at != entries_.size()) {
            entries_[at].second = std::move(value);
            return entries_[at].second;
        }
        entries_.emplace_back(Text(key), std::move(value));
        if (entries_.size() * 2 > slots_.Size() && entries_.size() > kLinearLimit) {
            Rebuild(entries_.size() * 2);
        } else if (!slots_.Empty()) {
            // The probe that found the key missing ended at the slot it belongs in.
            slots_.Set(empty_slot, static_cast<std::uint32_t>(entries_.size() - 1));
        }
        return entries_.back().second;
    }

    // Adds the key at the end without looking for it first: the caller knows that it is not
    // there (a section's option names, which the INI reader has found unique).
    T& AppendNew(std::string_view key, T&& value) {
        entries_.emplace_back(Text(key), std::move(value));
        if (entries_.size() * 2 > slots_.Size() && entries_.size() > kLinearLimit) {
            Rebuild(entries_.size() * 2);
        } else if (!slots_.Empty()) {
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
        slots_.Clear();
        if (entries_.size() > kLinearLimit) {
            Rebuild(entries_.size() * 2);
        }
        return true;
    }

    void Reserve(std::size_t size) {
        entries_.reserve(size);
        if (size > kLinearLimit && size * 2 > slots_.Size()) {
            Rebuild(size * 2);
        }
    }

    // Keeps the first `size` entries.
    void Truncate(std::size_t size) {
        if (size >= entries_.size()) {
            return;
        }
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(size), entries_.end());
        slots_.Clear();
        if (entries_.size() > kLinearLimit) {
            Rebuild(entries_.size() * 2);
        }
    }

    void Clear() {
        entries_.clear();
        slots_.Clear();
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
    static constexpr std::uint32_t kEmpty = SlotTable::kEmpty;

    // Where the key is in entries_, or entries_.size(); then, with an index, `empty_slot` is
    // where the probe ended.
    std::size_t Position(std::string_view key, std::size_t* empty_slot = nullptr) const {
        if (slots_.Empty()) {
            for (std::size_t at = 0; at < entries_.size(); ++at) {
                if (entries_[at].first == key) {
                    return at;
                }
            }
            return entries_.size();
        }
        const std::size_t mask = slots_.Size() - 1;
        for (std::size_t i = Slot(key);; i = (i + 1) & mask) {
            const std::uint32_t position = slots_.Get(i);
            if (position == kEmpty) {
                if (empty_slot) {
                    *empty_slot = i;
                }
                return entries_.size();
            }
            if (entries_[position].first == key) {
                return position;
            }
        }
    }

    std::size_t Slot(std::string_view key) const {
        return HashName(key) & (slots_.Size() - 1);
    }

    void Place(std::size_t position) {
        const std::size_t mask = slots_.Size() - 1;
        std::size_t i = Slot(entries_[position].first);
        while (slots_.Get(i) != kEmpty) {
            i = (i + 1) & mask;
        }
        slots_.Set(i, static_cast<std::uint32_t>(position));
    }

    // A table of at least `wanted` slots, a power of two, holding every entry.
    void Rebuild(std::size_t wanted) {
        std::size_t size = 16;
        while (size < wanted) {
            size *= 2;
        }
        slots_.Reset(size);
        for (std::size_t position = 0; position < entries_.size(); ++position) {
            Place(position);
        }
    }

    std::vector<Entry, Allocator> entries_;
    SlotTable slots_;
};

}  // namespace configini
