#pragma once
// The RGB colour property. Record: u8 colour model; f32 component 0, 1, 2.

#include "effect/core/properties/color_property_core.h"
#include "effect/core/properties/dynamic_name.h"

#include <cstdint>

namespace Kyed::Effect {

class ColorPropBase : public Detail::ColorPropCore<3> {
public:
    // Stores the colour and the model byte as given, without clamping.
    void init(const char* name, std::uint8_t model, const Rgb& rgb);
    // Model 0.
    void init(const char* name, const Rgb& rgb);
    // Model 1.
    void init(const char* name, const Hsv& hsv);
    // The three values clamped into [0, 1], stored without conversion.
    void setColor(const Rgb& values);
};

template <class U> class ColorPropImpl : public ColorPropBase {
public:
    const char* name() const override { return name_; }
    void setName(const char* name) override { name_ = name; }

private:
    inline static const char* name_ = nullptr;
};

} // namespace Kyed::Effect
