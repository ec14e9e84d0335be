/*
 * Wraps the base fixture's steps: this set-up runs after the base has made GL usable, and the
 * closing error check runs before the base tear-down makes GL calls that could add errors.
 */
#include "tests/support/gl_render_test.h"

#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"
#include "gfx/state/gl_state_cache.h"

namespace KyTest {

void GlRenderTest::SetUp() {
    GlStateTest::SetUp();
    // A skip or fatal failure in the base SetUp returns from that function alone, so this one has
    // to stop here itself before it touches GL.
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_TRUE(hasFramebufferObjects());
    glStateCache.setMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glStateCache.setColor4f(1, 1, 1, 1);
    glStateCache.useProgram(0);
    while (glGetError() != GL_NO_ERROR) {
    }
}

void GlRenderTest::TearDown() {
    if (!IsSkipped()) {
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    GlStateTest::TearDown();
}

} // namespace KyTest
