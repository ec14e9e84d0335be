#pragma once
// The constant colour functions: they have no input and give one animatable colour whatever
// colour they are given, (0, 0, 0, 0) at first and never clamped or converted:
//   "colorfn.const" the RGBA of a colour property (held as RGB at first, or as HSV);
//   "colorfn.const.4" a 4-vector as red, green, blue, alpha;
//   "colorfn.const.1" one float in all four channels.
// All three are labelled "const".

#include "effect/core/properties/color_alpha_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/vector_property.h"
#include "effect/nodes/color/color_func_node.h"

#include <cstdint>

namespace Kyed::Effect {

class NodeRegistry;

struct ColorConstantNodeSlots {
    enum DynamicProps : std::uint32_t { value };
};

template <class Derived, class Prop>
using ColorConstantBase = ColorFuncNode<Derived, Detail::EmptyTypes<void>, DynamicPropTypes<Prop>>;

class ColorConstantNode
    : public ColorConstantBase<ColorConstantNode, ColorAlphaPropImpl<ColorConstantNode>> {
public:
    static constexpr const char* key = "colorfn.const";
    static constexpr const char* labelText = "const";

    ColorConstantNode();
    Kyen::Rgba apply(const Kyen::Rgba& c) override;
};

class ColorVectorConstantNode
    : public ColorConstantBase<ColorVectorConstantNode,
                               VectorPropImpl<ColorVectorConstantNode, 4>> {
public:
    static constexpr const char* key = "colorfn.const.4";
    static constexpr const char* labelText = "const";

    ColorVectorConstantNode();
    Kyen::Rgba apply(const Kyen::Rgba& c) override;
};

class ColorSingleConstantNode
    : public ColorConstantBase<ColorSingleConstantNode, FloatPropImpl<ColorSingleConstantNode>> {
public:
    static constexpr const char* key = "colorfn.const.1";
    static constexpr const char* labelText = "const";

    ColorSingleConstantNode();
    Kyen::Rgba apply(const Kyen::Rgba& c) override;
};

// Registers "colorfn.const", "colorfn.const.4" and "colorfn.const.1" in this order, outside the
// category tree.
void registerColorConstantNodes(NodeRegistry& registry);

} // namespace Kyed::Effect
