#pragma once
// The sample production's colour-function scene, "chain": a clear whose colour is a chain of
// colour functions, a lerp between two animated constant colours that is blended towards its own
// inversion on every beat, lit by a sunset ramp at the song's position and lifted by a curve.

#include <cstdint>

namespace Kyed {
class MainChannel;
}

namespace SampleProduction {

class ProjectBuilder;

// The scene's effect, placed on channel over [start, start + length); beats every beatMs from
// start.
void placeChainScene(ProjectBuilder& build, Kyed::MainChannel* channel, std::uint64_t start,
                     std::uint64_t length, std::uint64_t beatMs);

} // namespace SampleProduction
