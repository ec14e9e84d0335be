// The drawing aids and render targets of the effect utilities on the driver.

#include "effect/core/util/depth_target.h"
#include "effect/core/util/display_programs.h"
#include "effect/core/util/full_screen_quad.h"
#include "effect/core/util/map_previews.h"
#include "effect/core/util/square_textures.h"
#include "effect/core/util/variance_target.h"
#include "effect/core/util/volume_slices.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/hw_buffer.h"
#include "gfx/objects/render_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/shaders/program.h"
#include "gfx/state/gl_state_cache.h"
#include "tests/gfx/feature_pose.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_render_test.h"
#include "tests/support/gl_state_comparison.h"
#include "tests/support/gl_state_test_support.h"
#include "tests/support/texture_target.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace effect_utilities_render_test {

namespace {

using namespace Kyed::Effect::Util;
using KyTest::Rgba8;

// A target cleared to transparent black.
class Target : public KyTest::TextureTarget {
public:
    Target(int width, int height) : TextureTarget(width, height) {
        // Sets the clear colour through the cache, so that the cache keeps matching the driver.
        glStateCache.setClearColor4f(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

bool near(const Rgba8& pixel, int r, int g, int b, int a, int tolerance = 2) {
    // The bounds are inclusive: with a tolerance of 2, 191 accepts 189 to 193. The bytes are
    // widened to int before the subtraction, so a difference below 0 doesn't wrap.
    return std::abs(pixel.r - r) <= tolerance && std::abs(pixel.g - g) <= tolerance &&
           std::abs(pixel.b - b) <= tolerance && std::abs(pixel.a - a) <= tolerance;
}

// GL errors that a call may leave on purpose (a render buffer of a format the driver refuses).
void clearGlErrors() {
    // Each call returns and clears one error flag, and several may be set, so it repeats until
    // none is left. It needs a current context.
    while (glGetError() != GL_NO_ERROR) {
    }
}

// A buffer of garbage bound to GL_ARRAY_BUFFER for the scope, as a caller may leave it.
class BoundGarbageBuffer {
public:
    // A draw that left this buffer bound would take its client pointers as offsets into it and
    // read coordinates of 1e30, which spoils the picture the tests check.
    BoundGarbageBuffer()
        : garbage_(64, 1e30f),
          buffer_(Ky::HwBuffer::createWithData(GL_ARRAY_BUFFER, garbage_.size() * sizeof(float),
                                               garbage_.data(), GL_STATIC_DRAW)) {
        glStateCache.bindBuffer(buffer_);
    }
    // Runs before the members are destroyed, so the binding is gone by the time this object lets
    // go of the buffer.
    ~BoundGarbageBuffer() { glStateCache.bindBuffer(GL_ARRAY_BUFFER, 0); }
    std::uint32_t id() const { return buffer_->id(); }

private:
    // Has to be declared before buffer_: members are initialised in this order, and the buffer is
    // filled from this vector.
    std::vector<float> garbage_;
    std::shared_ptr<Ky::HwBuffer> buffer_;
};

using EffectUtilitiesRender = KyTest::GlRenderTest;

TEST_F(EffectUtilitiesRender, FullScreenQuadDrawsFromClientMemoryWhateverBufferIsBound) {
    Target target(16, 8);
    BoundGarbageBuffer garbage;
    glStateCache.setDepthTestEnabled(true);
    glStateCache.setMatrixMode(GL_TEXTURE);
    // Taken before the colour is set. The colour is put back from it below, so that the comparison
    // covers what the draw itself did.
    const GlStateCache before = glStateCache;
    glStateCache.setColor4f(1, 0, 0, 1);
    drawFullScreenQuad();
    // An assertion inside the loop stops at the first wrong pixel instead of reporting up to 128.
    for (const Rgba8& pixel : KyTest::readPixels(0, 0, 16, 8))
        ASSERT_EQ(pixel, (Rgba8{255, 0, 0, 255}));
    glStateCache.setColor(before.color);
    EXPECT_EQ(KyTest::differencesBetween(glStateCache, before), std::vector<std::string>());
    EXPECT_EQ(glStateCache.bufferBinding(GL_ARRAY_BUFFER), garbage.id());
    // The projection stays glOrtho(0, 1, 0, 1, -1, 1).
    float projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // With left 0 and right 1 the scale is 2 / (1 - 0) = 2, and element 12, the x translation in
    // column order, is -(1 + 0) / (1 - 0) = -1.
    EXPECT_FLOAT_EQ(projection[0], 2);
    EXPECT_FLOAT_EQ(projection[12], -1);
    // The quad leaves its projection behind, so the test resets it to the identity.
    glStateCache.setMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glStateCache.setMatrixMode(GL_MODELVIEW);
}

TEST_F(EffectUtilitiesRender, VolumeSlicesDrawOneFanPerSliceFromClientMemory) {
    Target target(16, 16);
    BoundGarbageBuffer garbage;
    // A box over the whole clip volume, deeper than it: the slices inside the volume cover it.
    const float box[24] = {-1, -1, -0.5f, 1, -1, -0.5f, 1, 1, -0.5f, -1, 1, -0.5f,
                           -1, -1, 0.5f,  1, -1, 0.5f,  1, 1, 0.5f,  -1, 1, 0.5f};
    glStateCache.setColor4f(0, 1, 0, 1);
    {
        KyTest::GlCallCounter counter;
        // The box is passed as eight corners of x, y, z: four at z = -0.5, then the four opposite
        // them at z = 0.5.
        drawVolumeSlices(box, 3);
        EXPECT_EQ(counter.count("glDrawArrays"), 3u);
    }
    EXPECT_TRUE(near(KyTest::readPixel(8, 8), 0, 255, 0, 255));
    EXPECT_TRUE(near(KyTest::readPixel(0, 15), 0, 255, 0, 255));
    // An array left enabled would make later draws read client memory that may be gone by then.
    EXPECT_FALSE(glStateCache.isVertexArrayEnabled());
    EXPECT_EQ(glStateCache.bufferBinding(GL_ARRAY_BUFFER), garbage.id());
    KyTest::GlCallCounter counter;
    drawVolumeSlices(box, 0);
    // Zero slices mean no call at all, not even for setting up state.
    EXPECT_EQ(counter.total(), 0u);
}

TEST_F(EffectUtilitiesRender, SquareTexturesArePowersOfTwoWithinTheLimits) {
    auto flat = makeSquareTexture2d(100, GL_RGBA8);
    ASSERT_TRUE(flat);
    // Sizes are rounded down to a power of two: 100 gives 64, and 20 gives 16 for the cube below.
    EXPECT_EQ(flat->width(), 64);
    EXPECT_EQ(flat->height(), 64);
    auto cube = makeSquareTextureCube(20, GL_RGB8);
    ASSERT_TRUE(cube);
    EXPECT_EQ(cube->target(), std::uint32_t(GL_TEXTURE_CUBE_MAP));
    EXPECT_EQ(cube->width(), 16);
    // Lowers the limit the code sees, so the cut from 4096 to 32 can be checked without a huge
    // texture and whatever the driver allows.
    KyTest::LimitOverride limit(&Ky::GlLimits::maxTextureSize, 32);
    EXPECT_EQ(makeSquareTexture2d(4096, GL_RGBA8)->width(), 32);
}

TEST_F(EffectUtilitiesRender, DepthTargetsCompleteWithAndWithoutPackedStencil) {
    for (bool packed : {true, false}) {
        // With `packed` true nothing is hidden, so that half expects a driver with the extension;
        // the other half hides it to force the plain depth format.
        KyTest::WithoutExtensions pose(
            packed ? std::initializer_list<unsigned>{}
                   : std::initializer_list<unsigned>{Ky::GlExtension::ExtPackedDepthStencil});
        for (bool withColour : {false, true}) {
            // Empty pointers for each of the four combinations, so nothing is carried over from
            // the one before.
            std::shared_ptr<Ky::Texture> texture;
            std::shared_ptr<Ky::FrameBuffer> frameBuffer;
            createDepthTexture(100, texture, frameBuffer, withColour);
            ASSERT_TRUE(texture && frameBuffer);
            EXPECT_TRUE(frameBuffer->isComplete());
            EXPECT_EQ(texture->width(), 64);
            EXPECT_EQ(texture->internalFormat(),
                      std::uint32_t(packed ? GL_DEPTH_STENCIL_EXT : GL_DEPTH_COMPONENT));
            EXPECT_EQ(frameBuffer->attachment(Ky::FrameBuffer::depthIndex).texture, texture);
            // The same texture can serve as stencil just when its format holds stencil bits.
            EXPECT_EQ(frameBuffer->attachment(Ky::FrameBuffer::stencilIndex).texture != nullptr,
                      packed);
            EXPECT_EQ(frameBuffer->attachment(0).renderBuffer != nullptr, withColour);
            // Starts at 0, so a query that writes nothing fails the comparison below.
            GLint compare = 0;
            glStateCache.bindTexture2d(texture->id());
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, &compare);
            glStateCache.bindTexture2d(0);
            EXPECT_EQ(compare, GL_COMPARE_R_TO_TEXTURE);
        }
    }
}

TEST_F(EffectUtilitiesRender, VarianceTargetsTakeTheFirstFormatTheDriverRenders) {
    for (std::uint32_t samples : {0u, 4u}) {
        std::shared_ptr<Ky::FrameBuffer> frameBuffer;
        std::shared_ptr<Ky::FrameBuffer> second;
        std::shared_ptr<Ky::Texture> texture;
        createVarianceTarget(300, GL_LINEAR_MIPMAP_LINEAR, samples, frameBuffer, second, texture,
                             4.0f);
        // Formats tried and refused on the way may leave errors, which would otherwise reach later
        // checks.
        clearGlErrors();
        ASSERT_TRUE(frameBuffer && second && texture) << samples;
        EXPECT_TRUE(frameBuffer->isComplete());
        EXPECT_EQ(texture->width(), 256);
        // One past the four formats of the default list. The texture's format has to be found
        // before it.
        const std::uint32_t* end = defaultVarianceFormats + 4;
        EXPECT_NE(std::find(defaultVarianceFormats, end, texture->internalFormat()), end);
        // Four samples are a request: the test accepts a target with or without multisampling.
        // With 0 samples a render buffer would be wrong.
        const bool multisampled = frameBuffer->attachment(0).renderBuffer != nullptr;
        if (samples == 0) {
            EXPECT_FALSE(multisampled);
        }
        if (multisampled) {
            EXPECT_GE(frameBuffer->attachment(0).renderBuffer->samples(), 1);
        }
    }
}

TEST_F(EffectUtilitiesRender, VarianceTargetsFallBackAndFailWithTheLastStatus) {
    std::shared_ptr<Ky::FrameBuffer> frameBuffer;
    std::shared_ptr<Ky::FrameBuffer> second;
    std::shared_ptr<Ky::Texture> texture;
    // Compressed formats are never colour-renderable.
    const std::uint32_t fallback[] = {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_RGBA16F, 0};
    // The list is tried in order and ends at the 0. The first entry is refused, so the second has
    // to be taken.
    createVarianceTarget(64, GL_LINEAR, 0, frameBuffer, second, texture, 1.0f, fallback);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->internalFormat(), std::uint32_t(GL_RGBA16F));

    // Just the terminator, so there is nothing to try. The pointers still hold the targets of the
    // call before, which must survive.
    const std::uint32_t none[] = {0};
    createVarianceTarget(64, GL_LINEAR, 0, frameBuffer, second, texture, 1.0f, none);
    EXPECT_TRUE(texture && frameBuffer && second); // an empty list changes nothing

    const std::uint32_t refused[] = {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT,
                                     GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0};
    try {
        createVarianceTarget(64, GL_LINEAR, 0, frameBuffer, second, texture, 1.0f, refused);
        // Reached just when the call returns normally, which counts as a failure here.
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        // Searching backwards from position 0 can match at the start alone, so this tests for a
        // prefix.
        EXPECT_EQ(std::string(error.what()).rfind("variance: ", 0), 0u) << error.what();
    }
    // It was set by the earlier calls, so being empty shows that the failed call reset it.
    EXPECT_FALSE(second);
    clearGlErrors();
}

// A square 2D texture of float texels, all (r, g, b, a).
std::shared_ptr<Ky::Texture> floatTexture(int side, float r, float g, float b, float a) {
    // Four floats per texel, so side 4 gives 64 values. The half-float format keeps values above
    // 1, such as the mean square of 5.
    const std::vector<float> texels = [&] {
        std::vector<float> values;
        for (int i = 0; i < side * side; ++i)
            values.insert(values.end(), {r, g, b, a});
        return values;
    }();
    return Ky::Texture::fromDesc(Ky::TextureDesc::create2d(
        texels.data(), GL_RGBA16F, side, side, GL_RGBA, GL_FLOAT, KyTest::nearestTextureParams()));
}

TEST_F(EffectUtilitiesRender, VarianceMapPreviewIsLetterboxedAndScaledByTheMaximum) {
    Target target(16, 8);
    // Mean 2 and mean square 5: deviation 1; with maximum 4 grey 0.5 plus 0.25 red.
    auto map = floatTexture(4, 2, 5, 0, 1);
    auto program = varianceDisplayPerspexProgram();
    EXPECT_EQ(varianceDisplayPerspexProgram(), program); // cached
    const GlStateCache before = glStateCache;
    drawVarianceMap(map, program, 4);
    // Red is 0.5 + 0.25 = 0.75, or 191 of 255; green and blue are 0.5, or 128.
    EXPECT_TRUE(near(KyTest::readPixel(8, 4), 191, 128, 128, 255)) << KyTest::readPixel(8, 4);
    // The 16 x 8 target holds a square of 8 x 8 at x 4 to 11, so x = 2 lies in the empty strip
    // beside it.
    EXPECT_EQ(KyTest::readPixel(2, 4), (Rgba8{0, 0, 0, 0})); // the square sits in the middle
    GlStateCache expected = before;
    // The draw is allowed one lasting change, the matrix mode. It is written into the expected
    // copy so that anything else shows up.
    expected.matrixMode = GL_MODELVIEW;
    EXPECT_EQ(KyTest::differencesBetween(glStateCache, expected), std::vector<std::string>());
    drawVarianceMap(nullptr, program, 4); // nothing for an empty texture
    EXPECT_TRUE(varianceDisplayOrthoProgram());
}

TEST_F(EffectUtilitiesRender, VarianceCubePreviewDrawsTheCross) {
    // Four by three cells of 10 pixels, the layout of an unfolded cube.
    Target target(40, 30);
    auto cube = Ky::Texture::createCube(GL_RGBA16F, 4, 4, KyTest::nearestTextureParams(), false);
    glStateCache.bindTextureCube(cube->id());
    // Sixteen texels of four channels, all 1. Mean and mean square are then equal, so the
    // deviation is 0 and no red is added.
    const std::vector<float> texels(4 * 4 * 4, 1.0f);
    for (int f = 0; f < 6; ++f) {
        glTexSubImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, 0, 0, 4, 4, GL_RGBA, GL_FLOAT,
                        texels.data());
    }
    glStateCache.bindTextureCube(0);
    drawVarianceCubeMap(cube, varianceDisplayCubeProgram(), 2);
    // Mean 1 of maximum 2, no deviation: grey 0.5 in the +Z cell (x 10-20, y 10-20).
    EXPECT_TRUE(near(KyTest::readPixel(15, 15), 128, 128, 128, 255)) << KyTest::readPixel(15, 15);
    EXPECT_EQ(KyTest::readPixel(5, 25), (Rgba8{0, 0, 0, 0})); // beside the cross
    float modelview[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    // Element 12 is the x translation; a value other than 0 would mean that the shift to a cell
    // was left in the matrix.
    EXPECT_EQ(modelview[12], 0.0f);
    EXPECT_EQ(glStateCache.program, 0u);
}

TEST_F(EffectUtilitiesRender, DepthPreviewShowsDepthWithTheComparisonSwitchedOffForTheDraw) {
    std::shared_ptr<Ky::Texture> depth;
    std::shared_ptr<Ky::FrameBuffer> frameBuffer;
    createDepthTexture(32, depth, frameBuffer);
    {
        const std::uint32_t saved = glStateCache.drawFramebuffer;
        glStateCache.bindFramebuffer(frameBuffer->id());
        glClearDepth(0.25);
        glClear(GL_DEPTH_BUFFER_BIT);
        // The clear depth is set past the cache, so it has to go back to GL's default of 1 by
        // hand, or later depth clears would write 0.25.
        glClearDepth(1.0);
        // Goes back to the frame buffer saved above before the target for the preview is made.
        glStateCache.bindFramebuffer(saved);
    }
    Target target(8, 16);
    drawDepthTexture(depth);
    // The stored depth of 0.25 appears as 0.25 * 255 = 64 in grey. With the comparison left on,
    // the sample would be the outcome of a depth test instead of the depth.
    EXPECT_TRUE(near(KyTest::readPixel(4, 8), 64, 64, 64, 255)) << KyTest::readPixel(4, 8);
    // In a target of 8 x 16 the square covers y 4 to 11, so row 1 stays empty.
    EXPECT_EQ(KyTest::readPixel(4, 1), (Rgba8{0, 0, 0, 0}));
    EXPECT_FALSE(glStateCache.isTexture2dEnabled());
    GLint compare = 0;
    glStateCache.bindTexture2d(depth->id());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, &compare);
    glStateCache.bindTexture2d(0);
    // The mode belongs to the texture, so the preview has to switch it on again for the shadow
    // lookups that use the same texture.
    EXPECT_EQ(compare, GL_COMPARE_R_TO_TEXTURE);
}

} // namespace

} // namespace effect_utilities_render_test
