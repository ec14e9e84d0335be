/*
 * Holds the N components of a colour with the model byte that tells whether they are red, green,
 * blue or hue, saturation, value. The colour getters start from stored() and convert when the
 * model differs from the form asked for; the RGB and HSV setters convert first and end in
 * storeClamped. Curves and setComponent write without conversion, so the same block animates red
 * in model 0 and hue in model 1. Kyen::Rgba carries either form, with hue, saturation and value in
 * r, g and b.
 */
#include "effect/core/properties/color_property_core.h"

#include "base/colour_space.h"
#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/blocks/vector_block.h"
#include "effect/core/properties/component_curves.h"
#include "gfx/binding/gl_features.h"

#include <algorithm>

namespace Kyed::Effect::Detail {

namespace {

// Into [0, 1]; a NaN becomes 1.
float unitClamped(float x) {
    // The constants come first because std::min and std::max return their first argument when the
    // comparison fails: min(1, NaN) is 1. With x first in std::min the NaN would get through, and
    // std::max would turn it into 0.
    return std::max(0.0f, std::min(1.0f, x));
}

} // namespace

template <std::uint32_t N> void ColorPropCore<N>::write(DemoWriter& writer) const {
    writer.write(model_);
    writeValue(writer);
}

template <std::uint32_t N> void ColorPropCore<N>::read(DemoReader& reader) {
    std::uint8_t model = 0;
    reader.read(model);
    reader.check();
    // Kept as read, even when it is neither 0 nor 1, so that write gives the same byte back.
    model_ = model;
    for (float& component : components_) {
        float value = 0;
        reader.read(value);
        reader.check();
        component = unitClamped(value);
    }
}

template <std::uint32_t N> void ColorPropCore<N>::writeValue(DemoWriter& writer) const {
    for (float component : components_) {
        writer.write(component);
    }
}

template <std::uint32_t N>
std::unique_ptr<TimeBlock> ColorPropCore<N>::newBlock(std::uint64_t start,
                                                      std::uint64_t length) const {
    std::array<float, N> minimums;
    std::array<float, N> maximums;
    minimums.fill(0);
    maximums.fill(1);
    return std::make_unique<VectorBlockImpl<N>>(start, length, minimums, maximums);
}

template <std::uint32_t N> bool ColorPropCore<N>::evaluate(TimeBlock& block, std::uint64_t t) {
    const auto* curves = dynamic_cast<const VectorBlockImpl<N>*>(&block);
    if (curves == nullptr) {
        return false;
    }
    return evaluateComponentCurves(*curves, t, components_.data(),
                                   [](std::uint32_t, float value) { return unitClamped(value); });
}

template <std::uint32_t N> bool ColorPropCore<N>::acceptsBlock(const TimeBlock* block) const {
    const auto* curves = dynamic_cast<const VectorBlockImpl<N>*>(block);
    return curves != nullptr &&
           componentCurvesWithin(
               *curves, [](std::uint32_t) { return 0.0f; }, [](std::uint32_t) { return 1.0f; });
}

template <std::uint32_t N> void ColorPropCore<N>::save() {
    saved_ = components_;
    // Saved along with the components, whose numbers have a meaning only under their model.
    savedModel_ = model_;
}

template <std::uint32_t N> void ColorPropCore<N>::restore() {
    components_ = saved_;
    model_ = savedModel_;
}

template <std::uint32_t N> bool ColorPropCore<N>::unchangedSinceSave() const {
    // Floating comparison, so that a NaN is never unchanged.
    for (std::uint32_t i = 0; i < N; ++i) {
        if (!(components_[i] == saved_[i])) {
            return false;
        }
    }
    // Equal numbers under another model count as a change: (0.5, 1, 1) is not the same colour in
    // RGB as in HSV.
    return model_ == savedModel_;
}

template <std::uint32_t N> void ColorPropCore<N>::setComponent(std::uint32_t i, float x) {
    components_[i] = unitClamped(x);
}

template <std::uint32_t N> Kyen::Rgba ColorPropCore<N>::stored() const {
    Kyen::Rgba values{components_[0], components_[1], components_[2], 1.0f};
    // With N = 3 there is no fourth element to read, so the branch is left out and alpha stays 1.
    if constexpr (N == 4) {
        values.a = components_[3];
    }
    return values;
}

template <std::uint32_t N> Kyen::Rgba ColorPropCore<N>::rgba() const {
    return isHsv() ? hsvToRgb(stored()) : stored();
}

template <std::uint32_t N> Kyen::Rgba ColorPropCore<N>::linearRgba() const {
    // Counterpart of outputRgba: whichever way hasSrgbTextures answers, exactly one of the two
    // converts.
    return hasSrgbTextures() ? srgbToLinear(rgba()) : rgba();
}

template <std::uint32_t N> Kyen::Rgba ColorPropCore<N>::outputRgba() const {
    return hasSrgbTextures() ? rgba() : linearToSrgb(rgba());
}

template <std::uint32_t N> Hsva ColorPropCore<N>::hsva() const {
    const Kyen::Rgba values = isHsv() ? stored() : rgbToHsv(stored());
    return {values.r, values.g, values.b, values.a};
}

template <std::uint32_t N> float ColorPropCore<N>::alpha() const {
    return stored().a;
}

template <std::uint32_t N> void ColorPropCore<N>::setRgb(const Rgb& rgb) {
    // The alpha passed on is 1, so with N = 4 the alpha stored before is not kept.
    setRgba({rgb.r, rgb.g, rgb.b, 1.0f});
}

template <std::uint32_t N> void ColorPropCore<N>::setRgba(const Kyen::Rgba& rgba) {
    // The conversion sees the values as given; the clamp applies to its result.
    storeClamped(isHsv() ? rgbToHsv(rgba) : rgba);
}

template <std::uint32_t N> void ColorPropCore<N>::setHsv(const Hsv& hsv) {
    setHsva({hsv.h, hsv.s, hsv.v, 1.0f});
}

template <std::uint32_t N> void ColorPropCore<N>::setHsva(const Hsva& hsva) {
    const Kyen::Rgba values{hsva.h, hsva.s, hsva.v, hsva.a};
    storeClamped(isHsv() ? values : hsvToRgb(values));
}

template <std::uint32_t N> void ColorPropCore<N>::setColorModel(std::uint8_t m) {
    // Without this return, values already in the wanted model would be converted once more.
    if (m == model_) {
        return;
    }
    model_ = m;
    // stored() looks at the components alone, so it still returns the old numbers although model_
    // already holds the new byte.
    storeClamped(m == 1 ? rgbToHsv(stored()) : hsvToRgb(stored()));
}

template <std::uint32_t N>
void ColorPropCore<N>::store(std::uint8_t model, const Kyen::Rgba& values) {
    model_ = model;
    const float four[4] = {values.r, values.g, values.b, values.a};
    std::copy_n(four, N, components_.begin());
}

template <std::uint32_t N> void ColorPropCore<N>::storeClamped(const Kyen::Rgba& values) {
    const float four[4] = {values.r, values.g, values.b, values.a};
    for (std::uint32_t i = 0; i < N; ++i) {
        components_[i] = unitClamped(four[i]);
    }
}

// One instantiation for each base in use: 3 for ColorPropBase, 4 for ColorAlphaPropBase.
template class ColorPropCore<3>;
template class ColorPropCore<4>;

} // namespace Kyed::Effect::Detail
