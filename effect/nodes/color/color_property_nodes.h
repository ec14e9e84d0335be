#pragma once
// Colour sources over one colour property: "color" (RGB, alpha 1) and "color.a" (RGBA). Both
// start black (alpha 1) and hold their colour as hue, saturation and value. "color.a" shares the
// label "color", so an unnamed node of either kind is named "color".

#include "effect/core/color_alpha_property.h"
#include "effect/core/color_property.h"
#include "effect/core/color_source.h"
#include "effect/core/node_impl.h"
#include "effect/core/unique_tag.h"

namespace Kyed::Effect {

struct ColorNodeTag;
struct ColorAlphaNodeTag;

using ColorNodeBase = NodeImpl<ColorSource, Detail::EmptyTypes<void>, Detail::EmptyTypes<void>,
                               DynamicPropTypes<ColorPropImpl<Kyen::Unique<0, ColorNodeTag>>>>;

class ColorNode : public ColorNodeBase {
public:
    ColorNode();
    const char* label() const override { return "color"; }
    // The property's colour with alpha 1, in the working colour space.
    Kyen::Rgba color() override;

    AbstractColorProp& colorProp() { return *typedDynamicProp<0>(); }
};

using ColorAlphaNodeBase =
    NodeImpl<ColorSource, Detail::EmptyTypes<void>, Detail::EmptyTypes<void>,
             DynamicPropTypes<ColorAlphaPropImpl<Kyen::Unique<0, ColorAlphaNodeTag>>>>;

class ColorAlphaNode : public ColorAlphaNodeBase {
public:
    ColorAlphaNode();
    const char* label() const override { return "color"; }
    const char* typeKey() const override { return "color.a"; }
    // The property's colour with its own alpha, in the working colour space.
    Kyen::Rgba color() override;

    AbstractColorProp& colorProp() { return *typedDynamicProp<0>(); }
};

} // namespace Kyed::Effect
