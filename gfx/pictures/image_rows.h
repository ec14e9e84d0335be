#pragma once
// Where the decoders put a decoded row: into stored row y, or height-1-y when the rows are
// flipped, either straight or with the pixel order reversed. Plain functions over raw bytes, so
// that they can run inside the decoders' setjmp frames.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ImageRows {

inline std::uint8_t* storedRow(std::uint8_t* base, std::size_t rowBytes, std::uint32_t height,
                               std::uint32_t y, bool flip) {
    return base + rowBytes * (flip ? height - 1 - y : y);
}

// Pixel k of destination takes pixel width-1-k of source, its channels in their order.
inline void copyMirrored(std::uint8_t* destination, const std::uint8_t* source, std::uint32_t width,
                         unsigned channels) {
    const std::uint8_t* from = source + std::size_t(width - 1) * channels;
    for (std::uint32_t k = 0; k < width; ++k, destination += channels, from -= channels) {
        for (unsigned c = 0; c < channels; ++c)
            destination[c] = from[c];
    }
}

} // namespace ImageRows
