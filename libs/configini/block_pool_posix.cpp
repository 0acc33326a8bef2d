#include <sys/mman.h>

#include "block_pool.h"

namespace configini {

void* AllocateBlock(std::size_t bytes) {
    // MAP_POPULATE makes every page present in this one call: the block is about to be filled.
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

void FreeBlock(void* block, std::size_t bytes) {
    munmap(block, bytes);
}

}  // namespace configini
