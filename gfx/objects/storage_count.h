#pragma once
// How many times this process has given a texture image or a render buffer its storage: a count
// that only grows, so that the counts before and after a stretch of drawing tell whether it
// allocated. The preparation of a play draws at the play's size where its small frames allocated
// targets (which follow the frame's size). Main thread only, as the GL calls it counts.

#include <cstdint>

namespace Ky {

std::uint64_t storageAllocations();
// Counts one allocation: called by the texture and render buffer calls that allocate.
void countStorageAllocation();

} // namespace Ky
