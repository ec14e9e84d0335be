/*
 * Holds colour channels to a range and registers the clamp and squeeze nodes. Both clamps read the
 * input's value for the given colour first and then bound it, so they act on the input's result,
 * not on the colour passed in. The squeezes are templates, so only their registration is here.
 */
#include "effect/nodes/color/color_range_nodes.h"

#include "effect/core/graph/node_registration.h"

namespace Kyed::Effect {

ColorClampMultiNode::ColorClampMultiNode() {
    configureColorFuncInput(funcInput<ColorRangeNodeSlots::input>(), ColorFuncInputShape::single);
    typedDynamicProp<ColorClampMultiNodeSlots::minimum>()->init("", 0.0f);
    typedDynamicProp<ColorClampMultiNodeSlots::maximum>()->init("", 1.0f);
}

Kyen::Rgba ColorClampMultiNode::apply(const Kyen::Rgba& c) {
    ColorChannels value = channelsOf(inputValue<ColorRangeNodeSlots::input>(c));
    const ColorChannels& lo = typedDynamicProp<ColorClampMultiNodeSlots::minimum>()->value();
    const ColorChannels& hi = typedDynamicProp<ColorClampMultiNodeSlots::maximum>()->value();
    // Alpha is bounded like the rest: with red limits 0.2 and 0.8, a red of 0.9 becomes 0.8.
    for (std::size_t k = 0; k < 4; ++k)
        value[k] = clampChannel(value[k], lo[k], hi[k]);
    return rgbaOf(value);
}

Kyen::Rgba ColorClampSingleNode::apply(const Kyen::Rgba& c) {
    // Channels switched off keep the input's value.
    return mapSwitched(c, clampChannel);
}

void registerColorClampMultiNode(NodeRegistry& registry) {
    registerNodeClasses<ColorClampMultiNode>(registry);
}

void registerColorClampSingleNode(NodeRegistry& registry) {
    registerNodeClasses<ColorClampSingleNode>(registry);
}

void registerColorSqueezeNodes(NodeRegistry& registry) {
    registerNodeClasses<ColorSqueezeNode<SqueezeLinear>, ColorSqueezeNode<SqueezeSmooth>>(registry);
}

} // namespace Kyed::Effect
