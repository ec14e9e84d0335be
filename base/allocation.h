#pragma once
// The process replaces the global allocation functions: every block is 16-byte aligned and the
// number of blocks handed out and not yet returned, and of all blocks ever handed out, is counted
// (a diagnostic only).

#include <cstdint>

// Blocks handed out by the global allocation functions and not yet returned.
std::uint64_t liveAllocationCount();
// Blocks handed out by the global allocation functions since the process started; 0 in builds
// that keep the system's allocation functions.
std::uint64_t totalAllocationCount();
