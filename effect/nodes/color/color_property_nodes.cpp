#include "effect/nodes/color/color_property_nodes.h"

namespace Kyed::Effect {

ColorNode::ColorNode() {
    typedDynamicProp<ColorNodeSlots::color>()->init("", Hsv{0, 0, 0});
}

Kyen::Rgba ColorNode::color() {
    // The property converts to the working colour space itself.
    return colorProp().outputRgba();
}

ColorAlphaNode::ColorAlphaNode() {
    typedDynamicProp<ColorAlphaNodeSlots::color>()->init("", Hsva{0, 0, 0, 1});
}

Kyen::Rgba ColorAlphaNode::color() {
    return colorProp().outputRgba();
}

} // namespace Kyed::Effect
