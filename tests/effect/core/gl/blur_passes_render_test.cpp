// The blur passes on the driver: each variant against a blur of the same kernel computed here,
// the copies, the restored state and the sharing of the shader sets.

#include "effect/core/blur/blur_passes.h"
#include "effect/core/blur/blur_shaders.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/shaders/program.h"
#include "gfx/state/gl_state_cache.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_render_test.h"
#include "tests/support/gl_state_comparison.h"
#include "tests/support/texture_target.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace blur_passes_render_test {

namespace {

using namespace Kyed::Effect::Util;
using KyTest::Rgba8;

// An image of float channels 0-1, rows from the bottom.
struct Image {
    int width = 0;
    int height = 0;
    // Row-major, so pixel (3, 2) of an image 64 wide has index 2 * 64 + 3 = 131. Uploads and
    // read-backs use the same order, so no rows are flipped on the way.
    std::vector<std::array<float, 4>> pixels;

    // Every channel starts at 0, which the directional test relies on when it adds its taps
    // straight into a new image.
    Image(int w, int h) : width(w), height(h), pixels(std::size_t(w) * h) {}
    // No range check: x and y have to lie inside the image. Code that may step over an edge goes
    // through clamped() instead.
    std::array<float, 4>& at(int x, int y) { return pixels[std::size_t(y) * width + x]; }
    // Repeats the edge pixel as clamping to the edge does: in an image 64 wide, x = -3 reads
    // column 0 and x = 70 reads column 63.
    const std::array<float, 4>& clamped(int x, int y) const {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return pixels[std::size_t(y) * width + x];
    }
};

// Busy, opaque content: ramps, a checkerboard and a diagonal, different per `seed`.
Image pattern(int width, int height, int seed = 0) {
    // Each channel is a whole step of 255, so toBytes() gets the exact byte back and the copy
    // tests can ask for a tolerance of 0.
    Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The remainder makes the ramps jump: with seed 0, red at (6, 0) is 222 and at (7, 0)
            // it is 259 - 256 = 3. Such sharp steps make a tap that is off by one pixel show up
            // clearly.
            image.at(x, y) = {float((x * 37 + y * 11 + seed * 50) % 256) / 255,
                              float((x * x + 3 * y + seed) % 256) / 255,
                              ((x / 4 + y / 4 + seed) % 2) ? 1.0f : 0.0f, 1.0f};
        }
    }
    return image;
}

// Expects channels within 0-1. There is no clamp, so 1.01 would become 258 and wrap to 2 in the
// cast.
std::vector<Rgba8> toBytes(const Image& image) {
    std::vector<Rgba8> bytes;
    for (const auto& p : image.pixels) {
        bytes.push_back(
            {std::uint8_t(std::lround(p[0] * 255)), std::uint8_t(std::lround(p[1] * 255)),
             std::uint8_t(std::lround(p[2] * 255)), std::uint8_t(std::lround(p[3] * 255))});
    }
    return bytes;
}

std::shared_ptr<Ky::Texture> upload2d(const Image& image) {
    // The description takes a bare pointer into this local vector, so the pixels have to stay
    // alive until fromDesc() has returned.
    const std::vector<Rgba8> bytes = toBytes(image);
    return Ky::Texture::fromDesc(Ky::TextureDesc::create2d(bytes.data(), GL_RGBA8, image.width,
                                                           image.height, GL_RGBA, GL_UNSIGNED_BYTE,
                                                           KyTest::nearestTextureParams()));
}

// The separable blur of the kernel with taps `interval` pixels apart, edges clamped.
Image blurred(const Image& source, const BlurKernel& kernel, int interval) {
    // Holds the result of the first pass in floats, without rounding. A work texture of 8 bits
    // rounds at this point, which is one reason why the comparisons allow a step or two of
    // difference.
    Image across(source.width, source.height);
    Image result(source.width, source.height);
    for (int pass = 0; pass < 2; ++pass) {
        // The first pass reads the source and fills `across`, the second reads `across` and fills
        // the result. The second reaches into other rows, so the first must have finished the
        // whole image.
        const Image& from = pass == 0 ? source : across;
        Image& to = pass == 0 ? across : result;
        for (int y = 0; y < source.height; ++y) {
            for (int x = 0; x < source.width; ++x) {
                std::array<float, 4> sum = {};
                // The weights are stored for one side, with index 0 in the centre. With 2 taps the
                // five samples get weights 2, 1, 0, 1, 2 by index.
                for (int j = -kernel.taps; j <= kernel.taps; ++j) {
                    const int dx = pass == 0 ? j * interval : 0;
                    const int dy = pass == 0 ? 0 : j * interval;
                    // A tap beyond the edge keeps its full weight and reads the edge pixel; the
                    // sum isn't divided again by the weights that fell inside.
                    const auto& tap = from.clamped(x + dx, y + dy);
                    for (int c = 0; c < 4; ++c)
                        sum[c] += tap[c] * kernel.weights[std::abs(j)];
                }
                to.at(x, y) = sum;
            }
        }
    }
    return result;
}

// The separable blur of a linearly filtered source with taps `interval` (below 1) pixels apart:
// across, each tap interpolated between its two texels; down, through the nearest-filtered work
// texture, each tap the texel it falls in. Edges clamped.
Image blurredLinear(const Image& source, const BlurKernel& kernel, float interval) {
    // The two passes are written out separately here because they sample differently, unlike those
    // of blurred().
    Image across(source.width, source.height);
    Image result(source.width, source.height);
    for (int y = 0; y < source.height; ++y) {
        for (int x = 0; x < source.width; ++x) {
            std::array<float, 4> sumAcross = {};
            for (int j = -kernel.taps; j <= kernel.taps; ++j) {
                const float weight = kernel.weights[std::abs(j)];
                const float position = float(j) * interval;
                // Floor rather than a cast, which would round towards zero. For tap -1 at an
                // interval of 2/3 the position is -0.667: left is -1 and the fraction 0.333, so
                // the pixel to the left counts 0.667 and the centre 0.333.
                const int left = int(std::floor(position));
                const float fraction = position - float(left);
                const auto& a = source.clamped(x + left, y);
                const auto& b = source.clamped(x + left + 1, y);
                for (int c = 0; c < 4; ++c)
                    sumAcross[c] += weight * (a[c] + fraction * (b[c] - a[c]));
            }
            across.at(x, y) = sumAcross;
        }
    }
    // Reads rows above and below, so it can start only when `across` is complete.
    for (int y = 0; y < source.height; ++y) {
        for (int x = 0; x < source.width; ++x) {
            std::array<float, 4> sum = {};
            for (int j = -kernel.taps; j <= kernel.taps; ++j) {
                // The 0.5 is the centre of the pixel the taps start from. At an interval of 2/3,
                // tap 1 lands at 1.167 and tap 2 at 1.833, so both read row +1, while tap -1 lands
                // at -0.167 and reads row -1.
                const auto& tap =
                    across.clamped(x, y + int(std::floor(0.5f + float(j) * interval)));
                for (int c = 0; c < 4; ++c)
                    sum[c] += tap[c] * kernel.weights[std::abs(j)];
            }
            result.at(x, y) = sum;
        }
    }
    return result;
}

// Every pixel of the window rectangle against the image (rows from the bottom), within
// `tolerance` steps of 255 per channel; `only` limits the check to a part of the image.
void expectPixels(const Image& expected, int x0, int y0, int tolerance,
                  const BlurRect& only = {0, 0, 1 << 20, 1 << 20}) {
    // Reads from the frame buffer bound at the time of the call, so the target under test has to
    // be current still.
    const std::vector<Rgba8> actual = KyTest::readPixels(x0, y0, expected.width, expected.height);
    int failures = 0;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            // `only` counts from the image's own corner, not from the window's. The default is
            // larger than the images used here and so skips nothing.
            if (x < only.x || y < only.y || x >= only.x + only.width || y >= only.y + only.height)
                continue;
            const auto& want = expected.pixels[std::size_t(y) * expected.width + x];
            const Rgba8& got = actual[std::size_t(y) * expected.width + x];
            const int channels[4] = {got.r, got.g, got.b, got.a};
            for (int c = 0; c < 4; ++c) {
                // A sum above 1 is compared as 255, as an 8-bit target would store it. The
                // additive blending test depends on this.
                const int wanted = int(std::lround(std::clamp(want[c], 0.0f, 1.0f) * 255));
                // The counter goes up just for channels beyond the tolerance, because the second
                // condition is evaluated after the first holds. Five of them are reported in
                // detail, so a wholly wrong picture doesn't flood the log.
                if (std::abs(channels[c] - wanted) > tolerance && ++failures <= 5) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << c << ": "
                                  << channels[c] << " instead of " << wanted;
                }
            }
        }
    }
    // Gives the full number of wrong channels, including those past the fifth.
    EXPECT_EQ(failures, 0);
}

// A target cleared to transparent black.
class Target : public KyTest::TextureTarget {
public:
    Target(int width, int height) : TextureTarget(width, height) {
        // The clear below applies to the bound frame buffer, so it comes after the base class has
        // set up the target.
        glStateCache.setClearColor4f(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

// The rectangle of a blur inside its target: the source's size, moved off the corner.
const BlurRect inside{8, 6, 64, 48};

using BlurPassesRender = KyTest::GlRenderTest;

TEST_F(BlurPassesRender, PlainBlurOverSeveralTilesMatchesTheSeparableKernel) {
    const Image source = pattern(inside.width, inside.height);
    auto texture = upload2d(source);
    // Leaves a border around the rectangle: 8 + 64 + 8 = 80 columns and 6 + 48 + 6 = 60 rows. A
    // blur drawn at the wrong offset or too large would run into it.
    Target target(80, 60);
    // Work texture 32 x 32: margin 3 rows, tiles 32 wide and 26 high.
    BlurPasses blur(gaussianWeight, 32, GL_RGB8, false, false, false);
    // The 64 x 48 area needs four tiles: two columns of 32 and rows of 26 and 22. The seams at x =
    // 32 and y = 26 therefore run through the compared pixels.
    blur.blur(texture->id(), inside, 2.5f, 1);
    ASSERT_TRUE(blur.workTexture());
    EXPECT_EQ(blur.workTexture()->width(), 32);
    // The work texture has 8 bits per channel, so both passes round; hence 2 steps of tolerance.
    expectPixels(blurred(source, blurKernel(gaussianWeight, 2.5f), 1), inside.x, inside.y, 2);
    // Outside the rectangle nothing is drawn.
    EXPECT_EQ(KyTest::readPixel(2, 2), (Rgba8{0, 0, 0, 0}));
}

TEST_F(BlurPassesRender, WideIntervalsAndTheLargestKernel) {
    const Image source = pattern(inside.width, inside.height, 3);
    auto texture = upload2d(source);
    Target target(80, 60);
    BlurPasses blur(boxWeight, 128, GL_RGBA16F, false, false, false);
    blur.blur(texture->id(), inside, 20, 2); // radius 20 uses the 16-tap programs
    // The expected kernel has radius 16, the limit that a radius of 20 is cut to. Its outermost
    // taps lie 16 * 2 = 32 pixels away, so each pixel of the 64 x 48 source has some taps clamped
    // at an edge. The half-float work texture keeps fractions between the passes, which permits a
    // tolerance of 1.
    expectPixels(blurred(source, blurKernel(boxWeight, 16), 2), inside.x, inside.y, 1);
}

TEST_F(BlurPassesRender, MixedBlurAddsTheSourceByItsOpacity) {
    const Image source = pattern(inside.width, inside.height, 1);
    auto texture = upload2d(source);
    Target target(80, 60);
    BlurPasses blur(gaussianWeight, 32, GL_RGB8, false, false, false);
    // Has to be set before the blur, which mixes while it draws.
    blur.setSourceOpacity(0.25f);
    blur.blur(texture->id(), inside, 3, 1);
    Image expected = blurred(source, blurKernel(gaussianWeight, 3), 1);
    // The blur and the untouched source are mixed 3 to 1: a blurred 0.4 over a source of 1.0 gives
    // 0.3 + 0.25 = 0.55.
    for (std::size_t i = 0; i < expected.pixels.size(); ++i) {
        for (int c = 0; c < 4; ++c)
            expected.pixels[i][c] = 0.75f * expected.pixels[i][c] + 0.25f * source.pixels[i][c];
    }
    expectPixels(expected, inside.x, inside.y, 2);
}

TEST_F(BlurPassesRender, ALinearlyFilteredSourceUnderItsPixelsBlursAsThroughItsFilter) {
    // Such a source is read texel by texel across: the same blur as its filter gives, plain and
    // mixed, over several tiles and with rows clamped at the edges.
    const Image source = pattern(inside.width, inside.height, 4);
    const std::vector<Rgba8> bytes = toBytes(source);
    // upload2d() fixes nearest filtering, so this test builds its texture itself and changes both
    // filters to linear.
    Ky::TextureParams linear = KyTest::nearestTextureParams();
    linear.minFilter = linear.magFilter = GL_LINEAR;
    auto texture = Ky::Texture::fromDesc(Ky::TextureDesc::create2d(
        bytes.data(), GL_RGBA8, source.width, source.height, GL_RGBA, GL_UNSIGNED_BYTE, linear));
    // An interval below 1 puts most taps between two texels, where the filter matters.
    const float interval = 2.0f / 3.0f;
    // A small, a middle and the largest radius, so that programs of different tap counts are run.
    for (const float radius : {2.5f, 10.0f, 16.0f}) {
        for (const float opacity : {0.0f, 0.25f}) {
            SCOPED_TRACE(testing::Message() << "radius " << radius << " opacity " << opacity);
            // A new cleared target for each case, so that a blur which draws nothing can't pass on
            // the picture of the case before.
            Target target(80, 60);
            BlurPasses blur(gaussianWeight, 32, GL_RGBA8, false, false, false);
            blur.setSourceOpacity(opacity);
            blur.blur(texture->id(), inside, radius, interval);
            Image expected = blurredLinear(source, blurKernel(gaussianWeight, radius), interval);
            for (std::size_t i = 0; i < expected.pixels.size(); ++i) {
                for (int c = 0; c < 4; ++c) {
                    // With opacity 0 this leaves the plain blur unchanged, so one formula serves
                    // both cases.
                    expected.pixels[i][c] =
                        (1 - opacity) * expected.pixels[i][c] + opacity * source.pixels[i][c];
                }
            }
            expectPixels(expected, inside.x, inside.y, 2);
            // Sampled nearest only during the passes: filtered linearly again afterwards.
            glStateCache.bindTexture2d(texture->id());
            for (const GLenum filter :
                 {GLenum(GL_TEXTURE_MIN_FILTER), GLenum(GL_TEXTURE_MAG_FILTER)}) {
                GLint mode = 0;
                glGetTexParameteriv(GL_TEXTURE_2D, filter, &mode);
                EXPECT_EQ(mode, GL_LINEAR);
            }
        }
    }
}

TEST_F(BlurPassesRender, FocalBlurIsSharpAroundTheFocusPoint) {
    const Image source = pattern(inside.width, inside.height, 2);
    auto texture = upload2d(source);
    Target target(80, 60);
    BlurPasses blur(gaussianWeight, 64, GL_RGB8, false, false, false);
    // In pixels of the target, not of the source: with the rectangle at (8, 6) the focus lies at
    // (22, 19) of the image.
    const float focus[2] = {30, 25};
    const float radius = 16;
    // The radius goes in negative, while the expected picture works with its square: -16 has to
    // give the same as 16. The 2 and the 1 are the blur radius and the interval.
    blur.blurFocal(texture->id(), inside, focus, -radius, 2, 1);
    // The object was built without the focal flag; blurFocal() has to switch it on itself.
    EXPECT_TRUE(blur.focal());
    Image expected = blurred(source, blurKernel(gaussianWeight, 2), 1);
    const float outer = radius * radius;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            // Measured from the pixel's centre, hence the 0.5, after moving from image to target
            // coordinates.
            const float dx = inside.x + x + 0.5f - focus[0];
            const float dy = inside.y + y + 0.5f - focus[1];
            // u is 0 up to half the radius and 1 from the full radius on, linear in the squared
            // distance. With radius 16 the limits are 64 and 256: at distance 12, u = (144 - 64) /
            // 192 = 0.417.
            const float u =
                std::clamp((dx * dx + dy * dy - 0.25f * outer) / (0.75f * outer), 0.0f, 1.0f);
            // A smooth step turned round: 1 at the focus, 0 outside. For u = 0.417 it gives about
            // 0.62, so 62 percent of the sharp source.
            const float sharp = 1.0f - u * u * (3 - 2 * u);
            for (int c = 0; c < 4; ++c) {
                float& value = expected.at(x, y)[c];
                // `value` refers into the expected image, which already holds the blur. The sharp
                // part comes from the separate source, so no pixel depends on one already changed.
                value += sharp * (source.pixels[std::size_t(y) * source.width + x][c] - value);
            }
        }
    }
    expectPixels(expected, inside.x, inside.y, 2);
}

TEST_F(BlurPassesRender, DirectionalBlurIsOnePassAlongTheDirection) {
    const Image source = pattern(inside.width, inside.height, 4);
    auto texture = upload2d(source);
    Target target(80, 60);
    BlurPasses blur(boxWeight, 64, GL_RGB8, false, false, false);
    // A unit step along x puts each tap on the centre of a whole pixel, so the expected sum needs
    // no interpolation.
    const float along[2] = {1, 0};
    blur.blurDirectional(texture->id(), inside, 2, along);
    // A single pass goes straight to the target, so no work texture may appear.
    EXPECT_FALSE(blur.workTexture());
    const BlurKernel kernel = blurKernel(boxWeight, 2);
    Image expected(source.width, source.height);
    for (int y = 0; y < source.height; ++y) {
        for (int x = 0; x < source.width; ++x) {
            for (int j = -kernel.taps; j <= kernel.taps; ++j) {
                const float weight = kernel.weights[std::abs(j)];
                for (int c = 0; c < 4; ++c)
                    expected.at(x, y)[c] += source.clamped(x + j, y)[c] * weight;
            }
        }
    }
    // One pass rounds once, when the target stores it; hence the tolerance of 1 rather than 2.
    expectPixels(expected, inside.x, inside.y, 1);
}

TEST_F(BlurPassesRender, RadiusZeroCopiesExactlyAndDropsTheWorkTexture) {
    const Image source = pattern(inside.width, inside.height, 5);
    auto texture = upload2d(source);
    Target target(80, 60);
    BlurPasses blur(gaussianWeight, 64, GL_RGB8, false, false, false);
    // Creates the work texture up front. Without it the check that it was dropped would pass
    // trivially.
    blur.ensureTargets();
    ASSERT_TRUE(blur.workTexture());
    // Not a number fails every ordered comparison, so a plain test for radius <= 0 would let it
    // through to the kernel. It has to end in the copy as zero and negative radii do.
    for (float radius : {0.0f, -1.0f, std::nanf("")}) {
        glClear(GL_COLOR_BUFFER_BIT);
        blur.blur(texture->id(), inside, radius, 1);
        // The first round shows that the texture is released, the later ones that a copy doesn't
        // create it again.
        EXPECT_FALSE(blur.workTexture());
        expectPixels(source, inside.x, inside.y, 0);
    }
}

// The caller's state, different from the defaults in the items a blur changes.
void setCallerState() {
    glStateCache.setDepthTestEnabled(true);
    glStateCache.setCullFaceEnabled(true);
    glStateCache.setScissorTestEnabled(true);
    // The box covers the whole 80 x 60 target, so it clips nothing. It stays on the stack, and the
    // test that calls this has to pop it.
    glStateCache.pushScissor({0, 0, 80, 60});
    glStateCache.setActiveTexture(2);
    glStateCache.setBlendEnabled(false);
    // Unlike the pair that output blending leaves behind, so a changed function can be told from
    // an untouched one.
    glStateCache.setBlendFunc(GL_ONE, GL_ZERO);
    glStateCache.setBlendEquation(GL_FUNC_ADD);
    // The texture stack is selected, so a blur that changes the projection or modelview has to
    // select those first and come back here afterwards.
    glStateCache.setMatrixMode(GL_TEXTURE);
}

struct Matrices {
    float projection[16];
    float modelview[16];
};

Matrices readMatrices() {
    Matrices m;
    // Asked from the driver, not from the cache, so these are the matrices in force.
    glGetFloatv(GL_PROJECTION_MATRIX, m.projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, m.modelview);
    return m;
}

void expectSameMatrices(const Matrices& a, const Matrices& b) {
    // Exact on purpose: a restored matrix has to hold the same numbers, while one undone by
    // inverse transforms could be off in the last digits.
    EXPECT_TRUE(std::equal(a.projection, a.projection + 16, b.projection));
    EXPECT_TRUE(std::equal(a.modelview, a.modelview + 16, b.modelview));
}

TEST_F(BlurPassesRender, EveryVariantRestoresTheStateButTheBlendFunction) {
    const Image source = pattern(inside.width, inside.height);
    auto texture = upload2d(source);
    // No pixels are uploaded, since this test compares state and not pictures.
    auto cube = Ky::Texture::createCube(GL_RGBA8, 32, 32, KyTest::nearestTextureParams(), false);
    Target target(80, 60);
    // Comes after the textures and the target are made, so that their setup can't change the state
    // the cases start from.
    setCallerState();
    const float focus[2] = {10, 10};
    const float along[2] = {0, 1};
    const struct {
        const char* what;
        // Passed to the constructor, and also decides whether the blend function is expected to
        // change.
        bool alpha;
        // A plain function pointer takes lambdas without captures, so textures, focus and
        // direction come in as arguments. `inside` is a constant of the namespace and needs no
        // capture.
        void (*run)(BlurPasses&, std::uint32_t, std::uint32_t, const float*, const float*);
    } cases[] = {
        {"plain", false,
         [](BlurPasses& b, std::uint32_t t, std::uint32_t, const float*, const float*) {
             b.blur(t, inside, 2, 1);
         }},
        {"mixed with alpha", true,
         [](BlurPasses& b, std::uint32_t t, std::uint32_t, const float*, const float*) {
             b.setSourceOpacity(0.5f);
             b.blur(t, inside, 2, -0.1f);
         }},
        {"focal", false,
         [](BlurPasses& b, std::uint32_t t, std::uint32_t, const float* f, const float*) {
             b.blurFocal(t, inside, f, 8, 1.5f, 1);
         }},
        {"directional", false,
         [](BlurPasses& b, std::uint32_t t, std::uint32_t, const float*, const float* d) {
             b.blurDirectional(t, inside, 3, d);
         }},
        {"copy", true,
         [](BlurPasses& b, std::uint32_t t, std::uint32_t, const float*, const float*) {
             b.blur(t, inside, 0, 1);
         }},
        {"cube face", false,
         [](BlurPasses& b, std::uint32_t, std::uint32_t c, const float*, const float*) {
             b.blurCubeFace(c, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, 2, 1);
         }},
        {"cube face copy", false,
         [](BlurPasses& b, std::uint32_t, std::uint32_t c, const float*, const float*) {
             b.blurCubeFace(c, GL_TEXTURE_CUBE_MAP_POSITIVE_Z, 0, 1);
         }},
    };
    for (const auto& c : cases) {
        // A new object per case, so none starts with the targets, opacity or flags of the one
        // before.
        BlurPasses blur(gaussianWeight, 32, GL_RGB8, c.alpha, false, false);
        // A full copy by value, taken before the blur runs.
        const GlStateCache before = glStateCache;
        const Matrices matrices = readMatrices();
        c.run(blur, texture->id(), cube->id(), focus, along);
        if (c.alpha) { // output blending leaves its function
            EXPECT_EQ(glStateCache.blendSrc, std::uint32_t(GL_SRC_ALPHA)) << c.what;
            EXPECT_EQ(glStateCache.blendDst, std::uint32_t(GL_ONE_MINUS_SRC_ALPHA)) << c.what;
        }
        // Puts the one permitted difference back by hand. The comparison below can then demand
        // that nothing differs, and the next case starts from the caller's function again.
        glStateCache.setBlendFunc(before.blendSrc, before.blendDst);
        EXPECT_EQ(KyTest::differencesBetween(glStateCache, before), std::vector<std::string>())
            << c.what;
        // The check above compares the cache with its own copy, this one the cache with the
        // driver. A direct GL call that bypassed the cache would pass the first and fail here.
        EXPECT_EQ(KyTest::differencesFromGl(glStateCache), std::vector<std::string>()) << c.what;
        expectSameMatrices(readMatrices(), matrices);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.what;
    }
    // Removes the box pushed by setCallerState().
    glStateCache.popScissor();
}

TEST_F(BlurPassesRender, AnAreaOutsideTheScissorBoxDrawsNothingAndChangesNothing) {
    auto texture = upload2d(pattern(inside.width, inside.height));
    Target target(80, 60);
    glStateCache.setScissorTestEnabled(true);
    // The box ends at (4, 4) and the rectangle starts at (8, 6), so they have no pixel in common.
    glStateCache.pushScissor({0, 0, 4, 4});
    BlurPasses blur(gaussianWeight, 32, GL_RGB8, false, false, false);
    // Created last, so that calls made while setting up the texture, target and scissor aren't
    // counted.
    KyTest::GlCallCounter counter;
    blur.blur(texture->id(), inside, 4, 1);
    // The message is evaluated just on failure, when there is at least one call; on success
    // front() isn't reached with an empty list.
    EXPECT_EQ(counter.total(), 0u) << KyTest::toString(counter.calls().front());
    EXPECT_FALSE(blur.workTexture());
    glStateCache.popScissor();
}

TEST_F(BlurPassesRender, OffScreenPassesIgnoreTheCallersBlending) {
    // Additive blending onto black gives each result once; a second blur adds it again. Were the
    // passes into the work texture blended, the second result would carry the first.
    const Image source = pattern(inside.width, inside.height, 6);
    auto texture = upload2d(source);
    Target target(80, 60);
    // Set after the target has been cleared and before either blur, so both draws add to black.
    glStateCache.setBlendFunc(GL_ONE, GL_ONE);
    glStateCache.setBlendEnabled(true);
    BlurPasses blur(boxWeight, 64, GL_RGBA8, false, false, false);
    blur.blur(texture->id(), inside, 1, 1);
    blur.blur(texture->id(), inside, 1, 1);
    glStateCache.setBlendEnabled(false);
    Image expected = blurred(source, blurKernel(boxWeight, 1), 1);
    // Each draw adds a result already rounded to 8 bits, so the rounding comes before the
    // doubling: 0.3 is stored as 77 and gives 154. A value such as 153 gives 306, which the
    // comparison clamps to 255.
    for (auto& pixel : expected.pixels) {
        for (float& channel : pixel)
            channel = std::lround(channel * 255) * 2.0f / 255;
    }
    expectPixels(expected, inside.x, inside.y, 2);
}

// A cube map whose faces are patterns of their own, face f with seed f.
std::shared_ptr<Ky::Texture> patternCube(int side, std::vector<Image>& faces) {
    auto cube =
        Ky::Texture::createCube(GL_RGBA8, side, side, KyTest::nearestTextureParams(), false);
    // The upload needs the cube binding; the caller's own is saved here and put back at the end.
    const std::uint32_t saved = glStateCache.textureBinding(GL_TEXTURE_CUBE_MAP);
    glStateCache.bindTextureCube(cube->id());
    // The six face targets are consecutive constants starting at +X, so adding f reaches each of
    // them.
    for (int f = 0; f < 6; ++f) {
        // Appends with seeds 7 to 12, so no two faces are alike. The vector has to come in empty
        // for faces[f] to be face f.
        faces.push_back(pattern(side, side, f + 7));
        const std::vector<Rgba8> bytes = toBytes(faces.back());
        glTexSubImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, 0, 0, side, side, GL_RGBA,
                        GL_UNSIGNED_BYTE, bytes.data());
    }
    glStateCache.bindTextureCube(saved);
    return cube;
}

TEST_F(BlurPassesRender, CubeFacesBlurInTheirOwnOrientation) {
    const int side = 48;
    std::vector<Image> faces;
    auto cube = patternCube(side, faces);
    // The size of a face exactly: blurCubeFace() takes no rectangle, and the comparison starts at
    // (0, 0).
    Target target(side, side);
    // Work texture 32 x 32 with margin 2: tiles 32 wide and 28 high over the 48 x 48 face.
    BlurPasses blur(gaussianWeight, 32, GL_RGBA8, false, false, false);
    const BlurKernel kernel = blurKernel(gaussianWeight, 2);
    for (int f = 0; f < 6; ++f) {
        glClear(GL_COLOR_BUFFER_BIT);
        blur.blurCubeFace(cube->id(), GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 2, 1);
        // Taps near the face's edges reach the neighbouring faces.
        SCOPED_TRACE("face " + std::to_string(f));
        // Leaves out a border of 2 pixels, the reach of the kernel. Pixel 2 reads 0 to 4 and pixel
        // 45 reads 43 to 47, so the compared area of 44 x 44 depends on one face alone.
        expectPixels(blurred(faces[f], kernel, 1), 0, 0, 2, {2, 2, side - 4, side - 4});
    }
    EXPECT_TRUE(blur.cube());
    for (int f = 0; f < 6; ++f) {
        glClear(GL_COLOR_BUFFER_BIT);
        blur.blurCubeFace(cube->id(), GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, 1);
        SCOPED_TRACE("copy of face " + std::to_string(f));
        // A copy has no taps that cross an edge, so the whole face is compared, and exactly.
        expectPixels(faces[f], 0, 0, 0);
    }
}

TEST_F(BlurPassesRender, ASecondBlurOfTheSameKindCompilesNothing) {
    BlurPasses first(gaussianWeight, 64, GL_RGB8, true, false, false);
    {
        KyTest::GlCallCounter counter;
        first.selectShaders();
        // Holds if no other object is using the alpha set at this point; otherwise its programs
        // would exist already and nothing would be compiled.
        EXPECT_GT(counter.count("glCompileShader"), 0u);
    }
    BlurShaders* shared = first.shaders();
    ASSERT_EQ(shared, &AlphaBlurShaders::instance());
    EXPECT_EQ(shared->count(), 1u);
    for (const auto& program : shared->programs)
        EXPECT_TRUE(program && program->id() != 0);
    // Starts after the first object has built the set, so it sees just what the second one adds.
    KyTest::GlCallCounter counter;
    // Weight function, size and format differ from the first object's; the flags are the same, and
    // they alone pick the set.
    BlurPasses second(boxWeight, 256, GL_RGBA8, true, false, false);
    second.selectShaders();
    EXPECT_EQ(second.shaders(), shared);
    EXPECT_EQ(shared->count(), 2u);
    EXPECT_EQ(counter.count("glCompileShader"), 0u);
    EXPECT_EQ(counter.count("glLinkProgram"), 0u);
    // A change of flags exchanges the set; the last user's release drops the programs.
    second.setAlpha(false);
    EXPECT_EQ(second.shaders(), &NoAlphaBlurShaders::instance());
    // Back to one user, the first object, so the programs stay alive.
    EXPECT_EQ(shared->count(), 1u);
}

TEST_F(BlurPassesRender, SetsBuiltFromTheSameFilesShareTheirPrograms) {
    BlurPasses plain(gaussianWeight, 32, GL_RGB8, false, false, false);
    plain.selectShaders();
    // A reference to the shared set, not to something `plain` owns. It is read further down after
    // `plain` has been replaced.
    BlurShaders& plainSet = *plain.shaders();
    // The focal and cube sets take the plain set's first passes: only their own second programs
    // are linked (the copy program is a cached program file).
    BlurPasses focal(gaussianWeight, 32, GL_RGB8, false, false, true);
    {
        KyTest::GlCallCounter counter;
        focal.selectShaders();
        // One second pass for each tap count is linked and nothing else. This needs the plain set
        // to be in place already, so the order of the selectShaders() calls matters.
        EXPECT_EQ(counter.count("glLinkProgram"), std::size_t(maxBlurTaps));
    }
    BlurPasses cube(gaussianWeight, 32, GL_RGB8, false, true, false);
    cube.selectShaders();
    BlurPasses alpha(gaussianWeight, 32, GL_RGB8, true, false, false);
    alpha.selectShaders();
    BlurPasses alphaFocal(gaussianWeight, 32, GL_RGB8, true, false, true);
    alphaFocal.selectShaders();
    for (int k = 0; k < maxBlurTaps; ++k) {
        SCOPED_TRACE("taps " + std::to_string(k + 1));
        // Compares addresses: the sets have to hold the same program object, not just an equal
        // one. Index k belongs to k + 1 taps.
        EXPECT_EQ(focal.shaders()->programs[k].get(), plainSet.programs[k].get());
        EXPECT_EQ(cube.shaders()->programs[k].get(), plainSet.programs[k].get());
        EXPECT_EQ(alphaFocal.shaders()->programs[k].get(), alpha.shaders()->programs[k].get());
        // Other files, other programs.
        EXPECT_NE(alpha.shaders()->programs[k].get(), plainSet.programs[k].get());
        EXPECT_NE(focal.shaders()->secondPrograms[k].get(), plainSet.secondPrograms[k].get());
        EXPECT_NE(cube.shaders()->secondPrograms[k].get(), plainSet.secondPrograms[k].get());
        EXPECT_NE(alphaFocal.shaders()->secondPrograms[k].get(),
                  alpha.shaders()->secondPrograms[k].get());
        EXPECT_NE(plainSet.secondPrograms[k].get(), plainSet.programs[k].get());
    }
    // The texel passes too, as they are built.
    Ky::Program* texel = plainSet.texelProgram(3);
    ASSERT_NE(texel, nullptr);
    {
        KyTest::GlCallCounter counter;
        EXPECT_EQ(focal.shaders()->texelProgram(3), texel);
        EXPECT_EQ(counter.count("glLinkProgram"), 0u);
    }
    EXPECT_NE(alpha.shaders()->texelProgram(3), texel);

    // The programs stay with the sets still holding them when the set they came from is
    // dropped; a plain set made again takes them back and blurs with them.
    const std::shared_ptr<Ky::Program> firstPass = plainSet.programs[2];
    // The assignment gives up the old object's use of the set. The new object takes none until its
    // first blur, so the count checked next is 0.
    plain = BlurPasses(gaussianWeight, 32, GL_RGB8, false, false, false);
    EXPECT_EQ(plainSet.count(), 0u);
    EXPECT_FALSE(plainSet.programs[2]);
    EXPECT_EQ(focal.shaders()->programs[2].get(), firstPass.get());
    EXPECT_EQ(glIsProgram(firstPass->id()), GL_TRUE);
    const Image source = pattern(inside.width, inside.height, 5);
    auto texture = upload2d(source);
    Target target(80, 60);
    {
        KyTest::GlCallCounter counter;
        plain.blur(texture->id(), inside, 2.5f, 1);
        // Just the second passes are linked again. The first passes come back from the focal and
        // cube sets, which kept them.
        EXPECT_EQ(counter.count("glLinkProgram"), std::size_t(maxBlurTaps));
    }
    EXPECT_EQ(plainSet.programs[2].get(), firstPass.get());
    expectPixels(blurred(source, blurKernel(gaussianWeight, 2.5f), 1), inside.x, inside.y, 2);
}

TEST_F(BlurPassesRender, TargetsFollowTheSettings) {
    BlurPasses blur(gaussianWeight, 64, GL_RGB8, true, false, false);
    blur.ensureTargets();
    ASSERT_TRUE(blur.frameBuffer());
    // Asked for RGB8 with the alpha flag on, the work texture gets the matching format with alpha.
    EXPECT_EQ(blur.workTexture()->internalFormat(), std::uint32_t(GL_RGBA8));
    blur.setSize(200);
    ASSERT_TRUE(blur.workTexture());
    // The largest power of two not above 200. No ensureTargets() comes in between, so setSize()
    // has to replace existing targets itself.
    EXPECT_EQ(blur.workTexture()->width(), 128);
    blur.setCube(true); // cube targets carry no extra alpha
    EXPECT_EQ(blur.workTexture()->internalFormat(), std::uint32_t(GL_RGB8));
    // A luminance format the frame buffer refuses is retried with its colour counterpart.
    blur.setFormat(GL_LUMINANCE8);
    ASSERT_TRUE(blur.frameBuffer());
    EXPECT_TRUE(blur.frameBuffer()->isComplete());
    blur.releaseTargets();
    EXPECT_FALSE(blur.workTexture());
    blur.recreateTargets(); // only while targets exist
    EXPECT_FALSE(blur.workTexture());
}

} // namespace

} // namespace blur_passes_render_test
