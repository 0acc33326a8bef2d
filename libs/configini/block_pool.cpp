#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

#include "block_pool.h"

namespace configini {
namespace {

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
        return block;
    }
    return AllocateSystemBlock(bytes);
}

void FreeBlock(void* block, std::size_t bytes) {
    if (!Shelf().Put(block, bytes)) {
        FreeSystemBlock(block, bytes);
    }
}

}  // namespace configini
