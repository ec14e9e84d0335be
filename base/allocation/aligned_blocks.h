#pragma once
// The platform's pair of aligned allocation and release under the replaced global allocation
// functions: a block from allocateAlignedBlock goes back through freeAlignedBlock alone.

#include <cstddef>

// A block of size bytes (at least 1) at a multiple of alignment (a power of two, at least the
// size of a pointer); null when there is no memory.
void* allocateAlignedBlock(std::size_t size, std::size_t alignment) noexcept;
// Releases a block of allocateAlignedBlock (not null).
void freeAlignedBlock(void* block) noexcept;
