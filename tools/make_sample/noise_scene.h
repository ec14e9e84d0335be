#pragma once
// The sample production's noise scene, "noise": previews of the noise textures over a dark
// backdrop, one at a time through a switch: an animated noise whose phase follows the music,
// a 2D plasma, a 2D turbulence and a 3D noise.

#include <cstdint>

namespace Kyed {
class MainChannel;
}

namespace SampleProduction {

class ProjectBuilder;

// The scene's effect, placed on channel over [start, start + length); beats every beatMs from
// start.
void placeNoiseScene(ProjectBuilder& build, Kyed::MainChannel* channel, std::uint64_t start,
                     std::uint64_t length, std::uint64_t beatMs);

} // namespace SampleProduction
