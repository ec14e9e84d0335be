#pragma once
// Colour sources over one colour property: ColorNode (RGB, alpha 1) and ColorAlphaNode (RGBA).
// Both start black (alpha 1) and hold their colour as hue, saturation and value. ColorAlphaNode
// shares ColorNode's label, so an unnamed node of either kind carries that label as its name.

#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/color_alpha_property.h"
#include "effect/core/properties/color_property.h"
#include "effect/core/streams/color_source.h"

#include <cstdint>

namespace Kyed::Effect {

struct ColorNodeSlots {
    enum DynamicProps : std::uint32_t { color };
};

struct ColorAlphaNodeSlots {
    enum DynamicProps : std::uint32_t { color };
};

using ColorNodeBase = NodeImpl<ColorSource, Detail::EmptyTypes<void>, Detail::EmptyTypes<void>,
                               DynamicPropTypes<ColorPropImpl<SlotTag<ColorNodeSlots::color>>>>;

class ColorNode : public ColorNodeBase {
public:
    static constexpr const char* key = "color";

    ColorNode();
    const char* label() const override { return key; }
    // The property's colour with alpha 1, in the working colour space.
    Kyen::Rgba color() override;

    AbstractColorProp& colorProp() { return *typedDynamicProp<ColorNodeSlots::color>(); }
};

using ColorAlphaNodeBase =
    NodeImpl<ColorSource, Detail::EmptyTypes<void>, Detail::EmptyTypes<void>,
             DynamicPropTypes<ColorAlphaPropImpl<SlotTag<ColorAlphaNodeSlots::color>>>>;

class ColorAlphaNode : public ColorAlphaNodeBase {
public:
    static constexpr const char* key = "color.a";

    ColorAlphaNode();
    const char* label() const override { return "color"; }
    const char* typeKey() const override { return key; }
    // The property's colour with its own alpha, in the working colour space.
    Kyen::Rgba color() override;

    AbstractColorProp& colorProp() { return *typedDynamicProp<ColorAlphaNodeSlots::color>(); }
};

} // namespace Kyed::Effect
