#pragma once
// The colour functions that mix two values of the same colour:
//   "colorfn.blend.4" mixes its from and to inputs by a weight per channel, a + (b - a) w;
//   "colorfn.blend.1" mixes the switched channels by one weight; an unswitched channel takes the
//       to input's value, as with weight 1;
//   "colorfn.lerp" interpolates between the first two connected sinks of its pair input by a
//       factor used clamped into [0, 1]; empty sinks are skipped, one connected sink gives its
//       value alone and none the given colour.
// The blend weights are bounded to [0, 1] and start at 1 (a new blend node gives the to value);
// the lerp factor is stored unbounded, starts at 0 and is clamped only where it is used.

#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/bounded_vector_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/prop_filter.h"
#include "effect/nodes/color/color_func_node.h"

#include <cstdint>

namespace Kyed::Effect {

class NodeRegistry;

struct ColorBlendNodeSlots {
    enum Inputs : std::uint32_t { from, to };
};

struct ColorBlendMultiNodeSlots {
    enum DynamicProps : std::uint32_t { weight };
};

struct ColorBlendSingleNodeSlots {
    enum DynamicProps : std::uint32_t { weight, red, green, blue, alpha };
};

struct ColorLerpNodeSlots {
    enum Inputs : std::uint32_t { pair };
    enum DynamicProps : std::uint32_t { factor };
};

using ColorBlendInputs = InputTypes<ColorFuncSink, ColorFuncSink>;

class ColorBlendMultiNode
    : public ColorFuncNode<
          ColorBlendMultiNode, ColorBlendInputs,
          DynamicPropTypes<BoundedVectorPropImpl<SlotTag<ColorBlendMultiNodeSlots::weight>, 4>>> {
public:
    static constexpr const char* key = "colorfn.blend.4";
    static constexpr const char* labelText = "blend.4";

    ColorBlendMultiNode();
    Kyen::Rgba apply(const Kyen::Rgba& c) override;

    BoundedVectorPropBase<4>& weight() const {
        return *typedDynamicProp<ColorBlendMultiNodeSlots::weight>();
    }
};

class ColorBlendSingleNode
    : public ColorFuncNode<
          ColorBlendSingleNode, ColorBlendInputs,
          SwitchedPropTypes<ColorBlendSingleNodeSlots::DynamicProps,
                            BoundedFloatPropImpl<SlotTag<ColorBlendSingleNodeSlots::weight>>>> {
public:
    static constexpr const char* key = "colorfn.blend.1";
    static constexpr const char* labelText = "blend.1";

    ColorBlendSingleNode();
    Kyen::Rgba apply(const Kyen::Rgba& c) override;

    BoundedFloatPropBase& weight() const {
        return *typedDynamicProp<ColorBlendSingleNodeSlots::weight>();
    }
};

using ColorLerpFactor =
    PropFilter<FloatPropImpl<SlotTag<ColorLerpNodeSlots::factor>>, Util::Filter::Clamp<0, 1>>;

class ColorLerpNode : public ColorFuncNode<ColorLerpNode, InputTypes<ColorFuncSink>,
                                           DynamicPropTypes<ColorLerpFactor>> {
public:
    static constexpr const char* key = "colorfn.lerp";
    static constexpr const char* labelText = "lerp";

    ColorLerpNode();
    Kyen::Rgba apply(const Kyen::Rgba& c) override;

    ColorLerpFactor& factor() const { return *typedDynamicProp<ColorLerpNodeSlots::factor>(); }
};

// Each registers its one key, outside the category tree.
void registerColorBlendMultiNode(NodeRegistry& registry);
void registerColorBlendSingleNode(NodeRegistry& registry);
void registerColorLerpNode(NodeRegistry& registry);

} // namespace Kyed::Effect
