#include "player/render/letterbox.h"

#include <algorithm>
#include <limits>

namespace Kyed {

namespace {

// Truncates toward zero into the non-negative 32-bit range (a NaN gives 0), so that no extreme
// size turns the float-to-integer conversion undefined.
std::int32_t truncateSize(float value) {
    if (!(value > 0.0f))
        return 0;
    if (value >= 2147483648.0f)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

// The largest size of the ratio inside width x height (both above 0): one side kept, the other
// truncated and never beyond its bound.
FrameSize fitInside(std::int32_t width, std::int32_t height, float ratio) {
    if (ratio > float(width) / float(height))
        return FrameSize{width, std::min(truncateSize(float(width) / ratio), height)};
    return FrameSize{std::min(truncateSize(float(height) * ratio), width), height};
}

float aspectRatio(std::int32_t aspectWidth, std::int32_t aspectHeight) {
    return float(aspectWidth) / float(aspectHeight);
}

} // namespace

GlStateCache::Box letterboxBox(const GlStateCache::Box& viewport, std::int32_t aspectWidth,
                               std::int32_t aspectHeight) {
    const std::int32_t w = viewport.width;
    const std::int32_t h = viewport.height;
    if ((w == aspectWidth && h == aspectHeight) || aspectWidth <= 0 || aspectHeight <= 0)
        return viewport;
    if (w <= 0 || h <= 0)
        return GlStateCache::Box{viewport.x, viewport.y, std::max(w, 0), std::max(h, 0)};

    const FrameSize box = fitInside(w, h, aspectRatio(aspectWidth, aspectHeight));
    return GlStateCache::Box{viewport.x + (w - box.width) / 2, viewport.y + (h - box.height) / 2,
                             box.width, box.height};
}

FrameSize fitToAspect(std::int32_t width, std::int32_t height, std::int32_t aspectWidth,
                      std::int32_t aspectHeight) {
    if (aspectWidth <= 0 || aspectHeight <= 0)
        return FrameSize{width, height};
    FrameSize size{std::max(width, aspectWidth), std::max(height, aspectHeight)};
    if (size.width == aspectWidth && size.height == aspectHeight)
        return size;

    return fitInside(size.width, size.height, aspectRatio(aspectWidth, aspectHeight));
}

} // namespace Kyed
