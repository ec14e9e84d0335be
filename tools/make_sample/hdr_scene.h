#pragma once
// The sample production's HDR scene: bright bars captured by a frame-buffer target, graded
// through a colour cube that a chain of colour functions bakes, and bloomed, their glow spreading
// as the exposure rises.

#include <cstdint>

namespace Kyed {
class MainChannel;
}

namespace SampleProduction {

class ProjectBuilder;

// The scene's effect, placed on channel over [start, start + length).
void placeHdrScene(ProjectBuilder& build, Kyed::MainChannel* channel, std::uint64_t start,
                   std::uint64_t length);

} // namespace SampleProduction
