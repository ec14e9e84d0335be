#pragma once
// The sample production's scene of full-screen passes: a captured frame of bars that fades in,
// breaks into large pixels on the drum hits of one bar, crackles with TV static and spins.

#include <cstdint>

namespace Kyed {
class MainChannel;
}

namespace SampleProduction {

class ProjectBuilder;

// The scene's effect, placed on channel over [start, start + length); beats every beatMs from
// start.
void placePassesScene(ProjectBuilder& build, Kyed::MainChannel* channel, std::uint64_t start,
                      std::uint64_t length, std::uint64_t beatMs);

} // namespace SampleProduction
