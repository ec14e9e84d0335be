#pragma once
// The sample production's swim scene: the generated swimmer (swimmer_model.h) swimming round its
// file's closed path, its body bent along the path by "kym.veld.warp" while "kym.veld.bones" bends
// its fronds' bones along the same path and lets their tendrils sway, in a turning view from above.

#include <cstdint>

namespace Kyed {
class MainChannel;
} // namespace Kyed

namespace SampleProduction {

class ProjectBuilder;

// The scene's effect, placed on channel over [start, start + length).
void placeSwimScene(ProjectBuilder& build, Kyed::MainChannel* channel, std::uint64_t start,
                    std::uint64_t length);

} // namespace SampleProduction
