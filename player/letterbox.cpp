/*
 * Fits pictures of a given aspect ratio into a space by shrinking one side and keeping the other.
 * One function centres a box inside a viewport, the other adjusts a frame's size; both compare
 * ratios as floats and convert back through truncateSize.
 */
#include "player/letterbox.h"

#include <algorithm>
#include <limits>

namespace Kyed {

namespace {

// Truncates toward zero into the non-negative 32-bit range (a NaN gives 0), so that no extreme
// size turns the float-to-integer conversion undefined.
std::int32_t truncateSize(float value) {
    if (!(value > 0.0f))
        return 0;
    // The bound is 2^31, which a float holds exactly; the largest 32-bit integer, one less, would
    // round up to it.
    if (value >= 2147483648.0f)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

} // namespace

GlStateCache::Box letterboxBox(const GlStateCache::Box& viewport, std::int32_t aspectWidth,
                               std::int32_t aspectHeight) {
    const std::int32_t w = viewport.width;
    const std::int32_t h = viewport.height;
    if ((w == aspectWidth && h == aspectHeight) || aspectWidth <= 0 || aspectHeight <= 0)
        return viewport;
    // Handled before the division by h below; a negative side becomes 0.
    if (w <= 0 || h <= 0)
        return GlStateCache::Box{viewport.x, viewport.y, std::max(w, 0), std::max(h, 0)};

    const float ratio = float(aspectWidth) / float(aspectHeight);
    // For aspect 2:1 in a 1000x800 viewport, 2 > 1.25 gives height 500, placed 150 lower. The min
    // stops float rounding from exceeding the viewport.
    if (ratio > float(w) / float(h)) {
        const std::int32_t boxHeight = std::min(truncateSize(float(w) / ratio), h);
        return GlStateCache::Box{viewport.x, viewport.y + (h - boxHeight) / 2, w, boxHeight};
    }
    const std::int32_t boxWidth = std::min(truncateSize(float(h) * ratio), w);
    return GlStateCache::Box{viewport.x + (w - boxWidth) / 2, viewport.y, boxWidth, h};
}

FrameSize fitToAspect(std::int32_t width, std::int32_t height, std::int32_t aspectWidth,
                      std::int32_t aspectHeight) {
    if (aspectWidth <= 0 || aspectHeight <= 0)
        return FrameSize{width, height};
    FrameSize size{std::max(width, aspectWidth), std::max(height, aspectHeight)};
    if (size.width == aspectWidth && size.height == aspectHeight)
        return size;

    const float ratio = float(aspectWidth) / float(aspectHeight);
    if (ratio > float(size.width) / float(size.height))
        size.height = truncateSize(float(size.width) / ratio);
    else
        size.width = truncateSize(float(size.height) * ratio);
    return size;
}

} // namespace Kyed
