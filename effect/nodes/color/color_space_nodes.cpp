/*
 * Registers the conversion nodes in four groups, each holding both directions of its conversions.
 * The nodes are complete in the header, where a template wraps a plain conversion function for
 * each.
 */
#include "effect/nodes/color/color_space_nodes.h"

#include "effect/core/graph/node_registration.h"

namespace Kyed::Effect {

void registerLabConversionNodes(NodeRegistry& registry) {
    registerNodeKeys<XyzToLabNode, LabToXyzNode, RgbToLabNode, LabToRgbNode>(registry);
}

void registerXyzConversionNodes(NodeRegistry& registry) {
    registerNodeKeys<RgbToXyzNode, XyzToRgbNode>(registry);
}

void registerHslConversionNodes(NodeRegistry& registry) {
    registerNodeKeys<RgbToHslNode, HslToRgbNode>(registry);
}

void registerHsvConversionNodes(NodeRegistry& registry) {
    registerNodeKeys<RgbToHsvNode, HsvToRgbNode>(registry);
}

} // namespace Kyed::Effect
