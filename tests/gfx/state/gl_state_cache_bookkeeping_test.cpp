// The state cache's own bookkeeping, on cache records that never reach GL (no OpenGL context
// needed): finding the unit of a texture, light kinds and counts, attribute masks and forgetting
// names.

#include "tests/support/gl_state_comparison.h"
#include "tests/support/gl_state_test_support.h"

#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_limits.h"
#include "gfx/state/gl_state_cache.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace KyTest::gl_state_cache_bookkeeping_test {
namespace {

using ::testing::IsEmpty;

// A search goes by target and texture name and answers with the lowest matching unit below the
// given count, or -1 when there is none.
TEST(GlStateCacheFindUnit, FindsTheFirstUnitBelowTheCount) {
    GlStateCache cache;
    constexpr auto target2d = GlStateCache::TextureTarget::Texture2d;
    // Name 0 means no texture, so it is not reported as found even though each unit holds it.
    EXPECT_EQ(cache.findTexture2dUnit(0, 8), -1); // every unit holds texture 0
    cache.textureBindings[unsigned(target2d)][2] = 7;
    cache.textureBindings[unsigned(target2d)][5] = 7;
    EXPECT_EQ(cache.findTexture2dUnit(7, 8), 2);
    EXPECT_EQ(cache.findTextureUnit(GL_TEXTURE_2D, 7, 100), 2);
    cache.textureBindings[unsigned(target2d)][2] = 0;
    // Only unit 5 still holds 7: a count of 3 looks at units 0 to 2 and misses it, while a count
    // of 6 just reaches it.
    EXPECT_EQ(cache.findTexture2dUnit(7, 3), -1);
    EXPECT_EQ(cache.findTexture2dUnit(7, 6), 5);
    EXPECT_EQ(cache.findTexture2dUnit(7, -1), -1);
    // The name is bound under the 2D target alone, so a search under another target must not pick
    // it up.
    EXPECT_EQ(cache.findTexture3dUnit(7, 8), -1);
    EXPECT_EQ(cache.findTextureUnit(GL_TEXTURE_RECTANGLE, 7, 8), -1);
}

TEST(GlStateCacheFindUnit, HandleFormsUseTargetAndName) {
    GlStateCache cache;
    cache.textureBindings[unsigned(GlStateCache::TextureTarget::TextureCube)][6] = 9;
    EXPECT_EQ(cache.findTextureHandleUnit(
                  std::make_shared<FakeGlObject>(FakeGlObject{GL_TEXTURE_CUBE_MAP, 9}), 8),
              6);
    // An empty handle has no target or name to read and must give -1.
    EXPECT_EQ(cache.findTextureHandleUnit(std::shared_ptr<FakeGlObject>(), 8), -1);
    // Name 0 inside a real handle gives -1 too, although the other cube units hold 0.
    EXPECT_EQ(cache.findTextureHandleUnit(
                  std::make_shared<FakeGlObject>(FakeGlObject{GL_TEXTURE_CUBE_MAP, 0}), 8),
              -1);
}

TEST(GlStateCacheLights, LightKindAndEnabledLightCount) {
    const LimitOverride lights(&Ky::GlLimits::lightCount, 8);
    GlStateCache cache;
    GlStateCache::Light light;
    EXPECT_EQ(GlStateCache::lightKind(light), 0); // w 0: directional
    // A nonzero w makes the light positional, and the cutoff then decides the kind: 180 is the
    // value of a light without a cone (kind 1), 45 gives a spot light (kind 2).
    light.position[3] = 1;
    light.spotCutoff = 180;
    EXPECT_EQ(GlStateCache::lightKind(light), 1);
    light.spotCutoff = 45;
    EXPECT_EQ(GlStateCache::lightKind(light), 2);
    cache.lights[5] = light;
    EXPECT_EQ(cache.lightKind(5), 2);

    cache.lights[0].enabled = 1;
    cache.lights[1].enabled = 1;
    cache.lights[3].enabled = 1;
    // The count is the length of the unbroken run from light 0: light 2 is off, so light 3 is not
    // counted. Enabling light 2 closes the gap and the run 0 to 3 gives 4.
    EXPECT_EQ(cache.enabledLightCount(), 2u);
    cache.lights[2].enabled = 1;
    EXPECT_EQ(cache.enabledLightCount(), 4u);
    // The run is still 4 lights long, but the limit caps the answer at 3.
    const LimitOverride fewer(&Ky::GlLimits::lightCount, 3);
    EXPECT_EQ(cache.enabledLightCount(), 3u);
}

TEST(GlStateCacheAttributeMasks, RangesUpToBitThirtyOneNeverShiftByThirtyTwo) {
    // Without GL: the cache's mask only, with arrays that are already disabled.
    struct Case {
        std::uint32_t mask, first, last, expected;
    };
    // The rows cover the full 32-bit range, bit 31 alone, a last index past the mask, a range
    // wholly past it and a reversed range. Shifting a 32-bit value by 32 is undefined in C++,
    // which is the trap in a range such as 0..31.
    const Case cases[] = {
        {0, 0, 31, 0}, {0, 31, 31, 0}, {0, 5, 100, 0}, {0, 32, 40, 0}, {0, 3, 2, 0},
    };
    for (const Case& c : cases) {
        GlStateCache cache;
        cache.vertexAttribArrays = c.mask;
        cache.disableVertexAttribArrays(c.first, c.last);
        EXPECT_EQ(cache.vertexAttribArrays, c.expected) << c.first << ".." << c.last;
    }
}

TEST(GlStateCacheForget, NameZeroAndOtherNamesAreLeftAlone) {
    GlStateCache cache;
    cache.textureBindings[1][3] = 5;
    cache.bufferBindings[2] = 5;
    cache.drawFramebuffer = 5;
    cache.readFramebuffer = 6;
    // A copy by value, so the later calls on cache cannot change what they are compared with.
    const GlStateCache before = cache;
    cache.forgetTexture(0);
    cache.forgetTexture(4);
    cache.forgetBuffer(0);
    cache.forgetBuffer(4);
    cache.forgetFramebuffer(0);
    cache.forgetFramebuffer(4);
    EXPECT_THAT(differencesBetween(cache, before), IsEmpty());
    // Draw and read bindings are forgotten separately: 6 is bound for reading only, so that
    // binding falls back to 0 and the draw binding keeps 5.
    cache.forgetFramebuffer(6);
    EXPECT_EQ(cache.drawFramebuffer, 5u);
    EXPECT_EQ(cache.readFramebuffer, 0u);
}

} // namespace
} // namespace KyTest::gl_state_cache_bookkeeping_test
