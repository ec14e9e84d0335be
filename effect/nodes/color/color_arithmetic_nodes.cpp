/*
 * Registers the eight arithmetic colour nodes through one function per class, so that
 * registerAllNodes can place each at its own point in the sequence.
 */
#include "effect/nodes/color/color_arithmetic_nodes.h"

#include "effect/core/graph/node_registration.h"

namespace Kyed::Effect {

void registerColorAddInputNode(NodeRegistry& registry) {
    registerNodeClasses<ColorAddInputNode>(registry);
}

void registerColorAddMultiNode(NodeRegistry& registry) {
    registerNodeClasses<ColorAddMultiNode>(registry);
}

void registerColorAddSingleNode(NodeRegistry& registry) {
    registerNodeClasses<ColorAddSingleNode>(registry);
}

void registerColorMultiplyInputNode(NodeRegistry& registry) {
    registerNodeClasses<ColorMultiplyInputNode>(registry);
}

void registerColorMultiplyMultiNode(NodeRegistry& registry) {
    registerNodeClasses<ColorMultiplyMultiNode>(registry);
}

void registerColorMultiplySingleNode(NodeRegistry& registry) {
    registerNodeClasses<ColorMultiplySingleNode>(registry);
}

void registerColorPowerNode(NodeRegistry& registry) {
    registerNodeClasses<ColorPowerNode>(registry);
}

// Defined after the power function but called before it by registerAllNodes; the order of the
// definitions here has no effect on the registry.
void registerColorExposeNode(NodeRegistry& registry) {
    registerNodeClasses<ColorExposeNode>(registry);
}

} // namespace Kyed::Effect
