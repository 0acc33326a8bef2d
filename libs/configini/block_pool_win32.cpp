#include <cstdlib>

#include "block_pool.h"

namespace configini {

void* AllocateBlock(std::size_t bytes) {
    return std::malloc(bytes);
}

void FreeBlock(void* block, std::size_t) {
    std::free(block);
}

}  // namespace configini
