#pragma once
// The colour source nodes: each offers one animatable colour on the colour stream, stored linear
// and handed out in the working colour space.

namespace Kyed::Effect {

class NodeRegistry;

// Registers ColorNode, ColorAlphaNode, RgbNode, HsvNode, RgbaNode and HsvaNode under their keys,
// in this order, outside the category tree.
void registerColorSourceNodes(NodeRegistry& registry);

} // namespace Kyed::Effect
