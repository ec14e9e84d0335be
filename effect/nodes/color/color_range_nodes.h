#pragma once
// The colour functions that hold channels to a range:
//   "colorfn.clamp.4" clamps each channel to a minimum and a maximum of its own, (0, 0, 0, 0) and
//       (1, 1, 1, 1) at first;
//   "colorfn.clamp.1" clamps the switched channels to one minimum and maximum, 0 and 1 at first;
//   "colorfn.squeeze" and "colorfn.squeeze.s" clamp the switched channels to [lower, upper] and
//       map that range onto [0, 1], linearly or through the smoothstep curve 3x^2 - 2x^3.
// Clamping applies the upper bound first and the lower bound last (a minimum above the maximum
// wins) and keeps a NaN channel NaN. A squeeze with equal bounds divides 0 by 0 (NaN).

#include "effect/core/properties/float_property.h"
#include "effect/core/properties/vector_property.h"
#include "effect/nodes/color/color_func_node.h"

#include <cstdint>

namespace Kyed::Effect {

class NodeRegistry;

struct ColorRangeNodeSlots {
    enum Inputs : std::uint32_t { input };
};

struct ColorClampMultiNodeSlots {
    enum DynamicProps : std::uint32_t { minimum, maximum };
};

// The clamp and squeeze nodes of one float per bound.
struct ColorBoundsNodeSlots {
    enum DynamicProps : std::uint32_t { lower, upper, red, green, blue, alpha };
};

template <auto Slot> using ColorClampVector = VectorPropImpl<SlotTag<Slot>, 4>;

class ColorClampMultiNode
    : public ColorFuncNode<ColorClampMultiNode, InputTypes<ColorFuncSink>,
                           DynamicPropTypes<ColorClampVector<ColorClampMultiNodeSlots::minimum>,
                                            ColorClampVector<ColorClampMultiNodeSlots::maximum>>> {
public:
    static constexpr const char* key = "colorfn.clamp.4";
    static constexpr const char* labelText = "clamp.4";

    ColorClampMultiNode();
    Kyen::Rgba apply(const Kyen::Rgba& c) override;
};

// The properties of a node with two bounds and switches, each class over Tag.
template <class Tag>
using ColorBoundsPropTypes =
    SwitchedPropTypes<Tag, FloatPropImpl<Kyen::Unique<ColorBoundsNodeSlots::lower, Tag>>,
                      FloatPropImpl<Kyen::Unique<ColorBoundsNodeSlots::upper, Tag>>>;

// A node of two bounds, 0 and 1 at first, and the switches.
template <class Derived, class Tag>
class ColorBoundsNode
    : public ColorFuncNode<Derived, InputTypes<ColorFuncSink>, ColorBoundsPropTypes<Tag>> {
public:
    using Slots = ColorBoundsNodeSlots;

    ColorBoundsNode() {
        configureColorFuncInput(this->template funcInput<ColorRangeNodeSlots::input>(),
                                ColorFuncInputShape::single);
        lower().init("", 0.0f);
        upper().init("", 1.0f);
        this->template initSwitches<Slots::red>();
    }

    FloatPropBase& lower() const { return *this->template typedDynamicProp<Slots::lower>(); }
    FloatPropBase& upper() const { return *this->template typedDynamicProp<Slots::upper>(); }

protected:
    // Each switched channel of the input's value for c through map (channel, lower, upper).
    template <class Map> Kyen::Rgba mapSwitched(const Kyen::Rgba& c, Map map) const {
        ColorChannels value = channelsOf(this->template inputValue<ColorRangeNodeSlots::input>(c));
        const float lo = lower().value();
        const float hi = upper().value();
        const std::array<bool, 4> on = this->template switches<Slots::red>();
        for (std::size_t k = 0; k < 4; ++k) {
            if (on[k])
                value[k] = map(value[k], lo, hi);
        }
        return rgbaOf(value);
    }
};

class ColorClampSingleNode : public ColorBoundsNode<ColorClampSingleNode, ColorClampSingleNode> {
public:
    static constexpr const char* key = "colorfn.clamp.1";
    static constexpr const char* labelText = "clamp.1";

    Kyen::Rgba apply(const Kyen::Rgba& c) override;
};

// The tag of the squeeze nodes' shared property classes.
struct SqueezeAnchor {};

// The last step of a squeeze: x, the clamped channel's place in the range, mapped onto [0, 1].
struct SqueezeLinear {
    static constexpr const char* key = "colorfn.squeeze";
    static constexpr const char* labelText = "squeeze";
    static float shape(float x) { return x; }
};

struct SqueezeSmooth {
    static constexpr const char* key = "colorfn.squeeze.s";
    static constexpr const char* labelText = "squeeze.s";
    static float shape(float x) { return (x * -2.0f + 3.0f) * (x * x); }
};

template <class Shape> class ColorSqueezeNode : public ColorBoundsNode<Shape, SqueezeAnchor> {
public:
    static constexpr const char* key = Shape::key;

    Kyen::Rgba apply(const Kyen::Rgba& c) override {
        return this->mapSwitched(c, [](float x, float lo, float hi) {
            return Shape::shape((clampChannel(x, lo, hi) - lo) / (hi - lo));
        });
    }
};

// Each registers its one key, outside the category tree.
void registerColorClampMultiNode(NodeRegistry& registry);
void registerColorClampSingleNode(NodeRegistry& registry);
// "colorfn.squeeze", then "colorfn.squeeze.s", outside the category tree.
void registerColorSqueezeNodes(NodeRegistry& registry);

} // namespace Kyed::Effect
