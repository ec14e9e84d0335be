// The fan: its default five blades, long thin bars (aspect 4, scale 0.25: each reaches from the
// centre to the frame's top edge and is a quarter of that wide) with half their width fading out,
// alpha 0.35, over a persistent 256-texel plasma; the frame's corners stay clear of them. A "matrix.rotate.z" on the fan's first
// matrix input turns it: the angle rises linearly from 0 to one blade step (72 degrees) in every
// fanStepMs and falls back to 0 at the next, where the fan looks the same, so it spins without a
// jump.

#include "tools/make_sample/fan_layer.h"

#include "tools/make_sample/project_builder.h"

#include "effect/nodes/flow/rotation_nodes.h"
#include "effect/nodes/flow/seq_nodes.h"
#include "effect/nodes/generators/perlin_texture_nodes.h"
#include "effect/nodes/generators/tex_fan_node.h"

#include <algorithm>
#include <vector>

namespace SampleProduction {

using namespace Kyed::Effect;

namespace {

// The fan's default: five blades over the full turn.
constexpr float bladeStep = 360.0f / 5;

} // namespace

Node* spinningPlasmaFan(ProjectBuilder& build, Kyed::MainTimeBlock& placed, Node* sequence,
                        std::uint64_t start, std::uint64_t length) {
    Node* plasma = build.node("perlin.plasma.2d", "fan plasma");
    build.setStaticBool(plasma, PerlinOctaveNodeSlots::persistent, true);
    Node* turn = build.node("matrix.rotate.z", "fan turn");
    Node* fan = build.node("texfan", "plasma fan");
    build.connect(fan, TexFanNodeSlots::texture, plasma);
    build.connect(fan, TexFanNodeSlots::outerMatrix, turn);
    build.setFloat(fan, TexFanNodeSlots::scale, 0.25f);
    build.setFloat(fan, TexFanNodeSlots::alpha, 0.35f);
    build.setFloat(fan, TexFanNodeSlots::aspect, 4);
    build.setFloat(fan, TexFanNodeSlots::border, 0.5f);
    // Held by the effect before its turn is animated.
    build.connect(sequence, SeqNodeSlots::sequence, fan);

    std::vector<Key> angles;
    for (std::uint64_t t = start; t < start + length; t += fanStepMs) {
        const std::uint64_t end = std::min(t + fanStepMs, start + length) - 1;
        angles.push_back({t, {0}});
        angles.push_back({end, {bladeStep * float(end - t) / float(fanStepMs)}});
    }
    build.animate(placed, turn, AxisRotateOpNodeSlots::angle, {start, length}, Curve::Linear,
                  angles);
    return fan;
}

} // namespace SampleProduction
