#pragma once
// Colour sources of hue, saturation and value: "hsv" (alpha 1) and "hsva" (with an alpha). Each
// component is a float in [0, 1] that starts at 0; a hue of 1 is a full turn, the same as 0.
//
// Their records are of format version 1. Version 0 stored the hue in degrees, and "hsva" of
// version 0 stored no alpha: reading such a record converts the hue and leaves the alpha as it is.

#include "effect/core/bounded_float_property.h"
#include "effect/core/color_source.h"
#include "effect/core/node_impl.h"
#include "effect/core/unique_tag.h"

#include <cstdint>

namespace Kyed::Effect {

struct HsvNodeTag;
struct HsvaNodeTag;

template <int N> using HsvComponent = BoundedFloatPropImpl<Kyen::Unique<N, HsvNodeTag>>;
template <int N> using HsvaComponent = BoundedFloatPropImpl<Kyen::Unique<N, HsvaNodeTag>>;

using HsvNodeBase = NodeImpl<ColorSource, Detail::EmptyTypes<void>, Detail::EmptyTypes<void>,
                             DynamicPropTypes<HsvComponent<0>, HsvComponent<1>, HsvComponent<2>>>;

class HsvNode : public HsvNodeBase {
public:
    HsvNode();
    const char* label() const override { return "hsv"; }
    std::uint16_t formatVersion() const override;
    void readProps(DemoReader& reader, std::uint16_t version) override;
    // hsvToRgb (hue, saturation, value) with alpha 1, in the working colour space.
    Kyen::Rgba color() override;

    BoundedFloatPropBase& hue() { return *typedDynamicProp<0>(); }
    BoundedFloatPropBase& saturation() { return *typedDynamicProp<1>(); }
    BoundedFloatPropBase& value() { return *typedDynamicProp<2>(); }
};

using HsvaNodeBase = NodeImpl<
    ColorSource, Detail::EmptyTypes<void>, Detail::EmptyTypes<void>,
    DynamicPropTypes<HsvaComponent<0>, HsvaComponent<1>, HsvaComponent<2>, HsvaComponent<3>>>;

class HsvaNode : public HsvaNodeBase {
public:
    HsvaNode();
    const char* label() const override { return "hsva"; }
    std::uint16_t formatVersion() const override;
    void readProps(DemoReader& reader, std::uint16_t version) override;
    // hsvToRgb (hue, saturation, value) with the alpha, in the working colour space.
    Kyen::Rgba color() override;

    BoundedFloatPropBase& hue() { return *typedDynamicProp<0>(); }
    BoundedFloatPropBase& saturation() { return *typedDynamicProp<1>(); }
    BoundedFloatPropBase& value() { return *typedDynamicProp<2>(); }
    BoundedFloatPropBase& alpha() { return *typedDynamicProp<3>(); }
};

} // namespace Kyed::Effect
