#pragma once
// The side of a square texture or render target: a requested size taken down to a power of two
// (Kyed::Effect::Util::floorPowerOfTwo) within the driver's limits (Ky::glLimits), so that no
// maker asks GL for more than it can give. A limit of 0 (not known) clamps nothing.

#include <cstdint>

namespace Kyed::Effect::Util {

// floorPowerOfTwo(min(requested, limit)); the limit counts only when it is not 0.
std::int32_t clampedSide(std::int32_t requested, unsigned limit);

// A 2D texture: the maximum texture size.
std::int32_t textureSide(std::int32_t requested);
// A cube map: the maximum cube-map size.
std::int32_t cubeMapSide(std::int32_t requested);
// A 3D texture: the maximum 3D texture size.
std::int32_t texture3dSide(std::int32_t requested);
// A render target that pairs a 2D texture with render buffers: the smaller of the maximum texture
// and render-buffer sizes.
std::int32_t renderTargetSide(std::int32_t requested);

} // namespace Kyed::Effect::Util
