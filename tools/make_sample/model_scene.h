#pragma once
// The sample production's model scene: the generated creature (creature_model.h) crawling under
// its own animated camera, lit by its file's sun and key spot, its skin pulsing on the beat.

#include <cstdint>

namespace Kyed {
class MainChannel;
} // namespace Kyed

namespace SampleProduction {

class ProjectBuilder;

// The scene's effect, placed on channel over [start, start + length), the skin pulsing every
// beatMs.
void placeModelScene(ProjectBuilder& build, Kyed::MainChannel* channel, std::uint64_t start,
                     std::uint64_t length, std::uint64_t beatMs);

} // namespace SampleProduction
