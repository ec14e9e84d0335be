#pragma once
// What the colour-function nodes share: their sink and input, the four input shapes, the value of
// a sink for a colour, the channels of a colour as an array, the four channel switches that end
// most property lists, and the node base that answers label and type key.
//
// A colour-function node evaluates its inputs on the colour it is given and applies its own
// arithmetic to the result; nothing clamps unless the node's arithmetic says so, so values outside
// [0, 1], infinities and NaNs pass through. apply may run once per texel of a lookup texture: it
// allocates nothing and reads the properties' current values without caching them.

#include "base/vector_types.h"
#include "effect/core/graph/input_impl.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/streams/color_func_source.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace Kyed::Effect {

using ColorFuncSink = SinkImpl<StreamType_color_func, ColorFuncSource>;
using ColorFuncInput = InputImpl<ColorFuncSink>;

// The sink counts an input starts with and keeps to:
//   list:   0 to any, none at first (the combining nodes);
//   single: exactly one (most nodes);
//   pair:   exactly two (lerp);
//   open:   1 to any, one at first (the multi-sink select).
enum class ColorFuncInputShape { list, single, pair, open };

// Names the input "" and gives it the shape's bounds and empty sinks.
inline void configureColorFuncInput(ColorFuncInput& input, ColorFuncInputShape shape) {
    switch (shape) {
    case ColorFuncInputShape::list:
        input.configure("", 0, 0, 0);
        break;
    case ColorFuncInputShape::single:
        input.configure("", 1, 1, 1);
        break;
    case ColorFuncInputShape::pair:
        input.configure("", 2, 2, 2);
        break;
    case ColorFuncInputShape::open:
        input.configure("", 1, 0, 1);
        break;
    }
}

// The value of a sink for colour c: the connected node's apply of c, or c for an empty sink.
inline Kyen::Rgba sinkValue(const ColorFuncSink& sink, const Kyen::Rgba& c) {
    ColorFuncSource* source = sink.typedSource();
    return source != nullptr ? source->apply(c) : c;
}

// Red, green, blue and alpha by channel number 0 to 3.
using ColorChannels = std::array<float, 4>;

inline ColorChannels channelsOf(const Kyen::Rgba& c) {
    return {c.r, c.g, c.b, c.a};
}

inline Kyen::Rgba rgbaOf(const ColorChannels& channels) {
    return {channels[0], channels[1], channels[2], channels[3]};
}

// hi when x > hi, then lo when the result < lo: the upper bound first and the lower bound last,
// and a NaN channel, for which both comparisons fail, stays NaN.
inline float clampChannel(float x, float lo, float hi) {
    const float upper = x > hi ? hi : x;
    return upper < lo ? lo : upper;
}

// The dynamic properties of a node with channel switches: Leading first, then the switches for
// red, green, blue and alpha, each a bool property tagged with its index over Slots (the node's
// enumeration of its properties, whose red enumerator follows the leading ones).
template <class Slots, class... Leading>
using SwitchedPropTypes =
    DynamicPropTypes<Leading..., BoolPropImpl<Kyen::Unique<int(sizeof...(Leading)) + 0, Slots>>,
                     BoolPropImpl<Kyen::Unique<int(sizeof...(Leading)) + 1, Slots>>,
                     BoolPropImpl<Kyen::Unique<int(sizeof...(Leading)) + 2, Slots>>,
                     BoolPropImpl<Kyen::Unique<int(sizeof...(Leading)) + 3, Slots>>>;

// The NodeImpl of a colour-function node over its inputs, dynamic properties and static ones (most
// nodes have none).
template <class Inputs, class DynamicProps, class StaticProps = Detail::EmptyTypes<void>>
class ColorFuncNodeImpl : public NodeImpl<ColorFuncSource, Inputs, StaticProps, DynamicProps> {
protected:
    // Input I as its own class.
    template <std::size_t I> ColorFuncInput& funcInput() const {
        return *this->template typedInput<I>();
    }

    // The value of input I's first sink for c (c when the input has no sink).
    template <std::size_t I> Kyen::Rgba inputValue(const Kyen::Rgba& c) const {
        const ColorFuncInput& input = funcInput<I>();
        return input.sinkCount() > 0 ? sinkValue(input.typedSink(0), c) : c;
    }

    // The four channel switches, properties First to First + 3: red, green, blue, alpha on by
    // default except alpha.
    template <std::size_t First> void initSwitches() {
        this->template typedDynamicProp<First + 0>()->init("", true);
        this->template typedDynamicProp<First + 1>()->init("", true);
        this->template typedDynamicProp<First + 2>()->init("", true);
        this->template typedDynamicProp<First + 3>()->init("", false);
    }

    template <std::size_t First> std::array<bool, 4> switches() const {
        return {this->template typedDynamicProp<First + 0>()->value(),
                this->template typedDynamicProp<First + 1>()->value(),
                this->template typedDynamicProp<First + 2>()->value(),
                this->template typedDynamicProp<First + 3>()->value()};
    }
};

// A colour-function node class Derived that names its key and label:
//     static constexpr const char* key = "colorfn.add.4";
//     static constexpr const char* labelText = "add.4";
template <class Derived, class Inputs, class DynamicProps,
          class StaticProps = Detail::EmptyTypes<void>>
class ColorFuncNode : public ColorFuncNodeImpl<Inputs, DynamicProps, StaticProps> {
public:
    const char* label() const override { return Derived::labelText; }
    const char* typeKey() const override { return Derived::key; }
};

} // namespace Kyed::Effect
