#pragma once
// The colour-space conversion nodes: each passes its input's value through one or two routines of
// the colour math, between linear RGB, CIE XYZ (D65 white), CIE L*a*b* / 100, HSL and HSV (hue in
// [0, 1)). Alpha passes unchanged; nothing is clamped, and no node applies the sRGB transfer.
// The conversions from RGB to XYZ, HSL and HSV are keyed by the target space alone
// ("colorfn.xyz", "colorfn.hsl", "colorfn.hsv"); every other key names both spaces.

#include "base/colour_space.h"
#include "effect/nodes/color/color_func_node.h"

#include <cstdint>

namespace Kyed::Effect {

class NodeRegistry;

struct ColorConversionNodeSlots {
    enum Inputs : std::uint32_t { input };
};

using ColorConversion = Kyen::Rgba (*)(Kyen::Rgba);

// Linear RGB to L*a*b* through XYZ, and back.
inline Kyen::Rgba rgbToLab(Kyen::Rgba rgba) {
    return xyzToLab(rgbToXyz(rgba));
}
inline Kyen::Rgba labToRgb(Kyen::Rgba laba) {
    return xyzToRgb(labToXyz(laba));
}

// A node of one single input and no properties that gives Convert of its input's value.
template <class Derived, ColorConversion Convert>
class ColorConversionNode
    : public ColorFuncNode<Derived, InputTypes<ColorFuncSink>, Detail::EmptyTypes<void>> {
public:
    ColorConversionNode() {
        configureColorFuncInput(this->template funcInput<ColorConversionNodeSlots::input>(),
                                ColorFuncInputShape::single);
    }

    Kyen::Rgba apply(const Kyen::Rgba& c) override {
        return Convert(this->template inputValue<ColorConversionNodeSlots::input>(c));
    }
};

class XyzToLabNode : public ColorConversionNode<XyzToLabNode, xyzToLab> {
public:
    static constexpr const char* key = "colorfn.xyz.lab";
    static constexpr const char* labelText = "xyz>lab";
};

class LabToXyzNode : public ColorConversionNode<LabToXyzNode, labToXyz> {
public:
    static constexpr const char* key = "colorfn.lab.xyz";
    static constexpr const char* labelText = "lab>xyz";
};

class RgbToLabNode : public ColorConversionNode<RgbToLabNode, rgbToLab> {
public:
    static constexpr const char* key = "colorfn.rgb.lab";
    static constexpr const char* labelText = "rgb>lab";
};

class LabToRgbNode : public ColorConversionNode<LabToRgbNode, labToRgb> {
public:
    static constexpr const char* key = "colorfn.lab.rgb";
    static constexpr const char* labelText = "lab>rgb";
};

class RgbToXyzNode : public ColorConversionNode<RgbToXyzNode, rgbToXyz> {
public:
    static constexpr const char* key = "colorfn.xyz";
    static constexpr const char* labelText = "rgb>xyz";
};

class XyzToRgbNode : public ColorConversionNode<XyzToRgbNode, xyzToRgb> {
public:
    static constexpr const char* key = "colorfn.xyz.rgb";
    static constexpr const char* labelText = "xyz>rgb";
};

class RgbToHslNode : public ColorConversionNode<RgbToHslNode, rgbToHsl> {
public:
    static constexpr const char* key = "colorfn.hsl";
    static constexpr const char* labelText = "rgb>hsl";
};

class HslToRgbNode : public ColorConversionNode<HslToRgbNode, hslToRgb> {
public:
    static constexpr const char* key = "colorfn.hsl.rgb";
    static constexpr const char* labelText = "hsl>rgb";
};

class RgbToHsvNode : public ColorConversionNode<RgbToHsvNode, rgbToHsv> {
public:
    static constexpr const char* key = "colorfn.hsv";
    static constexpr const char* labelText = "rgb>hsv";
};

class HsvToRgbNode : public ColorConversionNode<HsvToRgbNode, hsvToRgb> {
public:
    static constexpr const char* key = "colorfn.hsv.rgb";
    static constexpr const char* labelText = "hsv>rgb";
};

// "colorfn.xyz.lab", "colorfn.lab.xyz", "colorfn.rgb.lab", "colorfn.lab.rgb".
void registerLabConversionNodes(NodeRegistry& registry);
// "colorfn.xyz", "colorfn.xyz.rgb".
void registerXyzConversionNodes(NodeRegistry& registry);
// "colorfn.hsl", "colorfn.hsl.rgb".
void registerHslConversionNodes(NodeRegistry& registry);
// "colorfn.hsv", "colorfn.hsv.rgb". Each function registers its keys in this order, outside the
// category tree.
void registerHsvConversionNodes(NodeRegistry& registry);

} // namespace Kyed::Effect
