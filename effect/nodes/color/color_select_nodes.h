#pragma once
// The colour functions that build their output from chosen channels (0 red, 1 green, 2 blue,
// 3 alpha; a stored channel number is taken modulo 4, so -1 is alpha and 5 green):
//   "colorfn.select.1" swizzles its input's value: output channel k is channel s_k of it;
//   "colorfn.select.m" takes output channel k from a chosen channel of a chosen sink of its open
//       input, the sink index taken modulo the sink count (-1 is the last sink); each output
//       channel evaluates its sink anew for the given colour.
// Both are labelled "select" and start as the identity.

#include "effect/core/properties/int_property.h"
#include "effect/core/properties/prop_filter.h"
#include "effect/nodes/color/color_func_node.h"

#include <cstdint>

namespace Kyed::Effect {

class NodeRegistry;

struct ColorSelectNodeSlots {
    enum Inputs : std::uint32_t { input };
};

struct ColorSelectSingleNodeSlots {
    enum DynamicProps : std::uint32_t { red, green, blue, alpha };
};

struct ColorSelectMultiNodeSlots {
    enum DynamicProps : std::uint32_t {
        redSink,
        redChannel,
        greenSink,
        greenChannel,
        blueSink,
        blueChannel,
        alphaSink,
        alphaChannel
    };
};

template <auto Slot>
using ColorChannelChoice = PropFilter<IntPropImpl<SlotTag<Slot>>, Util::Filter::SignedMod<4>>;
template <auto Slot> using ColorSinkChoice = IntPropImpl<SlotTag<Slot>>;

class ColorSelectSingleNode
    : public ColorFuncNode<
          ColorSelectSingleNode, InputTypes<ColorFuncSink>,
          DynamicPropTypes<ColorChannelChoice<ColorSelectSingleNodeSlots::red>,
                           ColorChannelChoice<ColorSelectSingleNodeSlots::green>,
                           ColorChannelChoice<ColorSelectSingleNodeSlots::blue>,
                           ColorChannelChoice<ColorSelectSingleNodeSlots::alpha>>> {
public:
    static constexpr const char* key = "colorfn.select.1";
    static constexpr const char* labelText = "select";

    ColorSelectSingleNode();
    Kyen::Rgba apply(const Kyen::Rgba& c) override;
};

using ColorSelectMultiProps =
    DynamicPropTypes<ColorSinkChoice<ColorSelectMultiNodeSlots::redSink>,
                     ColorChannelChoice<ColorSelectMultiNodeSlots::redChannel>,
                     ColorSinkChoice<ColorSelectMultiNodeSlots::greenSink>,
                     ColorChannelChoice<ColorSelectMultiNodeSlots::greenChannel>,
                     ColorSinkChoice<ColorSelectMultiNodeSlots::blueSink>,
                     ColorChannelChoice<ColorSelectMultiNodeSlots::blueChannel>,
                     ColorSinkChoice<ColorSelectMultiNodeSlots::alphaSink>,
                     ColorChannelChoice<ColorSelectMultiNodeSlots::alphaChannel>>;

class ColorSelectMultiNode
    : public ColorFuncNode<ColorSelectMultiNode, InputTypes<ColorFuncSink>, ColorSelectMultiProps> {
public:
    static constexpr const char* key = "colorfn.select.m";
    static constexpr const char* labelText = "select";

    ColorSelectMultiNode();
    Kyen::Rgba apply(const Kyen::Rgba& c) override;
};

// Each registers its one key, outside the category tree.
void registerColorSelectMultiNode(NodeRegistry& registry);
void registerColorSelectSingleNode(NodeRegistry& registry);

} // namespace Kyed::Effect
