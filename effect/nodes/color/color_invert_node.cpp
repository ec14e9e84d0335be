/*
 * Evaluates one input and inverts its switched channels, using the input shape and switches that
 * the constructor sets up.
 */
#include "effect/nodes/color/color_invert_node.h"

#include "effect/core/graph/node_registration.h"

namespace Kyed::Effect {

ColorInvertNode::ColorInvertNode() {
    configureColorFuncInput(funcInput<ColorInvertNodeSlots::input>(), ColorFuncInputShape::single);
    initSwitches<ColorInvertNodeSlots::red>();
}

Kyen::Rgba ColorInvertNode::apply(const Kyen::Rgba& c) {
    // With nothing connected this is c itself, which is then inverted.
    ColorChannels value = channelsOf(inputValue<ColorInvertNodeSlots::input>(c));
    const std::array<bool, 4> on = switches<ColorInvertNodeSlots::red>();
    for (std::size_t k = 0; k < 4; ++k) {
        // With the starting switches, (0.2, 0.5, 1.5, 1) becomes (0.8, 0.5, -0.5, 1).
        if (on[k])
            value[k] = 1.0f - value[k];
    }
    return rgbaOf(value);
}

void registerColorInvertNode(NodeRegistry& registry) {
    registerNodeClasses<ColorInvertNode>(registry);
}

} // namespace Kyed::Effect
