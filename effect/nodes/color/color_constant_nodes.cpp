/*
 * Gives three input-less colour nodes one property each, written by the constructor and read again
 * on each apply, so no result is kept between calls.
 */
#include "effect/nodes/color/color_constant_nodes.h"

#include "effect/core/graph/node_registration.h"

namespace Kyed::Effect {

namespace {

// One slot number serves the three classes because each has its single property at index 0.
constexpr std::uint32_t valueSlot = ColorConstantNodeSlots::value;

} // namespace

ColorConstantNode::ColorConstantNode() {
    typedDynamicProp<valueSlot>()->init("", 0, Kyen::Rgba{0, 0, 0, 0});
}

Kyen::Rgba ColorConstantNode::apply(const Kyen::Rgba&) {
    return typedDynamicProp<valueSlot>()->rgba();
}

ColorVectorConstantNode::ColorVectorConstantNode() {
    typedDynamicProp<valueSlot>()->init("", 0.0f);
}

Kyen::Rgba ColorVectorConstantNode::apply(const Kyen::Rgba&) {
    // Component 0 becomes red and component 3 alpha.
    return rgbaOf(typedDynamicProp<valueSlot>()->value());
}

ColorSingleConstantNode::ColorSingleConstantNode() {
    typedDynamicProp<valueSlot>()->init("", 0.0f);
}

Kyen::Rgba ColorSingleConstantNode::apply(const Kyen::Rgba&) {
    // A value of 0.5 gives (0.5, 0.5, 0.5, 0.5), alpha included.
    const float v = typedDynamicProp<valueSlot>()->value();
    return {v, v, v, v};
}

void registerColorConstantNodes(NodeRegistry& registry) {
    registerNodeClasses<ColorConstantNode, ColorVectorConstantNode, ColorSingleConstantNode>(
        registry);
}

} // namespace Kyed::Effect
