// The output stage on the test machine's driver (and poses of others): the sRGB transfer and the
// copy as seen in the window's pixels, scaling into the caller's viewport, when the buffers are
// (re)made, multisampling with its resolve, and the GL state around a bind and finish.

#include "player/render/srgb_framebuffer.h"

#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_context.h"
#include "gfx/binding/gl_features.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/hw_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/state/gl_state_cache.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_state_comparison.h"
#include "tests/support/gl_state_test_support.h"
#include "tests/support/window_samples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace srgb_framebuffer_test {

namespace {

using Kyed::SrgbFramebuffer;
using KyTest::GlCallCounter;
using KyTest::Rgba8;
using KyTest::WindowSamples;
namespace Ext = Ky::GlExtension;

void drainGlErrors() {
    while (glGetError() != GL_NO_ERROR) {
    }
}

GLint glInteger(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// The internal format GL reports for the texture at colour 0 of the bound frame buffer.
GLint boundColorTextureFormat() {
    GLint type = 0;
    glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT, &type);
    if (type != GL_TEXTURE)
        return 0;
    GLint name = 0;
    glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &name);
    GLint format = 0;
    glGetTextureLevelParameterivEXT(GLuint(name), GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT,
                                    &format);
    return format;
}

// The frame buffer objects made while counting (with or without direct state access).
std::size_t frameBuffersMade(const GlCallCounter& counter) {
    return counter.count("glGenFramebuffersEXT");
}

// The 8-bit value that linear c reaches through the transfer.
double srgb8(double c) {
    const double encoded = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
    return encoded * 255.0;
}

::testing::AssertionResult near(const Rgba8& pixel, double r, double g, double b,
                                double tolerance) {
    if (std::abs(pixel.r - r) <= tolerance && std::abs(pixel.g - g) <= tolerance &&
        std::abs(pixel.b - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << pixel << " is not within " << tolerance << " of (" << r
                                         << ", " << g << ", " << b << ")";
}

class SrgbFramebufferTest : public KyTest::GlStateTest {
protected:
    void SetUp() override {
        GlStateTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        drainGlErrors();
        glStateCache.bindFramebuffer(0);
        glStateCache.setScissorTestEnabled(false);
        glStateCache.setViewport(windowBox());
    }

    static GlStateCache::Box windowBox() { return {0, 0, window().width(), window().height()}; }

    // Draws a frame into the stage: the whole of it cleared to the colour.
    static void drawFrame(SrgbFramebuffer& stage, float r, float g, float b) {
        stage.bind();
        glStateCache.setClearColor4f(r, g, b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }

    // Puts the window back as the target, as the renderer does before finish, clears it to
    // magenta and sets the viewport the frame is to be drawn into.
    static void backToWindow(const GlStateCache::Box& viewport) {
        glStateCache.bindFramebuffer(0);
        glStateCache.setViewport(windowBox());
        glStateCache.setClearColor4f(1.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glStateCache.setViewport(viewport);
    }

public:
    static Rgba8 roundTripForChild(SrgbFramebuffer& stage, float r, float g, float b) {
        return roundTrip(stage, r, g, b);
    }

protected:
    // One full frame through the stage into the whole window; the window's centre pixel.
    static Rgba8 roundTrip(SrgbFramebuffer& stage, float r, float g, float b) {
        drawFrame(stage, r, g, b);
        backToWindow(windowBox());
        stage.finish();
        return KyTest::readBackBufferPixel(window().width() / 2, window().height() / 2);
    }
};

// ---- Format choice, transfer and copy ----

struct FormatPose {
    const char* name;
    std::vector<unsigned> removed; // extensions taken away
    std::vector<GLint> formats;    // what GL may report for the stage's texture
    bool eightBit;                 // the frame is stored in 8 bits before the transfer
    double tolerance;              // in 8-bit steps
};

double stored(double c, bool eightBit) {
    return eightBit ? std::round(c * 255.0) / 255.0 : c;
}

TEST_F(SrgbFramebufferTest, TransfersLinearToSrgbInTheBestLinearFormat) {
    const FormatPose poses[] = {
        {"packed float", {}, {GL_R11F_G11F_B10F_EXT}, false, 2},
        {"half float", {Ext::ExtPackedFloat}, {GL_RGB16F_ARB}, false, 1},
        {"8 bit", {Ext::ExtPackedFloat, Ext::ArbTextureFloat}, {GL_RGBA, GL_RGBA8}, true, 2},
    };
    // Linear inputs per channel: black, the linear segment, mid tones, white.
    const float inputs[][3] = {
        {0.0f, 0.0f, 0.0f},        {0.002f, 0.5f, 1.0f}, {0.5f, 1.0f, 0.0f},
        {0.18f, 0.0031308f, 0.5f}, {1.0f, 1.0f, 1.0f},
    };
    for (const FormatPose& pose : poses) {
        SCOPED_TRACE(pose.name);
        Ky::GlFeatures features = KyTest::currentGlFeatures();
        for (unsigned index : pose.removed)
            features.extensions[index] = false;
        Ky::GlFeatureOverride override(features);
        ASSERT_FALSE(hasSrgbFramebuffer());

        SrgbFramebuffer stage;
        EXPECT_FALSE(stage.isReady());
        stage.prepare(64, 32);
        ASSERT_TRUE(stage.isReady());
        stage.bind();
        const GLint format = boundColorTextureFormat();
        EXPECT_NE(std::find(pose.formats.begin(), pose.formats.end(), format), pose.formats.end())
            << std::hex << format;

        for (const auto& in : inputs) {
            const Rgba8 pixel = roundTrip(stage, in[0], in[1], in[2]);
            EXPECT_TRUE(near(pixel, srgb8(stored(in[0], pose.eightBit)),
                             srgb8(stored(in[1], pose.eightBit)),
                             srgb8(stored(in[2], pose.eightBit)), pose.tolerance))
                << in[0] << " " << in[1] << " " << in[2];
            EXPECT_EQ(pixel.a, 255);
        }
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SrgbFramebufferTest, OnThisDriverHalfGreyBecomes187AndTheEndsStayExact) {
    ASSERT_FALSE(hasSrgbFramebuffer()) << "the test machine's driver is Mesa";
    SrgbFramebuffer stage;
    stage.prepare(window().width(), window().height());
    ASSERT_TRUE(stage.isReady());

    const Rgba8 grey = roundTrip(stage, 0.5f, 0.5f, 0.5f);
    EXPECT_TRUE(near(grey, 187, 187, 187, 2));
    EXPECT_EQ(roundTrip(stage, 0.0f, 1.0f, 0.0f), (Rgba8{0, 255, 0, 255}));
    EXPECT_EQ(roundTrip(stage, 1.0f, 0.0f, 1.0f), (Rgba8{255, 0, 255, 255}));
}

TEST_F(SrgbFramebufferTest, WithAnSrgbFramebufferCopiesThroughAnSrgbTexture) {
    // Poses as a driver whose frame buffer encodes sRGB itself.
    Ky::GlFeatures features = KyTest::currentGlFeatures();
    features.driverQuirk = 0;
    features.extensions[Ext::ArbFramebufferSrgb] = true;
    Ky::GlFeatureOverride override(features);
    ASSERT_TRUE(hasSrgbFramebuffer());

    SrgbFramebuffer stage;
    stage.prepare(64, 64);
    ASSERT_TRUE(stage.isReady());
    stage.bind();
    EXPECT_TRUE(glStateCache.isFramebufferSrgbEnabled());
    EXPECT_TRUE(glIsEnabled(GL_FRAMEBUFFER_SRGB));
    const GLint format = boundColorTextureFormat();
    EXPECT_TRUE(format == GL_SRGB_ALPHA || format == GL_SRGB8_ALPHA8) << std::hex << format;

    // The stage encodes on writing and decodes on sampling; with the window's encoding off (as
    // the caller left it), the linear value arrives unchanged: no transfer by shader.
    glStateCache.setClearColor4f(0.5f, 0.25f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    backToWindow(windowBox());
    glStateCache.setFramebufferSrgbEnabled(false);
    stage.finish();
    const Rgba8 pixel = KyTest::readBackBufferPixel(10, 10);
    EXPECT_TRUE(near(pixel, 127.5, 63.75, 255, 2));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SrgbFramebufferTest, WithoutSrgbTexturesOnlyRescalesTheAlreadyEncodedFrame) {
    // Colours reach GL sRGB-encoded when sRGB textures are unusable; a frame drawn at a size of
    // its own must not be encoded twice.
    Ky::GlFeatures features = KyTest::currentGlFeatures();
    features.extensions[Ext::ExtTextureSrgb] = false;
    Ky::GlFeatureOverride override(features);
    ASSERT_FALSE(hasSrgbTextures());

    SrgbFramebuffer stage;
    stage.prepare(64, 32);
    ASSERT_TRUE(stage.isReady());
    EXPECT_TRUE(near(roundTrip(stage, 0.5f, 0.25f, 1.0f), 127.5, 63.75, 255, 2));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// ---- Viewports ----

TEST_F(SrgbFramebufferTest, BindSetsTheStageSizeAndFinishScalesIntoTheCallersViewport) {
    SrgbFramebuffer stage;
    stage.prepare(4, 2);
    ASSERT_TRUE(stage.isReady());

    glStateCache.setScissorTestEnabled(true);
    stage.bind();
    EXPECT_EQ(glStateCache.viewport, (GlStateCache::Box{0, 0, 4, 2}));
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 4);
    EXPECT_EQ(viewport[3], 2);
    EXPECT_FALSE(glStateCache.isScissorTestEnabled());
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_NE(glInteger(GL_FRAMEBUFFER_BINDING_EXT), 0);

    // Left half red, right half green.
    glStateCache.setClearColor4f(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glStateCache.pushScissor({2, 0, 2, 2}, true);
    glStateCache.setScissorTestEnabled(true);
    glStateCache.setClearColor4f(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glStateCache.setScissorTestEnabled(false);
    glStateCache.popScissor();

    const GlStateCache::Box box{10, 20, 100, 50};
    backToWindow(box);
    stage.finish();
    EXPECT_EQ(glStateCache.viewport, box);

    const Rgba8 red{255, 0, 0, 255};
    const Rgba8 green{0, 255, 0, 255};
    const Rgba8 magenta{255, 0, 255, 255};
    EXPECT_EQ(KyTest::readBackBufferPixel(10, 20), red);
    EXPECT_EQ(KyTest::readBackBufferPixel(35, 45), red);
    EXPECT_EQ(KyTest::readBackBufferPixel(85, 45), green);
    EXPECT_EQ(KyTest::readBackBufferPixel(109, 69), green);
    // Nothing outside the box.
    EXPECT_EQ(KyTest::readBackBufferPixel(9, 45), magenta);
    EXPECT_EQ(KyTest::readBackBufferPixel(110, 45), magenta);
    EXPECT_EQ(KyTest::readBackBufferPixel(60, 19), magenta);
    EXPECT_EQ(KyTest::readBackBufferPixel(60, 70), magenta);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// ---- When the buffers are made ----

TEST_F(SrgbFramebufferTest, RemakesTheBuffersOnlyForANewSizeOrSampleCount) {
    SrgbFramebuffer stage;
    {
        GlCallCounter counter;
        stage.prepare(32, 16);
        EXPECT_EQ(counter.count("glCreateProgram"), 1u);
        EXPECT_EQ(counter.count("glCreateShader"), 2u);
        EXPECT_EQ(counter.count("glGenBuffers"), 1u);
        EXPECT_EQ(frameBuffersMade(counter), 1u);
    }
    ASSERT_TRUE(stage.isReady());
    drawFrame(stage, 1.0f, 0.0f, 0.0f);
    backToWindow(windowBox());

    {
        // The same size: nothing is made, and the frame drawn before is still there.
        GlCallCounter counter;
        stage.prepare(32, 16);
        EXPECT_EQ(counter.total(), 0u) << ::testing::PrintToString(counter.names());
    }
    stage.finish();
    EXPECT_EQ(KyTest::readBackBufferPixel(100, 100), (Rgba8{255, 0, 0, 255}));

    {
        // Another size: new buffers, the same program and quad.
        GlCallCounter counter;
        stage.prepare(48, 24);
        EXPECT_EQ(frameBuffersMade(counter), 1u);
        EXPECT_EQ(counter.count("glCreateProgram"), 0u);
        EXPECT_EQ(counter.count("glCreateShader"), 0u);
        EXPECT_EQ(counter.count("glGenBuffers"), 0u);
    }
    ASSERT_TRUE(stage.isReady());
    stage.bind();
    EXPECT_EQ(glStateCache.viewport, (GlStateCache::Box{0, 0, 48, 24}));
    backToWindow(windowBox());
    EXPECT_EQ(roundTrip(stage, 0.0f, 0.0f, 1.0f), (Rgba8{0, 0, 255, 255}));

    {
        // The window's sample count changed (to one the stage need not use): remade.
        WindowSamples samples(1);
        GlCallCounter counter;
        stage.prepare(48, 24);
        EXPECT_GE(frameBuffersMade(counter), 1u);
        counter.clear();
        stage.prepare(48, 24);
        EXPECT_EQ(counter.total(), 0u);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SrgbFramebufferTest, AnEmptySizeMakesNothingAndLeavesTheStageNotReady) {
    const std::int32_t sizes[][2] = {{0, 0}, {0, 16}, {16, 0}, {-1, 16}, {16, -7}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
        SrgbFramebuffer fresh;
        {
            GlCallCounter counter;
            EXPECT_NO_THROW(fresh.prepare(size[0], size[1]));
            EXPECT_EQ(counter.total(), 0u) << ::testing::PrintToString(counter.names());
        }
        EXPECT_FALSE(fresh.isReady());
        // Bind and finish of a stage that is not ready touch nothing.
        GlCallCounter counter;
        fresh.bind();
        fresh.finish();
        EXPECT_EQ(counter.total(), 0u);
    }

    // A minimised window after a normal one; the stage comes back with the window.
    SrgbFramebuffer stage;
    stage.prepare(16, 16);
    ASSERT_TRUE(stage.isReady());
    {
        GlCallCounter counter;
        stage.prepare(0, 0);
        EXPECT_EQ(frameBuffersMade(counter), 0u);
        EXPECT_EQ(counter.count("glCreateProgram"), 0u);
    }
    EXPECT_FALSE(stage.isReady());
    stage.prepare(16, 16);
    ASSERT_TRUE(stage.isReady());
    EXPECT_EQ(roundTrip(stage, 1.0f, 1.0f, 1.0f), (Rgba8{255, 255, 255, 255}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SrgbFramebufferTest, DoesNothingWithoutOpenGl21OrFrameBufferObjects) {
    struct Pose {
        const char* name;
        Ky::GlVersionNumber version;
        bool frameBufferObjects;
    };
    const Pose poses[] = {
        {"OpenGL 2.0", {2, 0, 0}, true},
        {"OpenGL 1.5", {1, 5, 0}, true},
        {"no frame buffer objects", {4, 5, 0}, false},
    };
    for (const Pose& pose : poses) {
        SCOPED_TRACE(pose.name);
        Ky::GlFeatures features = KyTest::currentGlFeatures();
        features.version = pose.version;
        features.extensions[Ext::ExtFramebufferObject] = pose.frameBufferObjects;
        Ky::GlFeatureOverride override(features);

        SrgbFramebuffer stage;
        GlCallCounter counter;
        stage.prepare(64, 64);
        EXPECT_FALSE(stage.isReady());
        EXPECT_EQ(counter.total(), 0u) << ::testing::PrintToString(counter.names());
    }
}

// The body of the test below, run in a child process.
void checkIncompleteFrameBuffer(SrgbFramebufferTest& test) {
    SrgbFramebuffer stage;
    stage.prepare(16, 16);
    ASSERT_TRUE(stage.isReady());

    // Wider than any texture can be: GL gives the texture no storage.
    const std::int32_t tooWide = glInteger(GL_MAX_TEXTURE_SIZE) * 2;
    try {
        stage.prepare(tooWide, 1);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()).rfind("srgbframebuffer: ", 0), 0u) << error.what();
        EXPECT_GT(std::string(error.what()).size(), std::string("srgbframebuffer: ").size());
    }
    drainGlErrors();
    EXPECT_FALSE(stage.isReady());
    GlCallCounter counter;
    stage.bind();
    stage.finish();
    EXPECT_EQ(counter.total(), 0u);

    // A later usable size recovers.
    stage.prepare(16, 16);
    ASSERT_TRUE(stage.isReady());
    EXPECT_EQ(test.roundTripForChild(stage, 0.0f, 1.0f, 1.0f), (Rgba8{0, 255, 255, 255}));
}

TEST_F(SrgbFramebufferTest, AnIncompleteFrameBufferThrowsAndLeavesTheStageNotReady) {
    // Once the driver has refused an over-size texture, the leak checker's exit-time thread
    // tracer sometimes crashes in the driver's thread-local storage, though nothing leaks. The
    // case therefore runs in a child process of its own that ends without that check; its
    // failures print there and fail the exit status.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            checkIncompleteFrameBuffer(*this);
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// ---- Multisampling ----

class SrgbFramebufferMultisampleTest : public SrgbFramebufferTest {
protected:
    void SetUp() override {
        SrgbFramebufferTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!hasGlExtension(Ext::ExtFramebufferMultisample) ||
            !hasGlExtension(Ext::ExtFramebufferBlit))
            GTEST_SKIP() << "the driver lacks multisampled frame buffers";
        maxSamples_ = glInteger(GL_MAX_SAMPLES_EXT);
        if (maxSamples_ < 4)
            GTEST_SKIP() << "the driver offers fewer than 4 samples";
    }

    // The sample count of the stage's frame buffer, read while it is bound.
    static GLint boundSamples(SrgbFramebuffer& stage) {
        stage.bind();
        const GLint samples = glInteger(GL_SAMPLES);
        backToWindow(windowBox());
        return samples;
    }

    GLint maxSamples_ = 0;
};

TEST_F(SrgbFramebufferMultisampleTest, DrawsMultisampledAndResolvesIntoTheTexture) {
    WindowSamples samples(4);
    SrgbFramebuffer stage;
    {
        GlCallCounter counter;
        stage.prepare(64, 64);
        // The frame buffer and the resolve frame buffer.
        EXPECT_EQ(frameBuffersMade(counter), 2u);
    }
    ASSERT_TRUE(stage.isReady());
    EXPECT_EQ(boundSamples(stage), 4);

    drawFrame(stage, 0.5f, 0.0f, 1.0f);
    backToWindow(windowBox());
    {
        GlCallCounter counter;
        stage.finish();
        EXPECT_EQ(counter.count("glBlitFramebufferEXT"), 1u);
    }
    EXPECT_TRUE(near(KyTest::readBackBufferPixel(128, 128), 187, 0, 255, 2));

    // The whole frame is resolved, whatever scissor box the caller draws it through.
    drawFrame(stage, 0.0f, 1.0f, 1.0f);
    const GlStateCache::Box box{150, 150, 64, 64};
    backToWindow(box);
    glStateCache.pushScissor(box, true);
    glStateCache.setScissorTestEnabled(true);
    stage.finish();
    glStateCache.setScissorTestEnabled(false);
    glStateCache.popScissor();
    EXPECT_EQ(KyTest::readBackBufferPixel(180, 180), (Rgba8{0, 255, 255, 255}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SrgbFramebufferMultisampleTest, FallsBackToTheLargestCountTheDriverGives) {
    // More samples than the driver has: the counts above its maximum are refused.
    WindowSamples samples(maxSamples_ + 2);
    SrgbFramebuffer stage;
    stage.prepare(32, 32);
    drainGlErrors();
    ASSERT_TRUE(stage.isReady());
    EXPECT_EQ(boundSamples(stage), maxSamples_);
    {
        GlCallCounter counter;
        stage.prepare(32, 32);
        EXPECT_EQ(counter.total(), 0u) << "remade although nothing changed";
    }
    EXPECT_EQ(roundTrip(stage, 1.0f, 0.0f, 0.0f), (Rgba8{255, 0, 0, 255}));
}

TEST_F(SrgbFramebufferMultisampleTest, WithoutBlitDrawsSingleSampled) {
    Ky::GlFeatures features = KyTest::currentGlFeatures();
    features.extensions[Ext::ExtFramebufferBlit] = false;
    Ky::GlFeatureOverride override(features);
    WindowSamples samples(4);

    SrgbFramebuffer stage;
    {
        GlCallCounter counter;
        stage.prepare(64, 64);
        EXPECT_EQ(frameBuffersMade(counter), 1u) << "a resolve frame buffer was made";
    }
    ASSERT_TRUE(stage.isReady());
    EXPECT_EQ(boundSamples(stage), 0);
    drawFrame(stage, 0.0f, 1.0f, 0.0f);
    backToWindow(windowBox());
    {
        GlCallCounter counter;
        stage.finish();
        EXPECT_EQ(counter.count("glBlitFramebufferEXT"), 0u);
    }
    EXPECT_EQ(KyTest::readBackBufferPixel(5, 5), (Rgba8{0, 255, 0, 255}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// ---- GL state around a frame ----

class SrgbFramebufferStateTest : public SrgbFramebufferTest,
                                 public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(SrgbFramebufferStateTest, BindAndFinishLeaveTheCallersStateAsFound) {
    const std::int32_t windowSamples = GetParam();
    if (windowSamples > 0 && (!hasGlExtension(Ext::ExtFramebufferMultisample) ||
                              !hasGlExtension(Ext::ExtFramebufferBlit)))
        GTEST_SKIP() << "the driver lacks multisampled frame buffers";
    WindowSamples samples(windowSamples);

    SrgbFramebuffer stage;
    stage.prepare(40, 30);
    ASSERT_TRUE(stage.isReady());

    // State of the caller's own that the stage changes on the way.
    const std::shared_ptr<Ky::Texture> texture =
        Ky::Texture::create2d(GL_RGBA8, 4, 4, Ky::TextureParams::defaults, false);
    const std::shared_ptr<Ky::HwBuffer> buffer =
        Ky::HwBuffer::createWithData(GL_ARRAY_BUFFER, 64, nullptr, GL_STATIC_DRAW);
    // A frame buffer the caller reads from while drawing to the window.
    const std::shared_ptr<Ky::FrameBuffer> source = Ky::FrameBuffer::create();
    source->attachColorTexture(0, texture, 0, 0);
    glStateCache.bindReadFramebuffer(source->id());
    glStateCache.setActiveTexture(0);
    glStateCache.bindTexture2d(texture->id());
    glStateCache.setActiveTexture(2);
    glStateCache.bindArrayBuffer(buffer->id());
    // A depth test and face culling that would each reject the quad.
    glStateCache.setDepthTestEnabled(true);
    glStateCache.setDepthFunc(GL_NEVER);
    glStateCache.setCullFaceEnabled(true);
    glStateCache.setFrontFace(GL_CW);
    glStateCache.setScissorTestEnabled(true);
    glStateCache.setClearColor4f(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const GlStateCache before = glStateCache;

    stage.bind();
    glStateCache.setClearColor4f(1.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glStateCache.setClearColor(before.clearColor);
    // The caller restores its frame buffers, viewport and scissor bit, then finishes.
    glStateCache.bindFramebuffer(before.drawFramebuffer);
    glStateCache.bindReadFramebuffer(before.readFramebuffer);
    glStateCache.setViewport(before.viewport);
    glStateCache.setScissorTestEnabled(before.isScissorTestEnabled());
    stage.finish();

    EXPECT_EQ(KyTest::readBackBufferPixel(20, 20), (Rgba8{255, 255, 0, 255}));
    EXPECT_EQ(KyTest::differencesBetween(before, glStateCache), std::vector<std::string>{});
    EXPECT_EQ(KyTest::differencesFromGl(glStateCache), std::vector<std::string>{});
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(WindowSamples, SrgbFramebufferStateTest, ::testing::Values(0, 4),
                         [](const ::testing::TestParamInfo<std::int32_t>& info) {
                             return info.param ? "Multisampled" : "SingleSampled";
                         });

} // namespace

} // namespace srgb_framebuffer_test
