/*
 * Converts viewport fractions and property values into pixel positions and lengths for the blurs.
 * The functions are independent and keep no state; the result depends on the arguments alone.
 */
#include "effect/nodes/post/blur_geometry.h"

#include <cmath>
#include <cstdint>

namespace Kyed::Effect {

namespace {

// Window coordinates that a rectangle may take: well inside the i32 range, so that adding the
// viewport's corner cannot overflow.
constexpr float windowLimit = 1073741824.0f; // 2^30

bool usable(float value) {
    return std::isfinite(value) && std::fabs(value) <= windowLimit;
}

} // namespace

// Flooring the corner and ceiling the size rounds outwards: with a viewport 801 wide at x = 10,
// left 0.5 and width 0.5 give 400 + 10 = 410 and a width of 401.
std::optional<Util::BlurRect> viewportRectangle(const GlStateCache::Box& viewport,
                                                const ViewportFractions& fractions) {
    const float vw = float(viewport.width);
    const float vh = float(viewport.height);
    const float x = std::floor(fractions.left * vw);
    const float y = std::floor(fractions.bottom * vh);
    const float width = std::ceil(vw * fractions.width);
    const float height = std::ceil(vh * fractions.height);
    // Must come before the casts below, since converting a NaN or out-of-range float to an integer
    // is undefined.
    if (!usable(x) || !usable(y) || !usable(width) || !usable(height))
        return std::nullopt;
    if (width < 1 || height < 1)
        return std::nullopt;
    const std::int64_t left = std::int64_t(x) + viewport.x;
    const std::int64_t bottom = std::int64_t(y) + viewport.y;
    if (std::fabs(float(left)) > windowLimit || std::fabs(float(bottom)) > windowLimit)
        return std::nullopt;
    return Util::BlurRect{std::int32_t(left), std::int32_t(bottom), std::int32_t(width),
                          std::int32_t(height)};
}

// An interval of 2 on a viewport 540 high becomes 1.
float heightScaledInterval(float interval, bool scaleWithHeight, std::int32_t viewportHeight) {
    return scaleWithHeight ? interval * (float(viewportHeight) / 1080.0f) : interval;
}

// The radius scales with the height alone, so the spot stays a circle at any aspect ratio.
FocalSpot focalSpot(const GlStateCache::Box& viewport, const float centre[2], float radius) {
    const float vh = float(viewport.height);
    return {float(viewport.x) + float(viewport.width) * centre[0],
            float(viewport.y) + vh * centre[1], vh * radius};
}

} // namespace Kyed::Effect
