#include "base/allocation/aligned_blocks.h"

#include <malloc.h>

// Windows' C library has no posix_memalign, and a block of _aligned_malloc must not reach free:
// it is released by _aligned_free alone.
void* allocateAlignedBlock(std::size_t size, std::size_t alignment) noexcept {
    return _aligned_malloc(size, alignment);
}

void freeAlignedBlock(void* block) noexcept {
    _aligned_free(block);
}
