// Forgetting deleted GL objects: GL reuses freed names, so a binding the cache still held for a
// deleted object would make it skip the bind of a new object with the same name.

#include "tests/support/gl_state_comparison.h"
#include "tests/support/gl_state_test_support.h"

#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_limits.h"
#include "gfx/state/gl_state_cache.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace KyTest::gl_state_cache_forget_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The bool parameter is handed to DirectStateAccess at the top of the test body, so the same steps
// run once with false and once with true.
class ForgetDeletedObjectsTest : public GlStateTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ForgetDeletedObjectsTest, ABindOfAReusedTextureNameReachesGl) {
    const DirectStateAccess dsa(GetParam());
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glStateCache.setActiveTexture(0);
    glStateCache.bindTexture2d(texture);
    glStateCache.bindTexture2dAtUnit(4, texture);
    // The bind on unit 0 already fixed this name as a 2D texture, so GL raises an error here and
    // its cube binding on unit 6 stays as it was.
    glStateCache.bindTextureCubeAtUnitRestoreActive(6, texture); // a wrong target: GL refuses
    // Back to the unit that held the texture, so that the bind after the deletion acts on unit 0
    // and needs no unit switch.
    glStateCache.setActiveTexture(0);

    // GL resets the current context's bindings of a deleted texture to 0 by itself; forgetTexture
    // brings the record in line afterwards. The variable keeps the old number.
    glDeleteTextures(1, &texture);
    glStateCache.forgetTexture(texture);
    // Scans the whole table, so an entry left by the refused cube bind is found as well as the two
    // valid ones.
    for (unsigned unit = 0; unit < GlStateCache::textureUnitCapacity; ++unit) {
        for (unsigned target = 0; target < GlStateCache::textureTargetCount; ++target)
            EXPECT_NE(glStateCache.textureBindings[target][unit], texture);
    }
    EXPECT_THAT(differencesFromGl(glStateCache), IsEmpty());

    // A new texture that got the freed name.
    GlCallCounter counter;
    // Binding an unused name creates the object in legacy GL, so the old number can play the
    // reused name without another glGenTextures.
    glStateCache.bindTexture2d(texture);
    // ElementsAre demands exactly this one call: a skipped bind gives an empty list, and an added
    // unit switch fails too.
    EXPECT_THAT(callTexts(counter),
                ElementsAre(callText("glBindTexture", {GL_TEXTURE_2D, double(texture)})));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), texture);
    glStateCache.forgetTexture(texture);
    glDeleteTextures(1, &texture);
}

INSTANTIATE_TEST_SUITE_P(DirectStateAccess, ForgetDeletedObjectsTest, ::testing::Bool());

TEST_F(GlStateTest, ABindOfAReusedBufferNameReachesGl) {
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glStateCache.bindArrayBuffer(buffer);
    glStateCache.bindPixelPackBuffer(buffer);
    glStateCache.bindElementArrayBuffer(0);
    // The name sits at two binding points, and GL resets both to 0, which is why 0 is expected
    // below and not just some other name.
    glDeleteBuffers(1, &buffer);
    glStateCache.forgetBuffer(buffer);
    EXPECT_EQ(glStateCache.bufferBinding(GL_ARRAY_BUFFER), 0u);
    EXPECT_EQ(glStateCache.bufferBinding(GL_PIXEL_PACK_BUFFER), 0u);
    EXPECT_THAT(differencesFromGl(glStateCache), IsEmpty());
    GlCallCounter counter;
    glStateCache.bindArrayBuffer(buffer);
    EXPECT_THAT(callTexts(counter),
                ElementsAre(callText("glBindBuffer", {GL_ARRAY_BUFFER, double(buffer)})));
    glStateCache.forgetBuffer(buffer);
    glDeleteBuffers(1, &buffer);
}

TEST_F(GlStateTest, ABindOfAReusedFrameBufferNameReachesGl) {
    GLuint framebuffer = 0;
    glGenFramebuffersEXT(1, &framebuffer);
    glStateCache.bindFramebuffer(framebuffer);
    glDeleteFramebuffersEXT(1, &framebuffer);
    // bindFramebuffer set the draw and the read binding, so both have to fall back to 0, the
    // window.
    glStateCache.forgetFramebuffer(framebuffer);
    EXPECT_EQ(glStateCache.drawFramebuffer, 0u);
    EXPECT_EQ(glStateCache.readFramebuffer, 0u);
    EXPECT_THAT(differencesFromGl(glStateCache), IsEmpty());
    GlCallCounter counter;
    glStateCache.bindReadFramebuffer(framebuffer);
    EXPECT_THAT(callTexts(counter),
                ElementsAre(callText("glBindFramebufferEXT",
                                     {GL_READ_FRAMEBUFFER_EXT, double(framebuffer)})));
    glStateCache.bindReadFramebuffer(0);
}

TEST_F(GlStateTest, ForgettingTheCurrentProgramUnbindsIt) {
    const GLuint program = glCreateProgram();
    const GLuint shader = glCreateShader(GL_VERTEX_SHADER);
    const char* source = "void main() { gl_Position = vec4(0.0); }";
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    glAttachShader(program, shader);
    glLinkProgram(program);
    glDeleteShader(shader);
    // A current program is not unbound by glDeleteProgram, only marked for deletion, so here
    // forgetProgram has to run before the delete and call GL itself.
    glStateCache.useProgram(program);
    {
        GlCallCounter counter;
        glStateCache.forgetProgram(program + 1); // not the current one
        EXPECT_EQ(counter.total(), 0u);
        glStateCache.forgetProgram(program);
        EXPECT_THAT(callTexts(counter), ElementsAre(callText("glUseProgram", {0})));
    }
    glDeleteProgram(program);
    EXPECT_EQ(glStateCache.program, 0u);
    // A program that is marked for deletion but still current would give GL_TRUE here.
    EXPECT_EQ(glIsProgram(program), GL_FALSE); // deleted at once: no longer current
    EXPECT_THAT(differencesFromGl(glStateCache), IsEmpty());
}

} // namespace
} // namespace KyTest::gl_state_cache_forget_test
