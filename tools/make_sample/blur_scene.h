#pragma once
// The sample production's blur scene: a frame of bars captured by a frame-buffer target and shown
// blurred, first whole with a radius that swells on every beat, then around a wandering focus.

#include <cstdint>

namespace Kyed {
class MainChannel;
}

namespace SampleProduction {

class ProjectBuilder;

// The scene's effect, placed on channel over [start, start + length); beats every beatMs from
// start.
void placeBlurScene(ProjectBuilder& build, Kyed::MainChannel* channel, std::uint64_t start,
                    std::uint64_t length, std::uint64_t beatMs);

} // namespace SampleProduction
