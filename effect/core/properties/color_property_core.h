#pragma once
// What the RGB and the RGBA colour kinds share: N components with their saved copies and the colour
// model, the conversions between the models, the record and the blocks. N is 3 or 4; the fourth
// component is alpha, which no conversion touches.

#include "effect/core/properties/abstract_color_property.h"

#include <array>
#include <cstdint>

namespace Kyed::Effect::Detail {

template <std::uint32_t N> class ColorPropCore : public AbstractColorProp {
    static_assert(N == 3 || N == 4, "colours have three or four components");

public:
    // u8 colour model, then the N components.
    void write(DemoWriter& writer) const override;
    // Keeps the model byte as read; clamps each component into [0, 1]. Checks the stream after the
    // model byte and after each component.
    void read(DemoReader& reader) override;
    // The N components alone.
    void writeValue(DemoWriter& writer) const override;

    // A VectorBlockImpl<N> of smoothstep curves with the range [0, 1].
    std::unique_ptr<TimeBlock> newBlock(std::uint64_t start, std::uint64_t length) const override;
    // The curves animate the stored components in the current model; values are clamped into
    // [0, 1].
    bool evaluate(TimeBlock& block, std::uint64_t t) override;
    // A VectorBlockImpl<N> whose curves all lie within [0, 1].
    bool acceptsBlock(const TimeBlock* block) const override;
    void save() override;
    void restore() override;
    bool unchangedSinceSave() const override;

    bool hasAlpha() const override { return N == 4; }
    std::uint32_t componentCount() const override { return N; }
    float component(std::uint32_t i) const override { return components_[i]; }
    void setComponent(std::uint32_t i, float x) override;
    Kyen::Rgba rgba() const override;
    Kyen::Rgba linearRgba() const override;
    Kyen::Rgba outputRgba() const override;
    Hsva hsva() const override;
    float alpha() const override;
    void setRgb(const Rgb& rgb) override;
    void setRgba(const Kyen::Rgba& rgba) override;
    void setHsv(const Hsv& hsv) override;
    void setHsva(const Hsva& hsva) override;
    std::uint8_t colorModel() const override { return model_; }
    void setColorModel(std::uint8_t m) override;

protected:
    bool isHsv() const { return model_ == 1; }
    // Stores the first N of the four values with their model, as given.
    void store(std::uint8_t model, const Kyen::Rgba& values);
    // Stores the first N of the four values, each clamped into [0, 1].
    void storeClamped(const Kyen::Rgba& values);

private:
    // The components as four values; alpha 1 for the RGB kind.
    Kyen::Rgba stored() const;

    std::array<float, N> components_{};
    std::array<float, N> saved_{};
    std::uint8_t model_ = 0;
    std::uint8_t savedModel_ = 0;
};

extern template class ColorPropCore<3>;
extern template class ColorPropCore<4>;

} // namespace Kyed::Effect::Detail
