#pragma once
// The sample production's knot scene: a knot tube in perspective, turning slowly, its radius
// pulsing along the curve and its surface cross-fading between two noise textures on every beat,
// under a spinning fan of plasma blades.

#include <cstdint>

namespace Kyed {
class MainChannel;
} // namespace Kyed

namespace SampleProduction {

class ProjectBuilder;

// The scene's effect, placed on channel over [start, start + length); beats every beatMs from
// start.
void placeKnotScene(ProjectBuilder& build, Kyed::MainChannel* channel, std::uint64_t start,
                    std::uint64_t length, std::uint64_t beatMs);

} // namespace SampleProduction
