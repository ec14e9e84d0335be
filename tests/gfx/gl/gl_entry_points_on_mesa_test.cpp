// The entry points loaded on the real context: every used group is there and the functions work.

#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_entry_points.h"
#include "gfx/binding/gl_features.h"
#include "tests/support/gl_fixture.h"

#include <gtest/gtest.h>

namespace gl_entry_points_on_mesa_test {

namespace {

using GlEntryPointsOnMesa = KyTest::GlTest;

TEST_F(GlEntryPointsOnMesa, FunctionsOfEveryUsedGroupAreLoaded) {
    // These asserts end the test early, because a driver without version 2.0 or these extensions
    // need not offer the functions checked below.
    ASSERT_TRUE(glVersion().atLeast(2, 0));
    ASSERT_TRUE(hasFramebufferObjects());
    ASSERT_TRUE(hasGlExtension(Ky::GlExtension::ExtDirectStateAccess));
    EXPECT_NE(glBlendFuncSeparate, nullptr);
    EXPECT_NE(glBindBuffer, nullptr);
    EXPECT_NE(glMapBuffer, nullptr);
    EXPECT_NE(glCreateShader, nullptr);
    EXPECT_NE(glUseProgram, nullptr);
    EXPECT_NE(glVertexAttribPointer, nullptr);
    EXPECT_NE(glUniformMatrix4x3fv, nullptr);
    EXPECT_NE(glGetStringi, nullptr);
    EXPECT_NE(glBindFramebufferEXT, nullptr);
    EXPECT_NE(glGenerateMipmapEXT, nullptr);
    EXPECT_NE(glBlitFramebufferEXT, nullptr);
    EXPECT_NE(glVertexAttribDivisorARB, nullptr);
    EXPECT_NE(glEnableIndexedEXT, nullptr);
    EXPECT_NE(glBindMultiTextureEXT, nullptr);
    EXPECT_NE(glNamedBufferDataEXT, nullptr);
    EXPECT_NE(glMapNamedBufferRangeEXT, nullptr);
    EXPECT_NE(glMapBufferRange, nullptr);
    EXPECT_NE(glTexStorage2D, nullptr);
}

TEST_F(GlEntryPointsOnMesa, LoadedFunctionsWork) {
    // Each glGetError call clears one recorded error, so errors of earlier code are drained here;
    // the check at the end then speaks for this test alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    ASSERT_NE(buffer, 0u);
    const float data[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    // The named call fills the buffer without binding it. It also turns the name from glGenBuffers
    // into a buffer object, without which glIsBuffer would give GL_FALSE.
    glNamedBufferDataEXT(buffer, sizeof data, data, GL_STATIC_DRAW);
    float back[4] = {};
    // The bytes come back unchanged, so element 2 can be compared exactly with 3.0f.
    glGetNamedBufferSubDataEXT(buffer, 0, sizeof back, back);
    EXPECT_EQ(back[2], 3.0f);
    EXPECT_EQ(glIsBuffer(buffer), GL_TRUE);
    glDeleteBuffers(1, &buffer);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace

} // namespace gl_entry_points_on_mesa_test
