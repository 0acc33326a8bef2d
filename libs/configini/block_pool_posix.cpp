#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

#include "block_pool.h"

namespace configini {

void* AllocateSystemBlock(std::size_t bytes) {
    // From the heap, so that a block given back is used again by the next load; its pages are
    // made present in one call, since it is about to be filled, rather than by a fault per page.
    void* block = std::malloc(bytes);
#ifdef MADV_POPULATE_WRITE
    if (block) {
        constexpr std::uintptr_t kPage = 4096;
        const auto start = (reinterpret_cast<std::uintptr_t>(block) + kPage - 1) & ~(kPage - 1);
        const auto end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(kPage - 1);
        if (end > start) {
            // Only a hint: where it fails (an older kernel), the pages fault in as they are used.
            madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
        }
    }
#endif
    return block;
}

void FreeSystemBlock(void* block, std::size_t) {
    std::free(block);
}

}  // namespace configini
