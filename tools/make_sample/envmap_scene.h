#pragma once
// The sample production's environment-map scene, "envmap": an "envmap.draw" whose six faces are
// clears of six colours, shown through its preview as the unfolded cross of the cube over a dark
// backdrop, then an "envmap" of a scene whose walls lose a colour channel on the beats through
// "color-mask.scene" and whose glow a "bar.envmap" keeps out of the faces.

#include <cstdint>

namespace Kyed {
class MainChannel;
}

namespace SampleProduction {

class ProjectBuilder;

// The scene's effect, placed on channel over [start, start + length).
void placeEnvMapScene(ProjectBuilder& build, Kyed::MainChannel* channel, std::uint64_t start,
                      std::uint64_t length);

} // namespace SampleProduction
