#pragma once
// Where a preview goes in the viewport: a rectangle of a given size fitted into the viewport
// with its aspect kept, centred along the other axis.

#include <cstdint>

namespace Kyed::Effect {

struct PreviewRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

inline bool operator==(const PreviewRect& a, const PreviewRect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The viewport itself when the content is exactly the viewport's size; otherwise, with
// r = contentWidth / contentHeight, the full width and a height of integer (width / r) when r is
// wider than the viewport, else the full height and a width of integer (height × r), centred.
PreviewRect fitPreview(double contentWidth, double contentHeight, const PreviewRect& viewport);

} // namespace Kyed::Effect
