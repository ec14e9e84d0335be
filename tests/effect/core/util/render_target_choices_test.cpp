// The size, sample-count and internal-format choices for render targets.

#include "effect/core/util/floor_power_of_two.h"
#include "effect/core/util/sample_count.h"
#include "effect/core/util/target_size.h"
#include "effect/core/util/texture_format_choice.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_context.h"
#include "gfx/binding/gl_features.h"
#include "gfx/binding/reference_driver.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace render_target_choices_test {

namespace {

using namespace Kyed::Effect::Util;
namespace Ext = Ky::GlExtension;

// The process-wide limits replaced for the scope.
class LimitsScope {
public:
    // saved_ carries the new limits into the exchange, which is relied on to leave the previous
    // ones in it, so that the destructor's second exchange puts those back.
    explicit LimitsScope(const Ky::GlLimits& limits) : saved_(limits) {
        Ky::exchangeGlLimits(saved_);
    }
    ~LimitsScope() { Ky::exchangeGlLimits(saved_); }

private:
    Ky::GlLimits saved_;
};

// 0, 3 and -5 all give 2, the smallest result. At the other end 0x7FFFFFFF rounds down to 2^30,
// the largest power of two that a signed 32-bit value can hold.
TEST(FloorPowerOfTwo, LargestPowerOfTwoFromTwoUpToTwoToTheThirty) {
    const struct {
        std::int32_t n;
        std::uint32_t expected;
    } cases[] = {{0, 2},      {3, 2},       {4, 4},  {7, 4},
                 {1000, 512}, {1024, 1024}, {-5, 2}, {0x7FFFFFFF, 0x40000000}};
    for (const auto& c : cases)
        EXPECT_EQ(floorPowerOfTwo(c.n), c.expected) << c.n;
}

// A negative request takes the window's count, here 4, while 0 is a request of its own and comes
// back as 0.
TEST(SampleCount, NegativeRequestsFollowTheWindow) {
    Ky::GlLimits limits;
    limits.sampleCount = 4;
    LimitsScope scope(limits);
    EXPECT_EQ(sampleCount(-1), 4);
    EXPECT_EQ(sampleCount(0), 0);
    EXPECT_EQ(sampleCount(2), 2);
}

// The four limits differ, so a helper that read another's limit would give a different number. A
// side is limited and also rounded down to a power of two: 100000 becomes 2048, and 300, already
// under its limit of 512, becomes 256.
TEST(TargetSize, RequestsAreClampedToTheDriversLimits) {
    Ky::GlLimits limits;
    limits.maxTextureSize = 2048;
    limits.maxCubeMapTextureSize = 1024;
    limits.maxRenderbufferSize = 512;
    limits.maxTexture3dSize = 256;
    LimitsScope scope(limits);
    EXPECT_EQ(textureSide(100000), 2048);
    EXPECT_EQ(textureSide(1000), 512);
    EXPECT_EQ(cubeMapSide(4096), 1024);
    EXPECT_EQ(texture3dSide(4096), 256);
    EXPECT_EQ(texture3dSide(100), 64);
    EXPECT_EQ(renderTargetSide(4096), 512);
    EXPECT_EQ(renderTargetSide(300), 256);
    // A limit of 0 is not known: nothing is clamped.
    EXPECT_EQ(clampedSide(5000, 0), 4096);
    EXPECT_EQ(clampedSide(-1, 64), 2);
}

// The reference driver with some features taken away or added.
struct FormatCase {
    const char* what;
    bool srgbFramebuffer; // the driver quirk off and the extension on
    bool floatTextures;
    bool packedFloat;
    std::uint32_t requested;
    std::uint32_t expected;
};

TEST(ChooseTextureFormat, FollowsTheDriversSrgbAndFloatSupport) {
    const FormatCase cases[] = {
        {"sRGB without sRGB frame buffer", false, true, true, GL_SRGB8_ALPHA8, GL_RGBA16F},
        {"sRGB with sRGB frame buffer", true, true, true, GL_SRGB8_ALPHA8, GL_SRGB8_ALPHA8},
        {"no float, no sRGB frame buffer", false, false, true, GL_RGBA16F, GL_RGBA},
        {"sRGB rgb on Mesa", false, true, true, GL_SRGB, GL_R11F_G11F_B10F},
        {"sRGB rgb without packed float", false, true, false, GL_SRGB8, GL_RGB16F},
        {"sRGB luminance", false, true, true, GL_SLUMINANCE8, GL_LUMINANCE16F_ARB},
        {"sRGB luminance alpha", false, true, true, GL_SLUMINANCE_ALPHA, GL_LUMINANCE_ALPHA16F_ARB},
        {"float luminance without float", true, false, true, GL_LUMINANCE32F_ARB, GL_SLUMINANCE},
        {"linear rgba", false, true, true, GL_RGBA8, GL_RGBA8},
    };
    for (const FormatCase& c : cases) {
        Ky::GlStrings strings = Ky::referenceDriverStrings();
        // The reference strings by themselves give no usable sRGB frame buffer, which is what the
        // other cases want.
        if (c.srgbFramebuffer)
            strings.version = "4.5 (Compatibility Profile)"; // no Mesa quirk
        Ky::GlFeatureOverride pose(strings);
        // Set after the override is built from the strings, so that the case decides about these
        // two extensions and not the strings.
        pose.features().extensions[Ext::ArbTextureFloat] = c.floatTextures;
        pose.features().extensions[Ext::ExtPackedFloat] = c.packedFloat;
        // Stops at a case whose pose did not take, since its format would then be compared under
        // the wrong driver features.
        ASSERT_EQ(hasSrgbFramebuffer(), c.srgbFramebuffer) << c.what;
        EXPECT_EQ(chooseTextureFormat(c.requested), c.expected) << c.what;
    }
}

// GL_RGBA8 becomes plain GL_RGBA here, while chooseTextureFormat() above keeps it as GL_RGBA8. The
// compressed sRGB format ends at GL_RGBA16F, as GL_SRGB8_ALPHA8 does without an sRGB frame buffer.
TEST(ChooseTextureFormat, OfASizedOrCompressedFormatStartsFromItsBase) {
    Ky::ReferenceDriverPose pose;
    EXPECT_EQ(chooseTextureFormatOf(GL_COMPRESSED_SRGB_ALPHA), GL_RGBA16F);
    EXPECT_EQ(chooseTextureFormatOf(GL_RGBA8), GL_RGBA);
}

} // namespace

} // namespace render_target_choices_test
