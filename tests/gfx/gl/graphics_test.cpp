/*
 * Checks graphics start-up against a live context: the version and feature answers, the limits
 * read from the driver, and the state cache filled from GL. Most tests use the shared fixture,
 * while one opens its own window so that it can ask questions before that. The start-up tests run
 * the initialisation again, some under a GlFeatureOverride that poses as an older OpenGL, and then
 * look at the global limits and cache. The last tests check the fixture's pixel readers. Limits
 * and cache are shared between tests, so one that starts up again or calls GL directly has to
 * leave them matching the context.
 */
#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_context.h"
#include "gfx/binding/gl_features.h"
#include "gfx/startup/graphics.h"
#include "gfx/state/gl_state_cache.h"
#include "tests/support/gl_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace graphics_test {

namespace {

using GraphicsOnMesa = KyTest::GlTest;

TEST_F(GraphicsOnMesa, ReadsVersionsAndFeaturesOfTheContext) {
    const char* versionText = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(versionText, nullptr);
    // The expected value is parsed from the driver's own string, so the test is not tied to one
    // driver version.
    EXPECT_EQ(glVersion(), Ky::parseGlVersion(versionText));
    EXPECT_TRUE(glVersion().atLeast(2, 1)) << versionText;
    EXPECT_TRUE(glslVersion().atLeast(1, 20));
    EXPECT_EQ(glslVersion().release, 0u);
    // Mesa: quirk 1, so the frame buffer never does the sRGB transfer, but sRGB textures work.
    EXPECT_NE(std::strstr(versionText, "Mesa"), nullptr);
    EXPECT_EQ(glDriverQuirk(), 1);
    EXPECT_FALSE(hasSrgbFramebuffer());
    EXPECT_TRUE(hasSrgbTextures());
    EXPECT_TRUE(hasBufferObjects());
    EXPECT_TRUE(hasPixelBufferObjects());
    EXPECT_TRUE(hasFramebufferObjects());
    EXPECT_TRUE(hasGlExtension(Ky::GlExtension::ExtDirectStateAccess));
    EXPECT_TRUE(hasGlExtension(Ky::GlExtension::ArbTextureFloat));
}

TEST_F(GraphicsOnMesa, ValuesAreBuiltOncePerProcess) {
    // Addresses are compared, not contents: a table rebuilt with equal values in another place
    // would fail.
    const bool* table = glExtensionTable();
    const Ky::GlVersionNumber* version = &glVersion();
    EXPECT_EQ(glExtensionTable(), table);
    EXPECT_EQ(&glVersion(), version);
}

// Asked before the program has a context (as a registry filled too early does), the features
// answer as a context without any; once a context is current they are the context's own. Run as
// its own process, as the test command does, the first questions come before any context.
TEST(GlFeaturesBeforeAContext, AreReadAgainOnceAContextIsCurrent) {
    (void)glVersion();
    (void)glExtensionTable();
    (void)glslVersion();
    (void)glDriverQuirk();
    // The window must come after the questions above. Answers kept from the time without a context
    // would fail the checks below.
    KyTest::GlWindow window;
    KY_SKIP_OR_FAIL_WITHOUT_CONTEXT(window);
    EXPECT_TRUE(glVersion().atLeast(2, 1));
    EXPECT_TRUE(hasFramebufferObjects());
    EXPECT_TRUE(glslVersion().atLeast(1, 20));
    EXPECT_EQ(glDriverQuirk(), 1);
}

TEST_F(GraphicsOnMesa, LimitsAreSaneAndBounded) {
    EXPECT_EQ(Ky::glLimits().textureUnitCount, 8u);
    EXPECT_GE(Ky::glLimits().vertexAttribCount, 16u);
    EXPECT_LE(Ky::glLimits().vertexAttribCount, 32u);
    EXPECT_EQ(Ky::glLimits().lightCount, 8u);
    EXPECT_EQ(Ky::glLimits().stencilBits, 8u);
    EXPECT_GT(Ky::glLimits().maxVertexTextureImageUnits, 0u);
    EXPECT_GE(Ky::glLimits().maxVertexUniformComponents, 512u);
    EXPECT_GE(Ky::glLimits().maxFragmentUniformComponents, 64u);
    EXPECT_GE(Ky::glLimits().maxVaryingFloats, 32u);
    EXPECT_GE(Ky::glLimits().maxColorAttachments, 1u);
    EXPECT_GE(Ky::glLimits().maxAnisotropy, 2.0f);
    EXPECT_GE(Ky::glLimits().maxProjectionStackDepth, 2u);
    EXPECT_GE(Ky::glLimits().maxModelviewStackDepth, 32u);
    EXPECT_GE(Ky::glLimits().maxTextureStackDepth, 2u);
    // The sizes OpenGL 2.1 guarantees at least.
    EXPECT_GE(Ky::glLimits().maxTextureSize, 64u);
    EXPECT_GE(Ky::glLimits().maxCubeMapTextureSize, 16u);
    EXPECT_GE(Ky::glLimits().maxTexture3dSize, 16u);
    EXPECT_GE(Ky::glLimits().maxRenderbufferSize, 64u);
    EXPECT_EQ(Ky::glLimits().sampleCount, 0); // the fixture's window is not multisampled
}

TEST_F(GraphicsOnMesa, LimitsMatchTheDriver) {
    // Reads the limits afresh through the real query functions. The sample count is an input here,
    // taken from the stored limits, so it is not compared.
    const Ky::GlLimits limits =
        Ky::readGlLimits(Ky::queryGlInteger, Ky::queryGlFloat, Ky::glLimits().sampleCount);
    EXPECT_EQ(Ky::glLimits().textureUnitCount, limits.textureUnitCount);
    EXPECT_EQ(Ky::glLimits().vertexAttribCount, limits.vertexAttribCount);
    EXPECT_EQ(Ky::glLimits().maxVaryingFloats, limits.maxVaryingFloats);
    EXPECT_EQ(Ky::glLimits().maxAnisotropy, limits.maxAnisotropy);
    GLint attributes = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
    // The count is capped at 32: a driver that reports 16 gives 16, one that reports 64 gives 32.
    EXPECT_EQ(Ky::glLimits().vertexAttribCount, std::min(unsigned(attributes), 32u));
}

TEST_F(GraphicsOnMesa, SeamlessCubeMapsAreOn) {
    // Checked first because without the extension GL does not know this capability, and
    // glIsEnabled would raise an error instead of answering.
    ASSERT_TRUE(hasGlExtension(Ky::GlExtension::ArbSeamlessCubeMap));
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_CUBE_MAP_SEAMLESS), GL_TRUE);
}

TEST_F(GraphicsOnMesa, StateCacheWasFilledFromTheContext) {
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(glStateCache.viewport.width, viewport[2]);
    EXPECT_EQ(glStateCache.viewport.height, viewport[3]);
    // A context's viewport starts at the size of its window, so this ties the cached value to the
    // window as well as to GL.
    EXPECT_EQ(glStateCache.viewport.width, window().width());
    EXPECT_EQ(glStateCache.program, 0u);
    EXPECT_EQ(glStateCache.drawFramebuffer, 0u);
}

TEST_F(GraphicsOnMesa, RestartKeepsTheFirstValuesAndClearsStaleBindings) {
    // A stale binding left by an earlier context must not survive a new start.
    glStateCache.program = 1234;
    glStateCache.vertexAttribDivisors[3] = 7;
    shutdownGraphics();
    initGraphics();
    EXPECT_EQ(glStateCache.program, 0u);
    EXPECT_EQ(glStateCache.vertexAttribDivisors[3], 0u);
    EXPECT_EQ(Ky::glLimits().textureUnitCount, 8u);
}

TEST_F(GraphicsOnMesa, RefusesAContextBelowOpenGl13) {
    Ky::GlStrings old;
    old.version = "1.2.1 Mesa";
    old.vendor = "Mesa";
    // Has to be alive while initGraphics runs, since it supplies the version string that is
    // judged.
    Ky::GlFeatureOverride pose(old);
    try {
        initGraphics();
        // FAIL records the failure and returns from the test, so the handler below sees only what
        // initGraphics throws. The message is matched exactly and must change together with the
        // one in the start-up code.
        FAIL() << "initGraphics accepted OpenGL 1.2.1";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Ky: OpenGL version 1.3 or greater required");
    }
}

TEST_F(GraphicsOnMesa, AcceptsOpenGl13) {
    // Kept from the real context, to show that posing as 1.3 empties the vertex attribute count
    // but not the unit count.
    const unsigned units = Ky::glLimits().textureUnitCount;
    {
        Ky::GlStrings oldest;
        oldest.version = "1.3";
        oldest.vendor = "Mesa";
        Ky::GlFeatureOverride pose(oldest);
        EXPECT_NO_THROW(initGlContext());
        EXPECT_EQ(Ky::glLimits().vertexAttribCount, 0u); // not read below 2.0
        EXPECT_EQ(Ky::glLimits().textureUnitCount, units);
    }
    // Must stay outside the block: with the pose still in force the attribute count would remain 0
    // for the tests that follow.
    initGlContext(); // back to the real context's limits
    EXPECT_GE(Ky::glLimits().vertexAttribCount, 16u);
}

// ---- The fixture's read-back helpers ----

TEST_F(GraphicsOnMesa, ReadBackSeesWhatWasCleared) {
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // glClear respects the scissor box, so blue covers only x 10 to 13 and y 20 to 22 and the rest
    // stays red.
    glEnable(GL_SCISSOR_TEST);
    glScissor(10, 20, 4, 3);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glScissor(0, 0, window().width(), window().height());
    glStateCache.applyAll(); // the test changed GL behind the cache's back

    const KyTest::Rgba8 red{255, 0, 0, 255};
    const KyTest::Rgba8 blue{0, 0, 255, 255};
    EXPECT_EQ(KyTest::readPixel(0, 0), red);
    EXPECT_EQ(KyTest::readPixel(10, 20), blue);
    // The far corner of the blue box: 10 + 4 - 1 = 13 and 20 + 3 - 1 = 22.
    EXPECT_EQ(KyTest::readBackBufferPixel(13, 22), blue);
    // Starts one pixel left of and below the blue box and is two larger each way, so a red border
    // of one pixel surrounds it. An error of one in origin or row length shows up.
    const std::vector<KyTest::Rgba8> box = KyTest::readPixels(9, 19, 6, 5);
    ASSERT_EQ(box.size(), 30u);
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 6; ++column) {
            // Row 0 is y 19 and column 0 is x 9. Row 1, column 1 is box[7], the pixel at 10, 20,
            // and is blue; column 5 is x 14 and is red again.
            const bool inside = row >= 1 && row <= 3 && column >= 1 && column <= 4;
            EXPECT_EQ(box[row * 6 + column], inside ? blue : red) << row << ", " << column;
        }
    }
    EXPECT_TRUE(KyTest::readPixels(0, 0, 0, 5).empty());
}

TEST_F(GraphicsOnMesa, BackBufferReadIgnoresABoundFrameBufferAndPackBuffer) {
    // The back buffer is green and the frame buffer object will be white, so the colour read tells
    // which of them it came from.
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glTextureImage2DEXT(texture, GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                        nullptr);
    // Only level 0 exists, while the default minifying filter expects mipmaps; GL_NEAREST makes
    // the texture complete without them.
    glTextureParameteriEXT(texture, GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    GLuint framebuffer = 0;
    glGenFramebuffersEXT(1, &framebuffer);
    glNamedFramebufferTexture2DEXT(framebuffer, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture,
                                   0);
    GLuint pack = 0;
    glGenBuffers(1, &pack);
    glNamedBufferDataEXT(pack, 64, nullptr, GL_STREAM_READ);

    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    // While a pack buffer is bound, glReadPixels writes into it and takes its pointer as an
    // offset, so a reader that wants the pixels in memory has to deal with this binding.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, pack);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    EXPECT_EQ(KyTest::readPixel(1, 1), (KyTest::Rgba8{255, 255, 255, 255}));
    EXPECT_EQ(KyTest::readBackBufferPixel(1, 1), (KyTest::Rgba8{0, 255, 0, 255}));
    GLint boundFramebuffer = 0;
    GLint boundPack = 0;
    // Asks GL and not the cache, because the raw binds above bypassed the cache. The readers must
    // have put back both bindings.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &boundFramebuffer);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &boundPack);
    EXPECT_EQ(GLuint(boundFramebuffer), framebuffer);
    EXPECT_EQ(GLuint(boundPack), pack);

    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glDeleteBuffers(1, &pack);
    glDeleteFramebuffersEXT(1, &framebuffer);
    glDeleteTextures(1, &texture);
    // Brings GL and the cache into agreement again after the direct calls.
    glStateCache.applyAll();
}

} // namespace

} // namespace graphics_test
