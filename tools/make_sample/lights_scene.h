#pragma once
// The sample production's lights scene: a shadow-casting spot light sweeping over the hex field,
// its colour changing with the chords, the shafts of its cone drawn by light rays.

#include <cstdint>

namespace Kyed {
class MainChannel;
} // namespace Kyed

namespace SampleProduction {

class ProjectBuilder;

// The scene's effect, placed on channel over [start, start + length); a chord every chordMs from
// start.
void placeLightsScene(ProjectBuilder& build, Kyed::MainChannel* channel, std::uint64_t start,
                      std::uint64_t length, std::uint64_t chordMs);

} // namespace SampleProduction
