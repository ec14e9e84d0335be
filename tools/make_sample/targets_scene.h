#pragma once
// The sample production's frame-buffer scene, "targets": a multisampled "fbo.full" the size of the
// frame, cleared to deep teal and crossed by a bar that empties over the scene, shown through its
// preview; drawn into it, the preview of a 256 x 256 "fbo" (a square in the middle of the frame)
// cleared to amber, whose own bar fills over the scene.

#include <cstdint>

namespace Kyed {
class MainChannel;
}

namespace SampleProduction {

class ProjectBuilder;

// The scene's effect, placed on channel over [start, start + length).
void placeTargetsScene(ProjectBuilder& build, Kyed::MainChannel* channel, std::uint64_t start,
                       std::uint64_t length);

} // namespace SampleProduction
