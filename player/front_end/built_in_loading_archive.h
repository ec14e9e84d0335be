#pragma once
// The loading project built into the program: a small KYAR archive holding "loading.demo", packed
// from data/loading at build time (see cmake/KyEmbed.cmake). It is the last fallback of the loading
// screen.

#include <cstddef>

namespace Kyar::Embedded {

extern const unsigned char loadingArchive[];
extern const std::size_t loadingArchiveSize;

} // namespace Kyar::Embedded
