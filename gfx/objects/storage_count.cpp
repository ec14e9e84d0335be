/*
 * One plain, unlocked 64-bit counter, zero when the program starts.
 */
#include "gfx/objects/storage_count.h"

namespace Ky {

namespace {

std::uint64_t allocations = 0;

} // namespace

std::uint64_t storageAllocations() {
    return allocations;
}

void countStorageAllocation() {
    ++allocations;
}

} // namespace Ky
