/*
 * Cuts a requested side to a driver limit and then down to a power of two. The public helpers pass
 * clampedSide the limit for their kind of target, and renderTargetSide first merges two limits
 * into one.
 */
#include "effect/core/util/target_size.h"

#include "effect/core/util/floor_power_of_two.h"
#include "gfx/binding/gl_context.h"

#include <algorithm>
#include <limits>

namespace Kyed::Effect::Util {

namespace {

// The smaller of two limits, a 0 counting as none.
unsigned tighter(unsigned a, unsigned b) {
    if (a == 0)
        return b;
    return b == 0 ? a : std::min(a, b);
}

} // namespace

std::int32_t clampedSide(std::int32_t requested, unsigned limit) {
    constexpr unsigned largest = unsigned(std::numeric_limits<std::int32_t>::max());
    // The limit is capped before the cast, as one above 2^31 - 1 would not fit the signed type. A
    // request of 3000 gives 1024 with limit 2000 and 2048 with limit 0.
    if (limit != 0)
        requested = std::min(requested, std::int32_t(std::min(limit, largest)));
    return std::int32_t(floorPowerOfTwo(requested));
}

std::int32_t textureSide(std::int32_t requested) {
    return clampedSide(requested, Ky::glLimits().maxTextureSize);
}

std::int32_t cubeMapSide(std::int32_t requested) {
    return clampedSide(requested, Ky::glLimits().maxCubeMapTextureSize);
}

std::int32_t texture3dSide(std::int32_t requested) {
    return clampedSide(requested, Ky::glLimits().maxTexture3dSize);
}

std::int32_t renderTargetSide(std::int32_t requested) {
    const Ky::GlLimits& limits = Ky::glLimits();
    return clampedSide(requested, tighter(limits.maxTextureSize, limits.maxRenderbufferSize));
}

} // namespace Kyed::Effect::Util
