/*
 * Reads the channels afresh on each call, so the colour follows animated values.
 */
#include "effect/nodes/color/rgb_nodes.h"

#include "effect/nodes/color/working_color.h"

namespace Kyed::Effect {

Kyen::Rgba RgbNode::color() {
    using Slots = RgbNodeSlots;
    // The channels count as linear: without sRGB textures a red of 0.5 leaves as about 0.735.
    return toWorkingColor({channel<Slots::red>().value(), channel<Slots::green>().value(),
                           channel<Slots::blue>().value(), 1.0f});
}

Kyen::Rgba RgbaNode::color() {
    using Slots = RgbaNodeSlots;
    return toWorkingColor({channel<Slots::red>().value(), channel<Slots::green>().value(),
                           channel<Slots::blue>().value(), channel<Slots::alpha>().value()});
}

} // namespace Kyed::Effect
