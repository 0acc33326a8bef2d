#pragma once
// The items of a list, tuple or dict value: a run whose length is fixed once it is made, in 16
// bytes instead of a vector's 24, with no room kept to grow.
//
// A value lives as long as the program and never grows, so where its items are and how many
// there are is all it needs. The items are in a block of their own on the heap, or in the block
// pool of the load that made them (block_pool.h), which then gives the memory back; a copy
// always takes its own block.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "block_pool.h"

namespace configini {

template <typename T>
class FixedArray {
  public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    FixedArray() = default;
    FixedArray(std::initializer_list<T> items) : FixedArray(items.begin(), items.end(), nullptr) {}
    FixedArray(std::vector<T>&& items)  // NOLINT: implicit, as a vector was before
        : FixedArray(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()),
                     nullptr) {}
    FixedArray(const std::vector<T>& items)  // NOLINT
        : FixedArray(items.begin(), items.end(), nullptr) {}

    // The items of [first, last), in `pool` when there is one.
    template <typename Iterator>
    FixedArray(Iterator first, Iterator last, BlockPool* pool) {
        const auto count = static_cast<std::size_t>(std::distance(first, last));
        if (count == 0) {
            return;
        }
        void* block = pool ? pool->Allocate(count * sizeof(T), alignof(T))
                           : ::operator new(count * sizeof(T), std::align_val_t(alignof(T)));
        items_ = static_cast<T*>(block);
        pooled_ = pool != nullptr;
        // Counted as they are made, so that a throw part-way destroys just those.
        for (; first != last; ++first, ++size_) {
            ::new (static_cast<void*>(items_ + size_)) T(*first);
        }
    }

    // The items of `from` from `base` on, moved out of it: how a parser turns the elements it
    // gathered for one list, tuple or dict into that value's items.
    static FixedArray TakeTail(std::vector<T>& from, std::size_t base, BlockPool* pool) {
        const auto first = from.begin() + static_cast<std::ptrdiff_t>(base);
        FixedArray items(std::make_move_iterator(first), std::make_move_iterator(from.end()), pool);
        from.erase(first, from.end());
        return items;
    }

    FixedArray(const FixedArray& other) : FixedArray(other.begin(), other.end(), nullptr) {}
    FixedArray(FixedArray&& other) noexcept
        : items_(std::exchange(other.items_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          pooled_(std::exchange(other.pooled_, false)) {}
    FixedArray& operator=(const FixedArray& other) {
        if (this != &other) {
            *this = FixedArray(other);
        }
        return *this;
    }
    FixedArray& operator=(FixedArray&& other) noexcept {
        if (this != &other) {
            Release();
            items_ = std::exchange(other.items_, nullptr);
            size_ = std::exchange(other.size_, 0);
            pooled_ = std::exchange(other.pooled_, false);
        }
        return *this;
    }
    ~FixedArray() { Release(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* begin() { return items_; }
    T* end() { return items_ + size_; }
    const T* begin() const { return items_; }
    const T* end() const { return items_ + size_; }
    T& operator[](std::size_t i) { return items_[i]; }
    const T& operator[](std::size_t i) const { return items_[i]; }
    const T& front() const { return items_[0]; }
    const T& back() const { return items_[size_ - 1]; }

    friend bool operator==(const FixedArray& a, const FixedArray& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

  private:
    void Release() {
        // Items in a pool may still hold blocks of their own: a BigInt is always on the heap.
        std::destroy(begin(), end());
        if (items_ && !pooled_) {
            ::operator delete(items_, std::align_val_t(alignof(T)));
        }
        items_ = nullptr;
        size_ = 0;
        pooled_ = false;
    }

    T* items_ = nullptr;
    std::uint32_t size_ = 0;
    bool pooled_ = false;  // the block belongs to a load's pool
};

}  // namespace configini
