/*
 * Gathers the colour source nodes into one registration call, so that a caller needs none of the
 * individual node headers.
 */
#include "effect/nodes/color/color_source_nodes.h"

#include "effect/core/graph/node_registration.h"
#include "effect/nodes/color/color_property_nodes.h"
#include "effect/nodes/color/hsv_nodes.h"
#include "effect/nodes/color/rgb_nodes.h"

namespace Kyed::Effect {

void registerColorSourceNodes(NodeRegistry& registry) {
    registerNodeClasses<ColorNode, ColorAlphaNode, RgbNode, HsvNode, RgbaNode, HsvaNode>(registry);
}

} // namespace Kyed::Effect
