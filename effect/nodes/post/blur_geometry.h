#pragma once
// The arithmetic of the blur nodes, free of GL: where an image blur draws, how far apart its taps
// lie, and where the focal blur keeps the image sharp, all from the cached viewport and the nodes'
// property values.

#include "effect/core/blur/blur_kernel.h"
#include "gfx/state/gl_state_cache.h"

#include <optional>

namespace Kyed::Effect {

// A rectangle as fractions of the viewport, from its lower left corner.
struct ViewportFractions {
    float left = 0;
    float bottom = 0;
    float width = 1;
    float height = 1;
};

// The window rectangle of the fractions: x = floor(left vw) + vx, y = floor(bottom vh) + vy,
// width ceil(vw width), height ceil(vh height), in single precision. None when the width or the
// height is below 1, or when any of the four values is not finite or lies beyond +-2^30 (where
// the window rectangle could not be formed).
std::optional<Util::BlurRect> viewportRectangle(const GlStateCache::Box& viewport,
                                                const ViewportFractions& fractions);

// The viewport as a blur rectangle.
inline Util::BlurRect viewportRect(const GlStateCache::Box& viewport) {
    return {viewport.x, viewport.y, viewport.width, viewport.height};
}

// The tap interval handed to the blur: interval x (viewport height / 1080) when scaled with the
// height, else interval; in single precision.
float heightScaledInterval(float interval, bool scaleWithHeight, std::int32_t viewportHeight);

// The sharp disc of a focal blur in window pixels.
struct FocalSpot {
    float x = 0;
    float y = 0;
    float radius = 0; // may be negative; the blur takes its absolute value
};

// The point (vx + vw cx, vy + vh cy) and the radius vh x radius, in single precision.
FocalSpot focalSpot(const GlStateCache::Box& viewport, const float centre[2], float radius);

} // namespace Kyed::Effect
