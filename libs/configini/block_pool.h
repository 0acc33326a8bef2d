#pragma once
// Memory for what one load makes: the entries of every section's options, and the long texts
// and items of their values, carved from a few large blocks instead of a heap block each.
//
// A file of a hundred thousand options has about six megabytes of them. Blocks come with their
// pages already present (block_pool_posix.cpp), so those megabytes cost a few calls instead of
// a page fault per 4 KiB, and on a virtual machine a fault costs several microseconds. Memory
// that a map gives back is not reused: the maps of a load are filled once and then only read.
// The pool's blocks go back with the last map that holds it, to be used again by the next load
// (block_pool.cpp); like the registry, a pool has no lock.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace configini {

// `bytes` of memory for a pool, or nullptr; and giving it back (block_pool.cpp).
void* AllocateBlock(std::size_t bytes);
void FreeBlock(void* block, std::size_t bytes);

// The same straight from the system, with the pages made present; a block of
// BlockPool::kHugeBlock bytes in huge pages where the system has them (block_pool_posix.cpp).
void* AllocateSystemBlock(std::size_t bytes);
void FreeSystemBlock(void* block, std::size_t bytes);

class BlockPool {
  public:
    BlockPool() = default;
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;
    ~BlockPool() {
        for (const auto& [block, size] : blocks_) {
            FreeBlock(block, size);
        }
    }

    void* Allocate(std::size_t bytes, std::size_t alignment) {
        handed_out_ += bytes;
        if (bytes > kLargestBlock / 4) {
            // A block of its own; the current one stays in use.
            return Align(NewBlock(bytes + alignment - 1), alignment);
        }
        char* at = current_ ? Align(current_ + used_, alignment) : nullptr;
        if (!at || at + bytes > current_ + current_size_) {
            if (expected_more_ >= kHugeBlock) {
                current_size_ = kHugeBlock;
                expected_more_ -= kHugeBlock;
            } else {
                current_size_ = next_size_;
                next_size_ = std::min(next_size_ * 2, kLargestBlock);
            }
            current_ = NewBlock(current_size_);
            at = Align(current_, alignment);
        }
        used_ = static_cast<std::size_t>(at + bytes - current_);
        return at;
    }

    // How many more bytes the pool's user expects to ask for. While that is a huge block or
    // more, new blocks are huge ones (block_pool_posix.cpp: one mapping of 2 MiB instead of
    // 512 pages, each of which a virtual machine makes expensive the first time it is
    // touched); below it they are small again, so that no huge block stands mostly empty.
    void ExpectMore(std::size_t bytes) { expected_more_ = bytes; }
    // The bytes handed out so far.
    std::size_t HandedOut() const { return handed_out_; }

    static constexpr std::size_t kHugeBlock = 2 * 1024 * 1024;

  private:
    // Small first, so that a config of a few options takes a few pages; a large file's
    // blocks then double, up to a size whose unused tail does not matter.
    static constexpr std::size_t kFirstBlock = 16 * 1024;
    static constexpr std::size_t kLargestBlock = 256 * 1024;
    static constexpr std::size_t kPage = 4096;

    static char* Align(char* at, std::size_t alignment) {
        const auto address = reinterpret_cast<std::uintptr_t>(at);
        return at + ((alignment - address % alignment) % alignment);
    }

    char* NewBlock(std::size_t bytes) {
        bytes = (bytes + kPage - 1) & ~(kPage - 1);
        blocks_.reserve(blocks_.size() + 1);  // so that the block is never lost
        void* block = AllocateBlock(bytes);
        if (!block) {
            throw std::bad_alloc();
        }
        blocks_.emplace_back(block, bytes);
        return static_cast<char*>(block);
    }

    std::vector<std::pair<void*, std::size_t>> blocks_;
    char* current_ = nullptr;
    std::size_t current_size_ = 0;
    std::size_t used_ = 0;  // in the current block
    std::size_t next_size_ = kFirstBlock;
    std::size_t handed_out_ = 0;
    std::size_t expected_more_ = 0;
};

// A container allocator that takes from a BlockPool when it has one and from the heap when it
// has none (the default), so that maps built outside a load work as before.
template <typename T>
class PoolAllocator {
  public:
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using is_always_equal = std::false_type;

    PoolAllocator() = default;
    explicit PoolAllocator(std::shared_ptr<BlockPool> pool) : pool_(std::move(pool)) {}
    template <typename U>
    PoolAllocator(const PoolAllocator<U>& other) : pool_(other.pool_) {}  // NOLINT: rebinding

    T* allocate(std::size_t count) {
        if (!pool_) {
            return std::allocator<T>().allocate(count);
        }
        return static_cast<T*>(pool_->Allocate(count * sizeof(T), alignof(T)));
    }
    void deallocate(T* items, std::size_t count) {
        if (!pool_) {
            std::allocator<T>().deallocate(items, count);
        }
    }

    // A copy of a map takes its room from the heap: it may outlive every map of the load.
    PoolAllocator select_on_container_copy_construction() const { return {}; }

    friend bool operator==(const PoolAllocator& a, const PoolAllocator& b) {
        return a.pool_ == b.pool_;
    }

  private:
    template <typename U>
    friend class PoolAllocator;

    std::shared_ptr<BlockPool> pool_;
};

}  // namespace configini
