#pragma once
// The sample production's metaballs scene: four balls on paths keyed to the beat, merging into
// blobs in perspective, one of them negative and drawn as a surface of its own.

#include <cstdint>

namespace Kyed {
class MainChannel;
} // namespace Kyed

namespace SampleProduction {

class ProjectBuilder;

// The scene's effect, placed on channel over [start, start + length); beats every beatMs from
// start.
void placeMetaBallsScene(ProjectBuilder& build, Kyed::MainChannel* channel, std::uint64_t start,
                         std::uint64_t length, std::uint64_t beatMs);

} // namespace SampleProduction
