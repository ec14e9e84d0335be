// Colour properties: the colour models and their conversions, the views for the graphics layer
// with and without sRGB textures (posed through the feature override, no context needed), the
// setters' clamping, and evaluation over vector blocks.

#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/color_alpha_property.h"
#include "effect/core/properties/color_property.h"
#include "gfx/binding/gl_features.h"
#include "tests/effect/core/property_test_blocks.h"

#include <gtest/gtest.h>

#include <limits>

namespace color_property_test {

namespace {

using namespace Kyed::Effect;

// N makes each U<N> a type of its own, so property classes built on different numbers share no
// instantiation. Tag belongs to this namespace and keeps these types apart from the U<N> of other
// test sources.
struct Tag {};
template <int N> using U = Kyen::Unique<N, Tag>;

using Rgb3 = ColorPropImpl<U<1>>;
using Rgba4 = ColorAlphaPropImpl<U<2>>;

// An absolute bound for components that have gone through a conversion or a transfer curve.
// Results that must be exact, such as a clamped end, are compared with EXPECT_EQ instead.
constexpr float tolerance = 1e-4f;

// The version stays at 2.1 in both cases, so the extension list alone decides what hasSrgbTextures
// answers.
Ky::GlStrings driver(bool srgbTextures) {
    Ky::GlStrings strings;
    strings.version = "2.1";
    strings.vendor = "Vendor";
    strings.extensions = srgbTextures ? "GL_EXT_texture_sRGB GL_EXT_framebuffer_object" : "";
    return strings;
}

void expectColour(const Kyen::Rgba& actual, float r, float g, float b, float a) {
    EXPECT_NEAR(actual.r, r, tolerance);
    EXPECT_NEAR(actual.g, g, tolerance);
    EXPECT_NEAR(actual.b, b, tolerance);
    EXPECT_NEAR(actual.a, a, tolerance);
}

// ASSERT_EQ leaves only this helper when the counts differ. That keeps component(i) from being
// asked for an index past the end, while the calling test goes on with its next line.
void expectComponents(const AbstractColorProp& colour, std::initializer_list<float> expected) {
    ASSERT_EQ(colour.componentCount(), expected.size());
    std::uint32_t i = 0;
    for (float value : expected) {
        EXPECT_NEAR(colour.component(i), value, tolerance) << "component " << i;
        ++i;
    }
}

TEST(ColorProperty, HsvModelViews) {
    Rgb3 colour;
    // With saturation 0 the hue has no effect, so value 1 gives white, 1 in each of the RGB
    // components.
    colour.init("", Hsv{0, 0, 1});
    EXPECT_EQ(colour.colorModel(), 1);
    expectColour(colour.rgba(), 1, 1, 1, 1);
    // The property stores three components, so the alpha of 1 in this view is filled in, not read
    // from storage.
    const Hsva hsva = colour.hsva();
    EXPECT_EQ(hsva.h, 0.0f);
    EXPECT_EQ(hsva.s, 0.0f);
    EXPECT_EQ(hsva.v, 1.0f);
    EXPECT_EQ(hsva.a, 1.0f);
    EXPECT_FALSE(colour.hasAlpha());
    EXPECT_EQ(colour.alpha(), 1.0f);
}

TEST(ColorProperty, SetColorModelConvertsTheComponents) {
    Rgb3 colour;
    // Red has hue 0 and full saturation and value, hence {0, 1, 1} after the change to model 1.
    colour.init("", Rgb{1, 0, 0});
    colour.setColorModel(1);
    expectComponents(colour, {0, 1, 1});
    // Setting the model already in use must not convert again. Taken as RGB, {0, 1, 1} is cyan and
    // would become {0.5, 1, 1}.
    colour.setColorModel(1);
    expectComponents(colour, {0, 1, 1});
    colour.setColorModel(0);
    expectComponents(colour, {1, 0, 0});

    Rgba4 withAlpha;
    // Blue lies at 240 of 360 degrees and hues are stored as a fraction of the circle, so the hue
    // is 2/3. The fourth component passes through the conversion unchanged.
    withAlpha.init("", Kyen::Rgba{0, 0, 1, 0.25f});
    withAlpha.setColorModel(1);
    expectComponents(withAlpha, {2.0f / 3.0f, 1, 1, 0.25f});
    expectColour(withAlpha.rgba(), 0, 0, 1, 0.25f);
}

TEST(ColorProperty, SettersConvertAndClamp) {
    Rgb3 colour;
    colour.init("", Rgb{});
    colour.setRgb({2, -1, 0.5f});
    expectComponents(colour, {1, 0, 0.5f});
    // One component is clamped on its own: 7 becomes 1 here and -0.5 becomes 0 below, while the
    // other components stay as they are.
    colour.setComponent(1, 7);
    EXPECT_EQ(colour.component(1), 1.0f);
    colour.setComponent(2, -0.5f);
    EXPECT_EQ(colour.component(2), 0.0f);
    // A NaN fails every ordered comparison, so the two checks below would both fail if it were
    // stored. They leave open which value in the range replaces it.
    colour.setComponent(0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_GE(colour.component(0), 0.0f) << "a NaN still ends inside [0, 1]";
    EXPECT_LE(colour.component(0), 1.0f);

    colour.setHsv({0, 1, 1}); // model 0: converted to red
    expectComponents(colour, {1, 0, 0});
    // The alpha of 0.5 has nowhere to go in a three-component property and is dropped.
    colour.setRgba({0, 1, 0, 0.5f});
    expectComponents(colour, {0, 1, 0});

    Rgb3 hsv;
    hsv.init("", Hsv{0.5f, 0.5f, 0.5f});
    hsv.setRgb({0, 0, 1}); // model 1: stored as HSV
    expectComponents(hsv, {2.0f / 3.0f, 1, 1});
    // The property is already in model 1, so the hue stays 0.25 and only the saturation of 2 is
    // clamped to 1. The alpha of 0 is dropped.
    hsv.setHsva({0.25f, 2, 0.5f, 0});
    expectComponents(hsv, {0.25f, 1, 0.5f});

    // The values go straight into the stored HSV components, yet the clamp still applies: -1
    // becomes 0 and 9 becomes 1.
    hsv.setColor({-1, 0.5f, 9}); // no conversion
    expectComponents(hsv, {0, 0.5f, 1});
}

TEST(ColorProperty, AlphaSetters) {
    Rgba4 colour;
    colour.init("", Kyen::Rgba{0.1f, 0.2f, 0.3f, 0.4f});
    // A colour without alpha makes the property opaque: the 0.4 from init becomes 1 rather than
    // being kept.
    colour.setRgb({0.5f, 0.5f, 0.5f});
    expectComponents(colour, {0.5f, 0.5f, 0.5f, 1});
    colour.setRgba({0.5f, 0.5f, 0.5f, 1.5f});
    EXPECT_EQ(colour.alpha(), 1.0f);
    colour.setHsva({0, 1, 1, 0.25f}); // model 0: converted, alpha kept
    expectComponents(colour, {1, 0, 0, 0.25f});
    // The same reset through the HSV setter: the alpha of 0.25 set just before goes back to 1.
    colour.setHsv({0, 0, 0});
    expectComponents(colour, {0, 0, 0, 1});
    colour.setColor({2, 0.5f, -1, 0.75f});
    expectComponents(colour, {1, 0.5f, 0, 0.75f});

    Rgba4 hsv;
    hsv.init("", Hsva{0.5f, 0.5f, 0.5f, 0.5f});
    EXPECT_EQ(hsv.colorModel(), 1);
    // Only the three colour components are converted to the stored HSV model. The alpha of 0.125
    // is copied, so it can be compared exactly below.
    hsv.setRgba({0, 0, 1, 0.125f});
    expectComponents(hsv, {2.0f / 3.0f, 1, 1, 0.125f});
    const Hsva hsva = hsv.hsva();
    EXPECT_NEAR(hsva.h, 2.0f / 3.0f, tolerance);
    EXPECT_EQ(hsva.a, 0.125f);
}

TEST(ColorProperty, InitForms) {
    Rgb3 colour;
    // Init with an explicit model number checks neither the number nor the components. The next
    // form takes the model from the type of the colour and clamps, so the same three values end as
    // {1, 0, 0.5}.
    colour.init("", 5, Rgb{1.5f, -1, 0.5f});
    EXPECT_EQ(colour.colorModel(), 5);
    expectComponents(colour, {1.5f, -1, 0.5f}); // stored unchanged
    colour.init("", Rgb{1.5f, -1, 0.5f});
    EXPECT_EQ(colour.colorModel(), 0);
    expectComponents(colour, {1, 0, 0.5f});

    Rgba4 alpha;
    // A colour type without alpha is accepted here too, and the missing component becomes 1.
    alpha.init("", Rgb{0.25f, 0.5f, 0.75f});
    EXPECT_EQ(alpha.colorModel(), 0);
    expectComponents(alpha, {0.25f, 0.5f, 0.75f, 1});
    alpha.init("", Hsv{0.25f, 0.5f, 0.75f});
    EXPECT_EQ(alpha.colorModel(), 1);
    expectComponents(alpha, {0.25f, 0.5f, 0.75f, 1});
    // The explicit form leaves all four components unclamped, the alpha included.
    alpha.init("", 1, Kyen::Rgba{2, 2, 2, 2});
    expectComponents(alpha, {2, 2, 2, 2});
    EXPECT_TRUE(alpha.hasAlpha());
    EXPECT_EQ(alpha.componentCount(), 4u);
}

TEST(ColorProperty, OutputAndLinearViewsFollowSrgbTextures) {
    Rgb3 colour;
    colour.init("", Rgb{0.5f, 0.5f, 0.5f});
    {
        // The override is a local of this block, so it ends at the closing brace, before the
        // second pose begins.
        Ky::GlFeatureOverride pose(driver(false));
        ASSERT_FALSE(hasSrgbTextures());
        // Without sRGB textures the output view applies the sRGB curve itself: 1.055 * 0.5^(1/2.4)
        // - 0.055 = 0.735357. The linear view then hands out the stored 0.5.
        expectColour(colour.outputRgba(), 0.735357f, 0.735357f, 0.735357f, 1);
        expectColour(colour.linearRgba(), 0.5f, 0.5f, 0.5f, 1);
    }
    {
        Ky::GlFeatureOverride pose(driver(true));
        ASSERT_TRUE(hasSrgbTextures());
        // With sRGB textures the roles swap. The output view is the stored value, and the linear
        // view undoes the curve: ((0.5 + 0.055) / 1.055)^2.4 = 0.214041.
        expectColour(colour.outputRgba(), 0.5f, 0.5f, 0.5f, 1);
        expectColour(colour.linearRgba(), 0.214041f, 0.214041f, 0.214041f, 1);
    }

    Rgba4 alpha;
    // The stored HSV has to become RGB before the curve is applied, since applying it to the
    // components as stored would not give three equal channels. The alpha takes no part in the
    // curve and stays 0.5.
    alpha.init("", 1, Kyen::Rgba{0, 0, 0.5f, 0.5f}); // HSV grey 0.5, alpha 0.5
    Ky::GlFeatureOverride pose(driver(false));
    expectColour(alpha.outputRgba(), 0.735357f, 0.735357f, 0.735357f, 0.5f);
}

TEST(ColorProperty, EvaluationAnimatesTheStoredModel) {
    Rgb3 colour;
    colour.init("", Hsv{0.5f, 0.5f, 0.5f});
    // The curves drive the stored HSV components directly, without conversion. The second one has
    // no keys, so that component keeps its 0.5 from init.
    auto block =
        vectorBlockWithKeys<3>(0, 100, {0, 0, 0}, {1, 1, 1}, {{{{0, 0.25f}}, {}, {{0, 1.0f}}}});
    EXPECT_TRUE(colour.evaluate(*block, 10));
    expectComponents(colour, {0.25f, 0.5f, 1});
    EXPECT_EQ(colour.colorModel(), 1);
    // The curves give the same values at 20 as at 10, so the answer is false: it reports a change,
    // not that a block was applied.
    EXPECT_FALSE(colour.evaluate(*block, 20));

    Rgb3 narrow;
    narrow.init("", Rgb{0.5f, 0.5f, 0.5f});
    // The wide range lets the curves really deliver 3 and -2, so the clamp to 1 and 0 must come
    // from the property. The third curve is empty and leaves 0.5.
    auto wide =
        vectorBlockWithKeys<3>(0, 100, {-5, -5, -5}, {5, 5, 5}, {{{{0, 3.0f}}, {{0, -2.0f}}, {}}});
    EXPECT_TRUE(narrow.evaluate(*wide, 0));
    expectComponents(narrow, {1, 0, 0.5f});

    Rgb3 other;
    // Four curves do not fit a property of three components. Evaluation refuses such a block by
    // returning false, without throwing.
    auto fourCurves =
        vectorBlockWithKeys<4>(0, 100, {0, 0, 0, 0}, {1, 1, 1, 1}, {{{{0, 1.0f}}, {}, {}, {}}});
    EXPECT_FALSE(other.evaluate(*fourCurves, 0)) << "a block of another kind";
}

TEST(ColorProperty, SaveRestoreCoverTheModel) {
    Rgba4 colour;
    colour.init("", Kyen::Rgba{1, 0, 0, 1});
    colour.save();
    EXPECT_TRUE(colour.unchangedSinceSave());
    // Red turns from {1, 0, 0} into {0, 1, 1}, so the model and the components both differ from
    // the saved copy. Restore must bring back both, or the old components would be read in the
    // wrong model.
    colour.setColorModel(1);
    EXPECT_FALSE(colour.unchangedSinceSave());
    colour.restore();
    EXPECT_EQ(colour.colorModel(), 0);
    expectComponents(colour, {1, 0, 0, 1});
    // The alpha alone is enough to count as a change.
    colour.setComponent(3, 0.5f);
    EXPECT_FALSE(colour.unchangedSinceSave());

    auto block = colour.newBlock(0, 100);
    // A new block must have one curve per component, alpha included. The assertion also guards the
    // loop below against a null pointer.
    auto* curves = dynamic_cast<VectorBlockImpl<4>*>(block.get());
    ASSERT_NE(curves, nullptr);
    for (std::uint32_t i = 0; i < 4; ++i) {
        // Each curve gets the range that the setters clamp to.
        EXPECT_EQ(curves->component(i)->minimum(), 0.0f);
        EXPECT_EQ(curves->component(i)->maximum(), 1.0f);
    }
}

TEST(ColorProperty, PerObjectNames) {
    // DynamicName takes the name given to init for each object, so these two properties need no
    // U<N> type.
    DynamicName<ColorAlphaPropBase> colour;
    colour.init("Point 3", Kyen::Rgba{0.5f, 0.5f, 0.5f, 1});
    EXPECT_STREQ(colour.name(), "Point 3");
    DynamicName<ColorPropBase> rgb;
    rgb.init("Point 4", Hsv{0, 0, 0});
    EXPECT_STREQ(rgb.name(), "Point 4");
}

} // namespace

} // namespace color_property_test
