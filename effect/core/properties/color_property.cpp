/*
 * Sets up a three-component colour, either raw through store or clamped through setColor after
 * store has chosen the model.
 */
#include "effect/core/properties/color_property.h"

namespace Kyed::Effect {

void ColorPropBase::init(const char* name, std::uint8_t model, const Rgb& rgb) {
    setName(name);
    // The 1 just fills the fourth field of Rgba: with N = 3, store copies three components.
    store(model, {rgb.r, rgb.g, rgb.b, 1.0f});
}

void ColorPropBase::init(const char* name, const Rgb& rgb) {
    setName(name);
    store(0, {});
    setColor(rgb);
}

void ColorPropBase::init(const char* name, const Hsv& hsv) {
    setName(name);
    store(1, {});
    setColor({hsv.h, hsv.s, hsv.v});
}

void ColorPropBase::setColor(const Rgb& values) {
    storeClamped({values.r, values.g, values.b, 1.0f});
}

} // namespace Kyed::Effect
