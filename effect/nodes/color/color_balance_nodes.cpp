#include "effect/nodes/color/color_balance_nodes.h"

#include "base/colour_space.h"
#include "effect/core/graph/node_registration.h"

#include <cmath>

namespace Kyed::Effect {

float balanceLightness(float y) {
    // (6/29)^3, above which L* follows the cube root; below it the line of slope (29/6)^2 / 3
    // through 4/29. A negative Y takes the line, so L stays finite.
    const float f = y > 0.008856452f ? std::pow(y, 0.33333334f) : 7.787037f * y + 0.13793103f;
    return 1.16f * f - 0.16f;
}

Kyen::Rgba balanced(const Kyen::Rgba& c, float lightness, const ColorChannels& gain) {
    const Kyen::Rgba scaled{c.r * gain[0], c.g * gain[1], c.b * gain[2], c.a * gain[3]};
    const Kyen::Rgba lab = xyzToLab(scaled);
    return labToXyz({lightness, lab.g, lab.b, lab.a});
}

void registerColorBalanceNodes(NodeRegistry& registry) {
    registerNodeKeys<ColorBalanceNode, ColorBalance2Node, ColorBalance3Node, ColorBalance4Node>(
        registry);
}

} // namespace Kyed::Effect
