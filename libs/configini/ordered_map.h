#pragma once
// A map from text to T that keeps the order in which keys were first added. Look-ups are hashed,
// so a section of a hundred thousand options loads in linear time.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace configini {

template <typename T>
class OrderedMap {
  public:
    using Entry = std::pair<std::string, T>;

    // Adds the key at the end, or replaces the value in place when the key is there already.
    T& InsertOrAssign(std::string_view key, T value) {
        // One hash look-up for both cases: loading adds nearly every key only once.
        const auto [it, added] = index_.try_emplace(std::string(key), entries_.size());
        if (!added) {
            T& found = entries_[it->second].second;
            found = std::move(value);
            return found;
        }
        entries_.emplace_back(it->first, std::move(value));
        return entries_.back().second;
    }

    T* Find(std::string_view key) {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    const T* Find(std::string_view key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    bool Contains(std::string_view key) const { return Find(key) != nullptr; }

    bool Erase(std::string_view key) {
        auto it = index_.find(key);
        if (it == index_.end()) {
            return false;
        }
        const std::size_t at = it->second;
        index_.erase(it);
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
        for (auto& [k, position] : index_) {
            if (position > at) {
                --position;
            }
        }
        return true;
    }

    void Reserve(std::size_t size) {
        entries_.reserve(size);
        index_.reserve(size);
    }

    void Clear() {
        entries_.clear();
        index_.clear();
    }

    std::size_t Size() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }

    bool operator==(const OrderedMap& other) const { return entries_ == other.entries_; }

  private:
    // Transparent hashing lets Find take a string_view without building a std::string, which
    // is most of the cost of loading a large file.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const {
            return std::hash<std::string_view>{}(key);
        }
    };

    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> index_;
};

}  // namespace configini
