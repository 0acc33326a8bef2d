#include <windows.h>

#include "block_pool.h"

namespace configini {

void* AllocateBlock(std::size_t bytes) {
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void FreeBlock(void* block, std::size_t) {
    VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace configini
