#pragma once
// The colour property interface: three (RGB) or four (RGBA) components in [0, 1], stored either as
// red, green, blue (colour model 0) or as hue, saturation, value (colour model 1), and handed out
// in the form a node needs. Any model byte other than 1 is treated like 0.

#include "base/vector_types.h"
#include "effect/core/properties/color_values.h"
#include "effect/core/properties/static_property.h"

#include <cstdint>

namespace Kyed::Effect {

class AbstractColorProp : public DynamicProperty {
public:
    virtual bool hasAlpha() const = 0;
    virtual std::uint32_t componentCount() const = 0;
    // Stored component i, in the current model.
    virtual float component(std::uint32_t i) const = 0;
    // Component i = x clamped into [0, 1], in the current model, without conversion.
    virtual void setComponent(std::uint32_t i, float x) = 0;
    // The colour as RGBA (alpha 1 for the RGB kind).
    virtual Kyen::Rgba rgba() const = 0;
    // rgba decoded from sRGB when sRGB textures are available; otherwise rgba.
    virtual Kyen::Rgba linearRgba() const = 0;
    // The colour for the fixed-function colour: rgba when sRGB textures are available (the frame
    // is converted on output); otherwise rgba encoded to sRGB.
    virtual Kyen::Rgba outputRgba() const = 0;
    virtual Hsva hsva() const = 0;
    // The stored alpha; 1 for the RGB kind.
    virtual float alpha() const = 0;
    // The setters convert into the current model and clamp every component into [0, 1].
    virtual void setRgb(const Rgb& rgb) = 0;
    virtual void setRgba(const Kyen::Rgba& rgba) = 0;
    virtual void setHsv(const Hsv& hsv) = 0;
    virtual void setHsva(const Hsva& hsva) = 0;
    virtual std::uint8_t colorModel() const = 0;
    // Converts the components into model m (nothing when m is the current model).
    virtual void setColorModel(std::uint8_t m) = 0;
    virtual void setName(const char* name) = 0;
};

} // namespace Kyed::Effect
