/*
 * Builds an output colour by picking channels, either from one input value or from several sinks.
 * Both nodes unpack a colour into four indexable channels and use property values as the indices,
 * which the channel properties keep within 0 to 3. Sink numbers have no such filter and are
 * wrapped during evaluation, where the sink count is known.
 */
#include "effect/nodes/color/color_select_nodes.h"

#include "effect/core/graph/node_registration.h"
#include "effect/core/util/signed_modulo.h"

namespace Kyed::Effect {

namespace {

using SingleSlots = ColorSelectSingleNodeSlots;
using MultiSlots = ColorSelectMultiNodeSlots;

} // namespace

ColorSelectSingleNode::ColorSelectSingleNode() {
    configureColorFuncInput(funcInput<ColorSelectNodeSlots::input>(), ColorFuncInputShape::single);
    typedDynamicProp<SingleSlots::red>()->init("", 0);
    typedDynamicProp<SingleSlots::green>()->init("", 1);
    typedDynamicProp<SingleSlots::blue>()->init("", 2);
    typedDynamicProp<SingleSlots::alpha>()->init("", 3);
}

Kyen::Rgba ColorSelectSingleNode::apply(const Kyen::Rgba& c) {
    const ColorChannels value = channelsOf(inputValue<ColorSelectNodeSlots::input>(c));
    // Indexing needs no check here because the properties reduce their numbers modulo 4. Choices
    // 2, 1, 0, 3 swap red and blue, and a choice of 3 in the first three gives a grey of the
    // alpha.
    return {value[typedDynamicProp<SingleSlots::red>()->value()],
            value[typedDynamicProp<SingleSlots::green>()->value()],
            value[typedDynamicProp<SingleSlots::blue>()->value()],
            value[typedDynamicProp<SingleSlots::alpha>()->value()]};
}

ColorSelectMultiNode::ColorSelectMultiNode() {
    // The open shape lets the input take several sinks; every output channel starts on sink 0 with
    // its own channel, which gives the identity.
    configureColorFuncInput(funcInput<ColorSelectNodeSlots::input>(), ColorFuncInputShape::open);
    typedDynamicProp<MultiSlots::redSink>()->init("", 0);
    typedDynamicProp<MultiSlots::redChannel>()->init("", 0);
    typedDynamicProp<MultiSlots::greenSink>()->init("", 0);
    typedDynamicProp<MultiSlots::greenChannel>()->init("", 1);
    typedDynamicProp<MultiSlots::blueSink>()->init("", 0);
    typedDynamicProp<MultiSlots::blueChannel>()->init("", 2);
    typedDynamicProp<MultiSlots::alphaSink>()->init("", 0);
    typedDynamicProp<MultiSlots::alphaChannel>()->init("", 3);
}

Kyen::Rgba ColorSelectMultiNode::apply(const Kyen::Rgba& c) {
    const ColorFuncInput& input = funcInput<ColorSelectNodeSlots::input>();
    // The input keeps at least one sink; should a damaged graph leave it none, c passes.
    const auto count = static_cast<std::int32_t>(input.sinkCount());
    // This must come before the loop, since the sink index is taken modulo count and a zero would
    // divide by zero.
    if (count == 0)
        return c;
    const std::int32_t sinks[4] = {typedDynamicProp<MultiSlots::redSink>()->value(),
                                   typedDynamicProp<MultiSlots::greenSink>()->value(),
                                   typedDynamicProp<MultiSlots::blueSink>()->value(),
                                   typedDynamicProp<MultiSlots::alphaSink>()->value()};
    const std::int32_t channels[4] = {typedDynamicProp<MultiSlots::redChannel>()->value(),
                                      typedDynamicProp<MultiSlots::greenChannel>()->value(),
                                      typedDynamicProp<MultiSlots::blueChannel>()->value(),
                                      typedDynamicProp<MultiSlots::alphaChannel>()->value()};
    ColorChannels result;
    for (std::size_t k = 0; k < 4; ++k) {
        // With 3 sinks, a stored -1 selects sink 2 and a stored 4 selects sink 1, so a number
        // stays usable when sinks are added or removed.
        const ColorFuncSink& sink = input.typedSink(signedModulo(sinks[k], count));
        // The sink is evaluated inside the loop, so four channels from one sink cost four
        // evaluations of it.
        result[k] = channelsOf(sinkValue(sink, c))[channels[k]];
    }
    return rgbaOf(result);
}

void registerColorSelectMultiNode(NodeRegistry& registry) {
    registerNodeClasses<ColorSelectMultiNode>(registry);
}

void registerColorSelectSingleNode(NodeRegistry& registry) {
    registerNodeClasses<ColorSelectSingleNode>(registry);
}

} // namespace Kyed::Effect
