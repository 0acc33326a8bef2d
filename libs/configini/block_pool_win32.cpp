/*
 * Takes pool blocks from the heap and gives them back there.
 */
#include <cstdlib>

#include "block_pool.h"

namespace configini {

void* AllocateSystemBlock(std::size_t bytes) {
    return std::malloc(bytes);
}

void FreeSystemBlock(void* block, std::size_t) {
    std::free(block);
}

}  // namespace configini
