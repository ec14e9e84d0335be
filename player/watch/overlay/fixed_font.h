#pragma once
// The overlay's font: one fixed cell of glyphWidth x glyphHeight pixels for each printable ASCII
// character (space to '~'), a row of bits per pixel row, the leftmost pixel in the highest of the
// glyphWidth low bits. Any other byte is drawn as '?'.

#include <cstdint>

namespace KyWatch {

constexpr int glyphWidth = 6;
constexpr int glyphHeight = 13;

// The glyphHeight rows of byte's glyph, top first.
const std::uint8_t* glyphRows(unsigned char byte);

} // namespace KyWatch
