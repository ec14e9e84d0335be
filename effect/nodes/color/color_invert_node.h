#pragma once
// "colorfn.invert": 1 - x in the switched channels (red, green and blue at first), without
// clamping, so values outside [0, 1] map to values outside [0, 1].

#include "effect/nodes/color/color_func_node.h"

#include <cstdint>

namespace Kyed::Effect {

class NodeRegistry;

struct ColorInvertNodeSlots {
    enum Inputs : std::uint32_t { input };
    enum DynamicProps : std::uint32_t { red, green, blue, alpha };
};

class ColorInvertNode
    : public ColorFuncNode<ColorInvertNode, InputTypes<ColorFuncSink>,
                           SwitchedPropTypes<ColorInvertNodeSlots::DynamicProps>> {
public:
    static constexpr const char* key = "colorfn.invert";
    static constexpr const char* labelText = "invert";

    ColorInvertNode();
    Kyen::Rgba apply(const Kyen::Rgba& c) override;
};

// Registers its one key, outside the category tree.
void registerColorInvertNode(NodeRegistry& registry);

} // namespace Kyed::Effect
