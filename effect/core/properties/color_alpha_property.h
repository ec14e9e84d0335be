#pragma once
// The RGBA colour property. Record: u8 colour model; f32 component 0, 1, 2, 3 (alpha last).

#include "effect/core/properties/color_property_core.h"
#include "effect/core/properties/dynamic_name.h"

#include <cstdint>

namespace Kyed::Effect {

class ColorAlphaPropBase : public Detail::ColorPropCore<4> {
public:
    // Stores the colour and the model byte as given, without clamping.
    void init(const char* name, std::uint8_t model, const Kyen::Rgba& values);
    // Model 0; alpha 1 for the RGB form.
    void init(const char* name, const Rgb& rgb);
    void init(const char* name, const Kyen::Rgba& rgba);
    // Model 1; alpha 1 for the HSV form.
    void init(const char* name, const Hsv& hsv);
    void init(const char* name, const Hsva& hsva);
    // The four values clamped into [0, 1], stored without conversion.
    void setColor(const Kyen::Rgba& values);
};

template <class U> class ColorAlphaPropImpl : public ColorAlphaPropBase {
public:
    const char* name() const override { return name_; }
    void setName(const char* name) override { name_ = name; }

private:
    inline static const char* name_ = nullptr;
};

} // namespace Kyed::Effect
