/*
 * Checks how OpenGL error codes become text, by name lookup and by stream output, and that the
 * error check returns 0 when no error is pending. Codes outside the known set share one fallback
 * text.
 */
#include "gfx/binding/gl_errors.h"

#include <GL/glext.h>
#include <gtest/gtest.h>

#include <sstream>

namespace gl_errors_test {

namespace {

TEST(GlErrorName, NamesEveryKnownCode) {
    const std::pair<GLenum, const char*> cases[] = {
        {0, "GL_NO_ERROR"},
        {0x0500, "GL_INVALID_ENUM"},
        {0x0501, "GL_INVALID_VALUE"},
        {0x0502, "GL_INVALID_OPERATION"},
        {0x0503, "GL_STACK_OVERFLOW"},
        {0x0504, "GL_STACK_UNDERFLOW"},
        {0x0505, "GL_OUT_OF_MEMORY"},
        {0x0506, "GL_INVALID_FRAMEBUFFER_OPERATION_EXT"},
        {0x8031, "GL_TABLE_TOO_LARGE"},
        {0x0507, "unknown OpenGL error"},
        {0xFFFFFFFFu, "unknown OpenGL error"},
    };
    for (const auto& [code, name] : cases)
        EXPECT_STREQ(glErrorName(code), name) << std::hex << code;
}

TEST(GlErrorName, PrintingWritesNameAndNewlineButNothingForNoError) {
    std::ostringstream out;
    out << Ky::GlError{GL_NO_ERROR};
    EXPECT_EQ(out.str(), "");
    // Each error writes its own line, so two chained errors give two lines. The stream is still
    // empty here because `GL_NO_ERROR` wrote nothing, not even a newline.
    out << Ky::GlError{GL_OUT_OF_MEMORY} << Ky::GlError{0x1234};
    EXPECT_EQ(out.str(), "GL_OUT_OF_MEMORY\nunknown OpenGL error\n");
}

TEST(CheckGlError, ReportsNoError) {
    EXPECT_EQ(checkGlError(), 0);
}

} // namespace

} // namespace gl_errors_test
