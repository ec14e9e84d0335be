// Cases that hold only on a context posed as an older driver through Mesa's override variables;
// tests/gfx/CMakeLists.txt runs each suite in a process of its own with its variables set.

#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_context.h"
#include "gfx/binding/gl_entry_points.h"
#include "gfx/binding/gl_features.h"
#include "gfx/objects/stepped_texture.h"
#include "gfx/objects/texture.h"
#include "gfx/objects/texture_calls.h"
#include "gfx/pictures/image.h"
#include "gfx/startup/graphics.h"
#include "gfx/state/gl_state_cache.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/gl_state_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace old_driver_test {

namespace {

// A context of the posed driver, without the graphics layer started.
class PosedContext : public ::testing::Test {
protected:
    void SetUp() override { KY_SKIP_OR_FAIL_WITHOUT_CONTEXT(window); }

    // The pose must really be in force, or the cases below would prove nothing.
    void expectVersionText(const char* prefix) {
        const char* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        ASSERT_NE(text, nullptr);
        ASSERT_EQ(std::strncmp(text, prefix, std::strlen(prefix)), 0)
            << "GL_VERSION is \"" << text << "\"; the Mesa override variables were not applied";
    }

    KyTest::GlWindow window;
};

using OpenGl12 = PosedContext;

TEST_F(OpenGl12, GraphicsRefuseToStart) {
    expectVersionText("1.2 ");
    try {
        initGraphics();
        shutdownGraphics();
        FAIL() << "initGraphics accepted OpenGL 1.2";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Ky: OpenGL version 1.3 or greater required");
    }
    EXPECT_EQ(glVersion(), (Ky::GlVersionNumber{1, 2, 0}));
    // Nothing after the version check was read.
    EXPECT_EQ(Ky::glLimits().textureUnitCount, 0u);
    EXPECT_EQ(Ky::glLimits().lightCount, 0u);
}

using OpenGl13 = PosedContext;

TEST_F(OpenGl13, GraphicsStartWithoutShadersOrBufferObjects) {
    expectVersionText("1.3 ");
    ASSERT_NO_THROW(initGraphics());
    EXPECT_EQ(glVersion(), (Ky::GlVersionNumber{1, 3, 0}));
    EXPECT_FALSE(hasBufferObjects());
    EXPECT_FALSE(hasPixelBufferObjects());
    EXPECT_EQ(Ky::glLimits().vertexAttribCount, 0u);
    EXPECT_EQ(Ky::glLimits().maxVaryingFloats, 0u);
    EXPECT_EQ(Ky::glLimits().textureUnitCount, 8u);
    EXPECT_EQ(Ky::glLimits().lightCount, 8u);
    EXPECT_EQ(glStateCache.program, 0u);
    EXPECT_EQ(glStateCache.bufferBindings[0], 0u);
    shutdownGraphics();
}

// A saved picture's texture made in steps between frames (as a watched production's reload makes
// it) on this driver, on it without a call that generates mipmap levels (no frame buffer objects:
// the last upload generates them) and without any mipmap generation (no GL_SGIS_generate_mipmap
// either: one level, sampled without mipmaps). Drawn far smaller than it is, so that its smallest
// levels are sampled where it has them, it shows in its colour, not black.
TEST_F(OpenGl13, APictureMadeInStepsShowsWithOrWithoutMipmapGeneration) {
    expectVersionText("1.3 ");
    ASSERT_NO_THROW(initGraphics());
    constexpr std::uint32_t side = 256;
    const std::uint8_t bgra[4] = {0xe0, 0x80, 0x20, 0xff}; // B, G, R, A as pictures are decoded
    Ky::Image image;
    std::uint8_t* pixels = image.allocate(4, side, side);
    ASSERT_NE(pixels, nullptr);
    image.setBgr(true);
    for (std::size_t i = 0; i < image.byteSize(); ++i)
        pixels[i] = bgra[i % 4];
    const struct {
        const char* driver;
        bool generationCall;
        bool generation;
    } drivers[] = {
        {"as posed", true, true},
        {"without a generation call", false, true},
        {"without mipmap generation", false, false},
    };
    for (const auto& driver : drivers) {
        SCOPED_TRACE(driver.driver);
        Ky::GlFeatureOverride pose(KyTest::currentGlFeatures());
        pose.features().extensions[Ky::GlExtension::ExtFramebufferObject] = driver.generationCall;
        pose.features().extensions[Ky::GlExtension::SgisGenerateMipmap] = driver.generation;
        ASSERT_EQ(TextureCalls::hasMipmapGenerationCall(), driver.generationCall);
        ASSERT_EQ(TextureCalls::hasMipmapGeneration(), driver.generation);
        Ky::SteppedTexture2d stepped(image, Ky::TextureParams::defaults, 0);
        int steps = 0;
        while (!stepped.done()) {
            stepped.step(side * 4 * 16); // 16 rows a step
            ASSERT_LT(++steps, 1000);
        }
        EXPECT_GT(steps, 4);
        std::shared_ptr<Ky::Texture> texture = Ky::Texture::fromDesc(stepped.take());
        ASSERT_TRUE(texture);
        // Its levels are those of the texture made at once on this driver.
        const std::shared_ptr<Ky::Texture> atOnce = Ky::Texture::fromDesc(
            Ky::TextureDesc::fromImage2d(image, Ky::TextureParams::defaults, 0));
        ASSERT_TRUE(atOnce);
        const auto levelWidth = [](const Ky::Texture& made, int level) {
            glStateCache.bindTexture(GL_TEXTURE_2D, made.id());
            GLint width = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
            return width;
        };
        for (const int level : {1, 8})
            EXPECT_EQ(levelWidth(*texture, level), levelWidth(*atOnce, level)) << level;

        // A 4 x 4 quad of the 256 x 256 texture, its colour replacing the fragment's.
        glStateCache.setViewport({0, 0, window.width(), window.height()});
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glStateCache.bindTexture(GL_TEXTURE_2D, texture->id());
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        const float right = -1.0f + 8.0f / float(window.width());
        const float top = -1.0f + 8.0f / float(window.height());
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(-1, -1);
        glTexCoord2f(1, 0);
        glVertex2f(right, -1);
        glTexCoord2f(1, 1);
        glVertex2f(right, top);
        glTexCoord2f(0, 1);
        glVertex2f(-1, top);
        glEnd();
        glDisable(GL_TEXTURE_2D);
        EXPECT_EQ(KyTest::readBackBufferPixel(1, 1), (KyTest::Rgba8{0x20, 0x80, 0xe0, 0xff}));
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    shutdownGraphics();
}

using OpenGl14ArbBuffers = PosedContext;

TEST_F(OpenGl14ArbBuffers, BufferFunctionsComeFromTheirArbNames) {
    expectVersionText("1.4 ");
    ASSERT_NO_THROW(initGraphics());
    ASSERT_TRUE(hasGlExtension(Ky::GlExtension::ArbVertexBufferObject));
    EXPECT_TRUE(hasBufferObjects());
    EXPECT_EQ(reinterpret_cast<Ky::GlProc>(glBindBuffer), Ky::resolveGlProc("glBindBufferARB"));
    EXPECT_EQ(reinterpret_cast<Ky::GlProc>(glGetBufferPointerv),
              Ky::resolveGlProc("glGetBufferPointervARB"));
    EXPECT_EQ(reinterpret_cast<Ky::GlProc>(glGenQueries), Ky::resolveGlProc("glGenQueries"));

    // And they work.
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    ASSERT_NE(buffer, 0u);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const unsigned char data[3] = {1, 2, 3};
    glBufferData(GL_ARRAY_BUFFER, sizeof data, data, GL_STATIC_DRAW);
    unsigned char back[3] = {};
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof back, back);
    EXPECT_EQ(back[2], 3);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
    shutdownGraphics();
}

using OpenGl21NoDsa = PosedContext;

TEST_F(OpenGl21NoDsa, GraphicsStartOnTheBindingPaths) {
    expectVersionText("2.1 ");
    ASSERT_NO_THROW(initGraphics());
    EXPECT_EQ(glVersion(), (Ky::GlVersionNumber{2, 1, 0}));
    EXPECT_EQ(glslVersion(), (Ky::GlVersionNumber{1, 20, 0}));
    EXPECT_FALSE(hasGlExtension(Ky::GlExtension::ExtDirectStateAccess));
    EXPECT_FALSE(hasSrgbFramebuffer());
    EXPECT_TRUE(hasSrgbTextures()); // 2.1 with frame buffer objects
    EXPECT_TRUE(hasPixelBufferObjects());
    EXPECT_TRUE(hasFramebufferObjects());
    EXPECT_GE(Ky::glLimits().vertexAttribCount, 16u);
    EXPECT_EQ(Ky::glLimits().textureUnitCount, 8u);
    EXPECT_NE(glCreateShader, nullptr);
    EXPECT_NE(glUniformMatrix4x3fv, nullptr);

    // The state cache was read without the indexed queries of direct state access.
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(glStateCache.viewport.width, viewport[2]);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    shutdownGraphics();
}

using OpenGl21Bare = PosedContext;

TEST_F(OpenGl21Bare, GraphicsStartWithoutFrameBufferObjects) {
    expectVersionText("2.1 ");
    ASSERT_NO_THROW(initGraphics());
    EXPECT_FALSE(hasGlExtension(Ky::GlExtension::ExtDirectStateAccess));
    EXPECT_FALSE(hasFramebufferObjects());
    EXPECT_FALSE(hasGlExtension(Ky::GlExtension::ArbMultisample));
    EXPECT_EQ(Ky::glLimits().maxColorAttachments, 0u);
    EXPECT_EQ(Ky::glLimits().sampleCount, 0);
    EXPECT_TRUE(hasBufferObjects());      // by the version
    EXPECT_TRUE(hasPixelBufferObjects()); // by the version
    EXPECT_FALSE(hasSrgbTextures());
    EXPECT_EQ(glStateCache.drawFramebuffer, 0u);
    EXPECT_EQ(glStateCache.readFramebuffer, 0u);
    EXPECT_GE(Ky::glLimits().vertexAttribCount, 16u);
    shutdownGraphics();
}

} // namespace

} // namespace old_driver_test
