#pragma once
// The gradient nodes map a level to a colour: the red channel of the input's value picks a place
// on a ramp of N colour points, and the node returns the ramp's colour there, opaque. A point is
// a colour with alpha ("Point i"), held as HSV, whose alpha is its place on the ramp; a new ramp
// runs from transparent black at 0 to opaque white at 1 through greys. Mode 0 steps, 1 (the
// first) interpolates linearly, 2 smoothly; all four channels are interpolated, then alpha is 1.
//   "colorfn.gradient" keeps its colours in [0, 1]. Its records are of format version 1; those
//       of version 0 held sRGB-encoded colours, which reading decodes to linear ones.
//   "colorfn.gradient.hdr" gives each point an energy ("Point i energy", 1 at first, unbounded)
//       that scales all four channels of its colour, so the ramp can leave [0, 1]; places stay
//       unscaled.
//
// Properties: static 0 the mode; dynamic 0 to N - 1 the points, then (HDR) N to 2N - 1 the
// energies.

#include "effect/core/properties/color_alpha_property.h"
#include "effect/core/properties/dynamic_name.h"
#include "effect/core/properties/float_property.h"
#include "effect/nodes/color/color_ramp_node.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Kyed::Effect {

using GradientColor = DynamicName<ColorAlphaPropBase>;

// A point of the sorted list: its colour and, in the HDR node, its energy.
struct GradientPoint {
    GradientColor* colour;
    FloatProp* energy;
};

template <class Derived, bool Hdr>
class ColorGradientNodeImpl
    : public ColorRampNode<Derived, Detail::EmptyTypes<void>, GradientPoint> {
public:
    // Without points: the node class makes them once it is constructed.
    ColorGradientNodeImpl()
        : ColorRampNode<Derived, Detail::EmptyTypes<void>, GradientPoint>(rampLinear) {}

    std::uint32_t dynamicPropCount() const override {
        return static_cast<std::uint32_t>(colours_.size() + energies_.size());
    }
    DynamicProperty* dynamicProp(std::uint32_t i) override {
        return i < colours_.size() ? static_cast<DynamicProperty*>(colours_[i].get())
                                   : energies_[i - colours_.size()].get();
    }

    Kyen::Rgba apply(const Kyen::Rgba& c) override {
        this->takePropertyChanges();
        bool applies = false;
        const Kyen::Rgba value = this->inputFor(c, applies);
        if (!applies)
            return value;
        ColorChannels ramp =
            rampValue(this->sorted_, this->mode().value(), value.r, place, colourOf);
        ramp[3] = 1;
        return rgbaOf(ramp);
    }

    std::size_t pointCount() const { return colours_.size(); }
    GradientColor& colour(std::size_t i) const { return *colours_[i]; }
    // Only in the HDR node.
    FloatProp& energy(std::size_t i) const { return *energies_[i]; }

    // For the ramp base.
    void makePoints(std::size_t count) {
        colours_.reserve(count);
        if constexpr (Hdr)
            energies_.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            const float t = evenPlace(i, count);
            colours_.push_back(std::make_unique<GradientColor>());
            colours_.back()->init(nameFromFormat("Point %1%", i).c_str(), Hsva{0, 0, t, t});
            FloatProp* energy = nullptr;
            if constexpr (Hdr) {
                energies_.push_back(std::make_unique<FloatProp>());
                energy = energies_.back().get();
                energy->init(nameFromFormat("Point %1% energy", i).c_str(), 1.0f);
            }
            this->sorted_.push_back({colours_.back().get(), energy});
        }
    }
    void dropPoints() {
        colours_.clear();
        energies_.clear();
    }
    static float place(const GradientPoint& p) { return p.colour->alpha(); }

private:
    // The point's RGBA, scaled by its energy in the HDR node.
    static ColorChannels colourOf(const GradientPoint& p) {
        ColorChannels c = channelsOf(p.colour->rgba());
        if constexpr (Hdr) {
            const float energy = p.energy->value();
            for (float& channel : c)
                channel *= energy;
        }
        return c;
    }

    std::vector<std::unique_ptr<GradientColor>> colours_;
    std::vector<std::unique_ptr<FloatProp>> energies_;
};

class ColorGradientNode : public ColorGradientNodeImpl<ColorGradientNode, false> {
public:
    static constexpr const char* key = "colorfn.gradient";
    static constexpr const char* labelText = "gradient";

    // With pointCount points (its low 8 bits; none below 2).
    explicit ColorGradientNode(unsigned pointCount = 0) { rebuild(pointCount & 0xffu); }

    std::uint16_t formatVersion() const override { return 1; }
    // Then, for a record of version 0, each point's colour decoded from sRGB (alpha kept).
    void readProps(DemoReader& reader, std::uint16_t version) override;
};

class ColorGradientHdrNode : public ColorGradientNodeImpl<ColorGradientHdrNode, true> {
public:
    static constexpr const char* key = "colorfn.gradient.hdr";
    static constexpr const char* labelText = "gradient";

    explicit ColorGradientHdrNode(unsigned pointCount = 0) { rebuild(pointCount & 0xffu); }
};

// "colorfn.gradient" (no points, in no category), then "colorfn.gradient.2" to ".9" under
// "Color/Gradient/Normal/2 Points" to ".../9 Points".
void registerColorGradientNodes(NodeRegistry& registry);
// "colorfn.gradient.hdr", then "colorfn.gradient.hdr.2" to ".9" under "Color/Gradient/HDR/...".
void registerColorGradientHdrNodes(NodeRegistry& registry);

} // namespace Kyed::Effect
