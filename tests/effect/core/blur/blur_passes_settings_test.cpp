// The settings of a blur, which need no GL until it draws.

#include "effect/core/blur/blur_passes.h"
#include "gfx/binding/gl_api.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>

namespace blur_passes_settings_test {

namespace {

using namespace Kyed::Effect::Util;

// Sizes are rounded down to a power of two and kept between 32 and, for these requests, 256, so
// 300 becomes 256. The remaining checks fix what a new blur holds before it has drawn: additive
// blending, source opacity 0, and no shaders, texture or frame buffer.
TEST(BlurPassesSettings, ConstructionAppliesTheSizeRuleAndTheDefaults) {
    const struct {
        std::int32_t requested;
        std::int32_t size;
    } cases[] = {{0, 32}, {-100, 32}, {100, 64}, {10, 32}, {256, 256}, {300, 256}};
    for (const auto& c : cases) {
        BlurPasses blur(gaussianWeight, c.requested, GL_RGB, false, false, false);
        EXPECT_EQ(blur.size(), c.size) << c.requested;
    }
    BlurPasses blur(boxWeight, 256, GL_RGBA8, true, false, true);
    EXPECT_EQ(blur.format(), std::uint32_t(GL_RGBA8));
    EXPECT_TRUE(blur.alpha());
    EXPECT_FALSE(blur.cube());
    EXPECT_TRUE(blur.focal());
    EXPECT_FALSE(blur.customBlend());
    EXPECT_EQ(blur.sourceOpacity(), 0.0f);
    EXPECT_EQ(blur.blendSource(), std::uint32_t(GL_ONE));
    EXPECT_EQ(blur.blendDestination(), std::uint32_t(GL_ONE));
    EXPECT_EQ(blur.blendEquation(), std::uint32_t(GL_FUNC_ADD));
    EXPECT_EQ(blur.shaders(), nullptr);
    EXPECT_FALSE(blur.workTexture());
    EXPECT_FALSE(blur.frameBuffer());
}

TEST(BlurPassesSettings, SettersStoreWithoutTargets) {
    BlurPasses blur(gaussianWeight, 256, GL_RGB, false, false, false);
    // Goes through the same size rule as the constructor, so the stored size can differ from the
    // one given.
    blur.setSize(100);
    EXPECT_EQ(blur.size(), 64);
    blur.setSize(10);
    EXPECT_EQ(blur.size(), 32);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Opacity is limited to 0 to 1, and NaN ends as 0. The first pair fixes the element type for
    // the plain braces after it.
    for (const auto& [given, stored] :
         {std::pair{0.5f, 0.5f}, {2.0f, 1.0f}, {-1.0f, 0.0f}, {nan, 0.0f}}) {
        blur.setSourceOpacity(given);
        EXPECT_EQ(blur.sourceOpacity(), stored) << given;
    }
    blur.setAlpha(true);
    blur.setCube(true);
    blur.setCustomBlend(true);
    blur.setBlendSource(GL_SRC_ALPHA);
    blur.setBlendDestination(GL_ZERO);
    blur.setBlendEquation(GL_FUNC_SUBTRACT);
    EXPECT_TRUE(blur.alpha() && blur.cube() && blur.customBlend());
    EXPECT_EQ(blur.blendSource(), std::uint32_t(GL_SRC_ALPHA));
    EXPECT_EQ(blur.blendDestination(), std::uint32_t(GL_ZERO));
    EXPECT_EQ(blur.blendEquation(), std::uint32_t(GL_FUNC_SUBTRACT));
    EXPECT_EQ(blur.shaders(), nullptr); // no set is selected by a flag alone
}

TEST(BlurPassesSettings, WeightFunctionsByKindAndNeverEmpty) {
    BlurPasses blur(gaussianWeight, 64, GL_RGB, false, false, false);
    setBlurWeights(blur, 1);
    // The Gaussian is below 1 away from the centre, so a weight of 1 at 0.5 shows that kind 1
    // chose the box.
    EXPECT_EQ(blur.weightFunction()(0.5), 1.0);
    setBlurWeights(blur, 0);
    EXPECT_DOUBLE_EQ(blur.weightFunction()(1.0), gaussianWeight(1.0));
    // An empty function would throw when called, so the blur must still answer with a usable one,
    // here the Gaussian.
    blur.setWeightFunction(BlurWeightFunction());
    EXPECT_DOUBLE_EQ(blur.weightFunction()(1.0), gaussianWeight(1.0));
}

TEST(BlurPassesSettings, EachKernelSizeIsMetOnce) {
    BlurPasses blur(gaussianWeight, 256, GL_RGB, false, false, false);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float radius;
        bool met;
    } cases[] = {{0, false},    {-1, false}, {nan, false},  {2.5f, true},
                 {2.9f, false}, {3, false},  {3.01f, true}, {0.01f, true},
                 {1, false},    {16, true},  {40, false},   {15.5f, false}};
    for (const auto& c : cases)
        EXPECT_EQ(blur.meetsNewKernel(c.radius), c.met) << c.radius;
}

// Covers move construction and then move assignment onto a blur with other settings: 64 and no
// alpha must give way to 128 and alpha. The moved-from objects are not read again.
TEST(BlurPassesSettings, MovesTakeTheRecord) {
    BlurPasses first(boxWeight, 128, GL_RGB, true, false, false);
    BlurPasses second(std::move(first));
    EXPECT_EQ(second.size(), 128);
    BlurPasses third(gaussianWeight, 64, GL_RGBA, false, false, false);
    third = std::move(second);
    EXPECT_EQ(third.size(), 128);
    EXPECT_TRUE(third.alpha());
}

} // namespace

} // namespace blur_passes_settings_test
