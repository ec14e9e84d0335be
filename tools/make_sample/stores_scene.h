#pragma once
// The sample production's named-texture scene, "stores": three effects one after the other. The
// first draws a 256 x 256 "fbo" cleared to rose into the frame through a link, and stores it with
// a persistent "tex.store.2d" under the name "captured square"; the second shows it over navy
// through a "tex.load.2d" that finds it by that name; the third over dark green through a
// "tex.load.2d" whose input is a link to the "fbo", which finds what the store node captured
// without drawing the "fbo" again.

#include <cstdint>

namespace Kyed {
class MainChannel;
}

namespace SampleProduction {

class ProjectBuilder;

// The three effects, placed on channel over [start, start + length), a third of it each.
void placeStoresScene(ProjectBuilder& build, Kyed::MainChannel* channel, std::uint64_t start,
                      std::uint64_t length);

} // namespace SampleProduction
