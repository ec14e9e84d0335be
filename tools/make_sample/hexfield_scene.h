#pragma once
// The sample production's hex field scene, its first lit scene: a large hexagon of columns
// coloured by a plasma and raised by an animated noise, under an ambient light, a directional
// light and a spot light whose energy comes on the beat.

#include <cstdint>
#include <string>

namespace Kyed {
class MainChannel;
namespace Effect {
class Node;
} // namespace Effect
} // namespace Kyed

namespace SampleProduction {

class ProjectBuilder;

// The scene's field, which the lights scene shows as well: a "hexfield" of 32 columns across in a
// large hexagon with a thin frame, coloured by a plasma ("perlin.plasma.2d" of 64 texels drawn by
// "post.colormap.1" through a "colorfn.map.1" of a "colorfn.gradient.4" from deep blue through
// magenta and orange to pale yellow, into an "fbo" of 64 x 64) and raised up to 0.45 units by a
// "perlin.noise.2d.anim" of 32 texels, whose phase the scene animates. Nodes named after scene.
struct PlasmaHexField {
    Kyed::Effect::Node* field;
    Kyed::Effect::Node* heights; // the "perlin.noise.2d.anim"
};
PlasmaHexField plasmaHexField(ProjectBuilder& build, const std::string& scene);

// The scene's effect, placed on channel over [start, start + length); beats every beatMs from
// start.
void placeHexFieldScene(ProjectBuilder& build, Kyed::MainChannel* channel, std::uint64_t start,
                        std::uint64_t length, std::uint64_t beatMs);

} // namespace SampleProduction
