#pragma once
// Colour sources of hue, saturation and value: HsvNode (alpha 1) and HsvaNode (with an alpha).
// Each component is a float in [0, 1] that starts at 0; a hue of 1 is a full turn, the same as 0.
//
// Their records are of format version 1. Version 0 stored the hue in degrees, and HsvaNode of
// version 0 stored no alpha: reading such a record converts the hue and leaves the alpha as it is.

#include "effect/nodes/color/channel_color_node.h"

#include <cstdint>

namespace Kyed::Effect {

struct HsvNodeSlots {
    enum DynamicProps : std::uint32_t { hue, saturation, value };
};

struct HsvaNodeSlots {
    enum DynamicProps : std::uint32_t { hue, saturation, value, alpha };
};

using HsvNodeBase =
    ChannelColorNode<HsvNodeSlots::hue, HsvNodeSlots::saturation, HsvNodeSlots::value>;

class HsvNode : public HsvNodeBase {
public:
    static constexpr const char* key = "hsv";

    const char* label() const override { return key; }
    std::uint16_t formatVersion() const override;
    void readProps(DemoReader& reader, std::uint16_t version) override;
    // hsvToRgb (hue, saturation, value) with alpha 1, in the working colour space.
    Kyen::Rgba color() override;
};

using HsvaNodeBase = ChannelColorNode<HsvaNodeSlots::hue, HsvaNodeSlots::saturation,
                                      HsvaNodeSlots::value, HsvaNodeSlots::alpha>;

class HsvaNode : public HsvaNodeBase {
public:
    static constexpr const char* key = "hsva";

    const char* label() const override { return key; }
    std::uint16_t formatVersion() const override;
    void readProps(DemoReader& reader, std::uint16_t version) override;
    // hsvToRgb (hue, saturation, value) with the alpha, in the working colour space.
    Kyen::Rgba color() override;
};

} // namespace Kyed::Effect
