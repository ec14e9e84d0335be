#include "effect/nodes/color/rgb_nodes.h"

#include "effect/nodes/color/working_color.h"

namespace Kyed::Effect {

RgbNode::RgbNode() {
    // Without an initial value each channel starts at its minimum, 0.
    red().init("", 0.0f, 1.0f);
    green().init("", 0.0f, 1.0f);
    blue().init("", 0.0f, 1.0f);
}

Kyen::Rgba RgbNode::color() {
    return toWorkingColor({red().value(), green().value(), blue().value(), 1.0f});
}

RgbaNode::RgbaNode() {
    red().init("", 0.0f, 1.0f);
    green().init("", 0.0f, 1.0f);
    blue().init("", 0.0f, 1.0f);
    alpha().init("", 0.0f, 1.0f);
}

Kyen::Rgba RgbaNode::color() {
    return toWorkingColor({red().value(), green().value(), blue().value(), alpha().value()});
}

} // namespace Kyed::Effect
