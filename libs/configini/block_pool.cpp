#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

#include "block_pool.h"

#if defined(__SANITIZE_ADDRESS__)
#define CONFIGINI_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CONFIGINI_ASAN 1
#endif
#endif
#ifdef CONFIGINI_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace configini {
namespace {

// A block on the shelf is out of bounds for AddressSanitizer: a value that outlived its pool
// must still be caught reading it, although the memory has not gone back to the system.
void MarkShelved(void* block, std::size_t bytes, bool shelved) {
#ifdef CONFIGINI_ASAN
    if (shelved) {
        ASAN_POISON_MEMORY_REGION(block, bytes);
    } else {
        ASAN_UNPOISON_MEMORY_REGION(block, bytes);
    }
#else
    (void)block;
    (void)bytes;
    (void)shelved;
#endif
}

// Blocks of pools that are gone, kept for the pools to come: a reload finds its pages present
// instead of taking them from the system again, a fault at a time. The system gets back what
// is over the limit, so a clear() of a large file does not hold its memory for ever; a
// config.ini of a few options keeps a block or two. Pools of different loads may come and go
// on different threads, so the shelf has a lock (a call per block, not per value).
class BlockShelf {
  public:
    void* Take(std::size_t bytes) {
        std::lock_guard lock(mutex_);
        for (std::size_t i = blocks_.size(); i-- > 0;) {
            if (blocks_[i].second == bytes) {
                void* block = blocks_[i].first;
                blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(i));
                kept_ -= bytes;
                return block;
            }
        }
        return nullptr;
    }

    // False when the block is not kept.
    bool Put(void* block, std::size_t bytes) {
        std::lock_guard lock(mutex_);
        if (kept_ + bytes > kMostKept) {
            return false;
        }
        blocks_.emplace_back(block, bytes);
        kept_ += bytes;
        return true;
    }

  private:
    static constexpr std::size_t kMostKept = 16 * 1024 * 1024;

    std::mutex mutex_;
    std::vector<std::pair<void*, std::size_t>> blocks_;
    std::size_t kept_ = 0;
};

// Never destroyed: a pool may be given back while the program exits.
BlockShelf& Shelf() {
    static BlockShelf* const shelf = new BlockShelf;
    return *shelf;
}

}  // namespace

void* AllocateBlock(std::size_t bytes) {
    if (void* block = Shelf().Take(bytes)) {
        MarkShelved(block, bytes, false);
        return block;
    }
    return AllocateSystemBlock(bytes);
}

void FreeBlock(void* block, std::size_t bytes) {
    MarkShelved(block, bytes, true);
    if (!Shelf().Put(block, bytes)) {
        MarkShelved(block, bytes, false);
        FreeSystemBlock(block, bytes);
    }
}

}  // namespace configini
