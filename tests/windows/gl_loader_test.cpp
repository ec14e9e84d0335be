// The entry-point loader on a real WGL context (Wine's, over Mesa): on Windows the GL library
// exports OpenGL 1.1 alone, so every later function, OpenGL 1.2 and 1.3 included, and the WGL
// extension functions come from the loader, and drawing works through them.

#include "gfx/binding/gl_entry_points.h"
#include "gfx/binding/gl_features.h"
#include "gfx/binding/wgl_entry_points.h"
#include "gfx/startup/graphics.h"
#include "tests/windows/wgl_test_window.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace gl_loader_test {

namespace {

// The loaded list as data: each entry point's group, name and whether the loader filled it. One
// aggregate table keeps this file quick to compile for all 560 entries.
struct LoadedEntry {
    const char* group;
    const char* name;
    bool filled;
};

std::vector<LoadedEntry> loadedEntries() {
    return {
#define KY_GL_ENTRY(group, type, name) {#group, #name, KyGl::name != nullptr},
#include "gfx/binding/gl_entry_points.inc"
#undef KY_GL_ENTRY
    };
}

// The names of the loaded list's groups that were left null.
std::vector<std::string> missingEntryPoints(const std::set<std::string>& groups) {
    std::vector<std::string> missing;
    for (const LoadedEntry& entry : loadedEntries()) {
        if (groups.count(entry.group) && !entry.filled)
            missing.push_back(entry.name);
    }
    return missing;
}

class WindowsGl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window_.current()) << window_.failure();
        initGraphics();
        started_ = true;
    }
    void TearDown() override {
        if (started_)
            shutdownGraphics();
    }

private:
    WglTestWindow window_;
    bool started_ = false;
};

// The list is Linux's 476 entry points after the 84 of OpenGL 1.2 (with the imaging subset, which
// Mesa lacks) and 1.3; every core function up to OpenGL 3.3 is found on Mesa's 4.5 context.
TEST_F(WindowsGl, LoaderFillsOpenGl12To33AndTheWglEntryPoints) {
    ASSERT_TRUE(glVersion().atLeast(3, 3)) << glGetString(GL_VERSION);
    EXPECT_EQ(Ky::glLoadedEntryPointCount, 560u);
    const std::set<std::string> openGl12And13Groups = {"GL_1_2", "ARB_imaging", "GL_1_3"};
    std::size_t openGl12And13 = 0;
    for (const LoadedEntry& entry : loadedEntries())
        openGl12And13 += openGl12And13Groups.count(entry.group);
    EXPECT_EQ(openGl12And13, 84u);
    EXPECT_EQ(
        missingEntryPoints({"GL_1_2", "GL_1_3", "GL_1_4", "GL_1_5", "GL_2_0", "GL_2_1", "GL_3_0",
                            "GL_3_1", "GL_3_2", "GL_3_3", "EXT_framebuffer_object"}),
        std::vector<std::string>());
    EXPECT_TRUE(KyGl::wglGetExtensionsStringARB);
    EXPECT_TRUE(KyGl::wglSwapIntervalEXT);
    EXPECT_TRUE(KyGl::wglGetSwapIntervalEXT);
    EXPECT_TRUE(KyGl::wglCreateContextAttribsARB);
    EXPECT_TRUE(KyGl::wglGetPixelFormatAttribivARB);
    EXPECT_TRUE(KyGl::wglGetPixelFormatAttribfvARB);
    EXPECT_TRUE(KyGl::wglChoosePixelFormatARB);
    const char* extensions = KyGl::wglGetExtensionsStringARB(wglGetCurrentDC());
    ASSERT_TRUE(extensions);
    EXPECT_NE(std::string(extensions).find("WGL_ARB_pixel_format"), std::string::npos);
}

// Through a frame buffer object: a hidden window's own pixels need not be kept.
TEST_F(WindowsGl, ClearReadsBackThroughLoadedFunctions) {
    GLuint frameBuffer = 0;
    GLuint colour = 0;
    glGenFramebuffersEXT(1, &frameBuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frameBuffer);
    glGenRenderbuffersEXT(1, &colour);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, colour);
    glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, 4, 4);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT,
                                 colour);
    ASSERT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), GLenum(GL_FRAMEBUFFER_COMPLETE_EXT));
    glViewport(0, 0, 4, 4);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    glReadPixels(1, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(std::vector<int>(pixel, pixel + 4), (std::vector<int>{0, 255, 0, 255}));
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glDeleteRenderbuffersEXT(1, &colour);
    glDeleteFramebuffersEXT(1, &frameBuffer);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(WindowsGl, OpenGl12And13CallsReachTheDriver) {
    // OpenGL 1.3: the active texture unit.
    glActiveTexture(GL_TEXTURE3);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE3);
    glActiveTexture(GL_TEXTURE0);

    // OpenGL 1.2: a 3D texture written and read back.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_3D, texture);
    const unsigned char texels[2 * 2 * 2 * 4] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                                 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                                                 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, 2, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    unsigned char back[sizeof texels] = {};
    glGetTexImage(GL_TEXTURE_3D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back);
    EXPECT_EQ(std::vector<unsigned char>(back, back + sizeof back),
              std::vector<unsigned char>(texels, texels + sizeof texels));
    glBindTexture(GL_TEXTURE_3D, 0);
    glDeleteTextures(1, &texture);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace

} // namespace gl_loader_test
