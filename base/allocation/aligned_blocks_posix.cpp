/*
 * Serves the pair with posix_memalign, whose blocks the C library's free takes back.
 */
#include "base/allocation/aligned_blocks.h"

#include <cstdlib>

void* allocateAlignedBlock(std::size_t size, std::size_t alignment) noexcept {
    void* block = nullptr;
    if (posix_memalign(&block, alignment, size) != 0)
        return nullptr;
    return block;
}

void freeAlignedBlock(void* block) noexcept {
    std::free(block);
}
