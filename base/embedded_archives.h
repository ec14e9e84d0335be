#pragma once
// KYAR archives built into the program as constant byte arrays. The build packs them from the
// files under data/ and generates their definitions (see cmake/KyEmbed.cmake).

#include <cstddef>

namespace Kyar::Embedded {

// The data bank's built-in files: program descriptions, shader sources, make files and patches.
extern const unsigned char dataBank[];
extern const std::size_t dataBankSize;

} // namespace Kyar::Embedded
