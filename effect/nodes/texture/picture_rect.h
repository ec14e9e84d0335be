#pragma once
// Where the sequence drawer puts a frame: the largest rectangle of the frame's aspect ratio,
// centred in the viewport (letterboxed or pillarboxed), in whole pixels.

#include <cstdint>

namespace Kyed::Effect {

// A rectangle in window coordinates.
struct PictureRect {
    std::int32_t x, y, width, height;
};

// The frame of width x height placed in the viewport (x, y, width, height, both sides above 0).
// A frame of the viewport's size fills it; otherwise the side that fits is the viewport's and the
// other one is truncated to whole pixels, the rectangle centred (integer division).
PictureRect pictureRect(std::int32_t frameWidth, std::int32_t frameHeight, const PictureRect& view);

} // namespace Kyed::Effect
