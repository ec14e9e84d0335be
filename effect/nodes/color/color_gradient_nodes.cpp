/*
 * Converts the colours of older gradient records as they are read, and registers both gradient
 * node families.
 */
#include "effect/nodes/color/color_gradient_nodes.h"

#include "base/colour_space.h"

namespace Kyed::Effect {

void ColorGradientNode::readProps(DemoReader& reader, std::uint16_t version) {
    // The base reads first, because the loop below converts the loaded colours in place.
    ColorGradientNodeImpl::readProps(reader, version);
    if (version != 0)
        return;
    for (std::size_t i = 0; i < pointCount(); ++i)
        colour(i).setRgba(srgbToLinear(colour(i).rgba()));
}

void registerColorGradientNodes(NodeRegistry& registry) {
    registerRampNodes<ColorGradientNode>(registry, "Color/Gradient/Normal");
}

void registerColorGradientHdrNodes(NodeRegistry& registry) {
    registerRampNodes<ColorGradientHdrNode>(registry, "Color/Gradient/HDR");
}

} // namespace Kyed::Effect
