#pragma once
// The sample production's knot scene: a knot tube in perspective, turning slowly, its radius
// pulsing along the curve and its surface cross-fading between two noise textures on every beat.

#include <cstdint>

namespace Kyed {
class MainChannel;
class MainTimeBlock;
namespace Effect {
class Node;
}
} // namespace Kyed

namespace SampleProduction {

class ProjectBuilder;

// What a later addition to the scene takes hold of: the scene's top draw sequence, whose inputs
// draw one after the other (draw nodes connected to it later draw over the knot), and the block
// that places the scene, which their animations go into.
struct KnotScene {
    Kyed::Effect::Node* pass;
    Kyed::MainTimeBlock* placed;
};

// The scene's effect, placed on channel over [start, start + length); beats every beatMs from
// start.
KnotScene placeKnotScene(ProjectBuilder& build, Kyed::MainChannel* channel, std::uint64_t start,
                         std::uint64_t length, std::uint64_t beatMs);

} // namespace SampleProduction
