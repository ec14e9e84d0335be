/*
 * Evaluates up to two colour sources on the same colour and combines them channel by channel
 * through one helper. The blend nodes take their sources from separate inputs, where an empty one
 * stands for the given colour, while the lerp node searches a single input for connected sinks.
 * Weights and switches are read on each apply.
 */
#include "effect/nodes/color/color_mix_nodes.h"

#include "effect/core/graph/node_registration.h"

namespace Kyed::Effect {

namespace {

// mix(2, 4, 0.25) is 2.5. Weight 0 gives a for finite values; weight 1 gives b up to rounding.
float mix(float a, float b, float weight) {
    return a + (b - a) * weight;
}

} // namespace

ColorBlendMultiNode::ColorBlendMultiNode() {
    configureColorFuncInput(funcInput<ColorBlendNodeSlots::from>(), ColorFuncInputShape::single);
    configureColorFuncInput(funcInput<ColorBlendNodeSlots::to>(), ColorFuncInputShape::single);
    weight().init("", 0.0f, 1.0f, 1.0f);
}

Kyen::Rgba ColorBlendMultiNode::apply(const Kyen::Rgba& c) {
    ColorChannels result = channelsOf(inputValue<ColorBlendNodeSlots::from>(c));
    const ColorChannels to = channelsOf(inputValue<ColorBlendNodeSlots::to>(c));
    const ColorChannels& w = weight().value();
    for (std::size_t k = 0; k < 4; ++k)
        result[k] = mix(result[k], to[k], w[k]);
    return rgbaOf(result);
}

ColorBlendSingleNode::ColorBlendSingleNode() {
    configureColorFuncInput(funcInput<ColorBlendNodeSlots::from>(), ColorFuncInputShape::single);
    configureColorFuncInput(funcInput<ColorBlendNodeSlots::to>(), ColorFuncInputShape::single);
    weight().init("", 0.0f, 1.0f, 1.0f);
    initSwitches<ColorBlendSingleNodeSlots::red>();
}

Kyen::Rgba ColorBlendSingleNode::apply(const Kyen::Rgba& c) {
    ColorChannels result = channelsOf(inputValue<ColorBlendNodeSlots::from>(c));
    const ColorChannels to = channelsOf(inputValue<ColorBlendNodeSlots::to>(c));
    const float w = weight().value();
    const std::array<bool, 4> on = switches<ColorBlendSingleNodeSlots::red>();
    // From 0.2 to 0.6 at weight 0.5, a switched channel gives 0.4 and an unswitched one 0.6.
    for (std::size_t k = 0; k < 4; ++k)
        result[k] = on[k] ? mix(result[k], to[k], w) : to[k];
    return rgbaOf(result);
}

ColorLerpNode::ColorLerpNode() {
    configureColorFuncInput(funcInput<ColorLerpNodeSlots::pair>(), ColorFuncInputShape::pair);
    factor().init("", 0.0f);
}

Kyen::Rgba ColorLerpNode::apply(const Kyen::Rgba& c) {
    const ColorFuncInput& input = funcInput<ColorLerpNodeSlots::pair>();
    ColorFuncSource* ends[2] = {nullptr, nullptr};
    std::uint32_t found = 0;
    // Sources are packed in sink order: if only sink 1 is connected, its source becomes ends[0].
    for (std::uint32_t i = 0; i < input.sinkCount() && found < 2; ++i) {
        if (ColorFuncSource* source = input.typedSink(i).typedSource())
            ends[found++] = source;
    }
    if (found == 0)
        return c;
    ColorChannels result = channelsOf(ends[0]->apply(c));
    // A lone source is returned before the factor is read, so the factor has no effect on it.
    if (found == 1)
        return rgbaOf(result);
    const ColorChannels b = channelsOf(ends[1]->apply(c));
    // The property's filter clamps on reading: a stored 1.5 acts as 1 and gives the second colour.
    const float t = factor().value();
    for (std::size_t k = 0; k < 4; ++k)
        result[k] = mix(result[k], b[k], t);
    return rgbaOf(result);
}

void registerColorBlendMultiNode(NodeRegistry& registry) {
    registerNodeClasses<ColorBlendMultiNode>(registry);
}

void registerColorBlendSingleNode(NodeRegistry& registry) {
    registerNodeClasses<ColorBlendSingleNode>(registry);
}

void registerColorLerpNode(NodeRegistry& registry) {
    registerNodeClasses<ColorLerpNode>(registry);
}

} // namespace Kyed::Effect
