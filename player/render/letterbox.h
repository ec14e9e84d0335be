#pragma once
// The geometry of showing a project of a fixed aspect ratio in a rectangle of another shape: the
// centred box of the project's aspect inside a viewport (the rest stays as black bars), and the
// largest size of that aspect that fits a requested off-screen size.

#include "gfx/state/gl_state_cache.h"

#include <cstdint>

namespace Kyed {

// The box of aspectWidth:aspectHeight centred in viewport, touching two opposite sides. The
// viewport itself when its size equals the aspect numbers or when an aspect number is not
// positive. Sizes are computed in float and truncated; the bars' offsets are halved with
// truncation. A viewport too small for the aspect gives a box of width or height 0.
GlStateCache::Box letterboxBox(const GlStateCache::Box& viewport, std::int32_t aspectWidth,
                               std::int32_t aspectHeight);

struct FrameSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The largest size of aspectWidth:aspectHeight that fits (width, height), each first raised to at
// least the aspect number; the aspect numbers themselves when the raised size equals them. Without
// a usable aspect (a number that is not positive) the requested size as it is.
FrameSize fitToAspect(std::int32_t width, std::int32_t height, std::int32_t aspectWidth,
                      std::int32_t aspectHeight);

} // namespace Kyed
