#include "effect/nodes/color/color_source_nodes.h"

#include "effect/core/node_factory.h"
#include "effect/core/node_registry.h"
#include "effect/nodes/color/color_property_nodes.h"
#include "effect/nodes/color/hsv_nodes.h"
#include "effect/nodes/color/rgb_nodes.h"

namespace Kyed::Effect {

void registerColorSourceNodes(NodeRegistry& registry) {
    registry.registerNode("color", Kyen::Factory<ColorNode>());
    registry.registerNode("color.a", Kyen::Factory<ColorAlphaNode>());
    registry.registerNode("rgb", Kyen::Factory<RgbNode>());
    registry.registerNode("hsv", Kyen::Factory<HsvNode>());
    registry.registerNode("rgba", Kyen::Factory<RgbaNode>());
    registry.registerNode("hsva", Kyen::Factory<HsvaNode>());
}

} // namespace Kyed::Effect
