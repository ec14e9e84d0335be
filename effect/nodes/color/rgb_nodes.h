#pragma once
// Colour sources of separate channels: RgbNode (red, green, blue; alpha 1) and RgbaNode (red,
// green, blue, alpha). Each channel is a float in [0, 1] that starts at 0, so a new RgbaNode is
// transparent black.

#include "effect/nodes/color/channel_color_node.h"

#include <cstdint>

namespace Kyed::Effect {

struct RgbNodeSlots {
    enum DynamicProps : std::uint32_t { red, green, blue };
};

struct RgbaNodeSlots {
    enum DynamicProps : std::uint32_t { red, green, blue, alpha };
};

class RgbNode
    : public ChannelColorNode<RgbNodeSlots::red, RgbNodeSlots::green, RgbNodeSlots::blue> {
public:
    static constexpr const char* key = "rgb";

    const char* label() const override { return key; }
    // (red, green, blue, 1) in the working colour space.
    Kyen::Rgba color() override;
};

class RgbaNode : public ChannelColorNode<RgbaNodeSlots::red, RgbaNodeSlots::green,
                                         RgbaNodeSlots::blue, RgbaNodeSlots::alpha> {
public:
    static constexpr const char* key = "rgba";

    const char* label() const override { return key; }
    // (red, green, blue, alpha) in the working colour space.
    Kyen::Rgba color() override;
};

} // namespace Kyed::Effect
