#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

#include "block_pool.h"

namespace configini {
namespace {

constexpr std::uintptr_t kPage = 4096;
constexpr std::size_t kHuge = BlockPool::kHugeBlock;

// Only a hint: where it fails (an older kernel), the pages fault in as they are used.
void MakePresent(void* block, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    const auto start = (reinterpret_cast<std::uintptr_t>(block) + kPage - 1) & ~(kPage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(kPage - 1);
    if (end > start) {
        madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
    }
#else
    (void)block;
    (void)bytes;
#endif
}

// A huge block is a mapping of its own, aligned to its size so that it can be one huge page:
// twice the size is mapped and the rest given back.
void* MapHugeBlock() {
    void* mapped =
        mmap(nullptr, 2 * kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        return nullptr;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const auto aligned = (start + kHuge - 1) & ~(std::uintptr_t{kHuge} - 1);
    if (aligned > start) {
        munmap(mapped, aligned - start);
    }
    if (const std::uintptr_t tail = start + 2 * kHuge - (aligned + kHuge); tail > 0) {
        munmap(reinterpret_cast<void*>(aligned + kHuge), tail);
    }
    auto* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    madvise(block, kHuge, MADV_HUGEPAGE);  // a hint too: without it, ordinary pages
#endif
    return block;
}

}  // namespace

void* AllocateSystemBlock(std::size_t bytes) {
    // From the heap, so that a small block given back is used again; its pages are made present
    // in one call, since it is about to be filled, rather than by a fault per page.
    void* block = bytes == kHuge ? MapHugeBlock() : std::malloc(bytes);
    if (block) {
        MakePresent(block, bytes);
    }
    return block;
}

void FreeSystemBlock(void* block, std::size_t bytes) {
    if (bytes == kHuge) {
        munmap(block, bytes);
    } else {
        std::free(block);
    }
}

}  // namespace configini
