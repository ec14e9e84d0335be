#pragma once
// The sample production's hex field scene, its first lit scene: a large hexagon of columns
// coloured by a plasma and raised by an animated noise, under an ambient light, a directional
// light and a spot light whose energy comes on the beat.

#include <cstdint>

namespace Kyed {
class MainChannel;
} // namespace Kyed

namespace SampleProduction {

class ProjectBuilder;

// The scene's effect, placed on channel over [start, start + length); beats every beatMs from
// start.
void placeHexFieldScene(ProjectBuilder& build, Kyed::MainChannel* channel, std::uint64_t start,
                        std::uint64_t length, std::uint64_t beatMs);

} // namespace SampleProduction
