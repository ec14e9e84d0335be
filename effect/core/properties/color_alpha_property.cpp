/*
 * Sets up a four-component colour. The init that takes a model byte stores its arguments raw,
 * while the others choose the model with store and then clamp the values with setColor; the forms
 * without alpha add 1 and call those with it.
 */
#include "effect/core/properties/color_alpha_property.h"

namespace Kyed::Effect {

void ColorAlphaPropBase::init(const char* name, std::uint8_t model, const Kyen::Rgba& values) {
    setName(name);
    store(model, values);
}

void ColorAlphaPropBase::init(const char* name, const Rgb& rgb) {
    init(name, Kyen::Rgba{rgb.r, rgb.g, rgb.b, 1.0f});
}

void ColorAlphaPropBase::init(const char* name, const Kyen::Rgba& rgba) {
    setName(name);
    // Called for the model byte, which setColor leaves alone; the empty colour is replaced at
    // once.
    store(0, {});
    setColor(rgba);
}

void ColorAlphaPropBase::init(const char* name, const Hsv& hsv) {
    init(name, Hsva{hsv.h, hsv.s, hsv.v, 1.0f});
}

void ColorAlphaPropBase::init(const char* name, const Hsva& hsva) {
    setName(name);
    store(1, {});
    setColor({hsva.h, hsva.s, hsva.v, hsva.a});
}

void ColorAlphaPropBase::setColor(const Kyen::Rgba& values) {
    storeClamped(values);
}

} // namespace Kyed::Effect
