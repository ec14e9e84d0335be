#pragma once
// Colour sources of separate channels: "rgb" (red, green, blue; alpha 1) and "rgba" (red, green,
// blue, alpha). Each channel is a float in [0, 1] that starts at 0, so a new "rgba" node is
// transparent black.

#include "effect/core/bounded_float_property.h"
#include "effect/core/color_source.h"
#include "effect/core/node_impl.h"
#include "effect/core/unique_tag.h"

namespace Kyed::Effect {

struct RgbNodeTag;
struct RgbaNodeTag;

template <int N> using RgbChannel = BoundedFloatPropImpl<Kyen::Unique<N, RgbNodeTag>>;
template <int N> using RgbaChannel = BoundedFloatPropImpl<Kyen::Unique<N, RgbaNodeTag>>;

using RgbNodeBase = NodeImpl<ColorSource, Detail::EmptyTypes<void>, Detail::EmptyTypes<void>,
                             DynamicPropTypes<RgbChannel<0>, RgbChannel<1>, RgbChannel<2>>>;

class RgbNode : public RgbNodeBase {
public:
    RgbNode();
    const char* label() const override { return "rgb"; }
    // (red, green, blue, 1) in the working colour space.
    Kyen::Rgba color() override;

    BoundedFloatPropBase& red() { return *typedDynamicProp<0>(); }
    BoundedFloatPropBase& green() { return *typedDynamicProp<1>(); }
    BoundedFloatPropBase& blue() { return *typedDynamicProp<2>(); }
};

using RgbaNodeBase =
    NodeImpl<ColorSource, Detail::EmptyTypes<void>, Detail::EmptyTypes<void>,
             DynamicPropTypes<RgbaChannel<0>, RgbaChannel<1>, RgbaChannel<2>, RgbaChannel<3>>>;

class RgbaNode : public RgbaNodeBase {
public:
    RgbaNode();
    const char* label() const override { return "rgba"; }
    // (red, green, blue, alpha) in the working colour space.
    Kyen::Rgba color() override;

    BoundedFloatPropBase& red() { return *typedDynamicProp<0>(); }
    BoundedFloatPropBase& green() { return *typedDynamicProp<1>(); }
    BoundedFloatPropBase& blue() { return *typedDynamicProp<2>(); }
    BoundedFloatPropBase& alpha() { return *typedDynamicProp<3>(); }
};

} // namespace Kyed::Effect
