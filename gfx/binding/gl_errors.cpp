/*
 * Turns GL error codes into their symbolic names and prints them. The stream operator takes its
 * text from glErrorName, so a code outside the switch still prints, as the fallback text.
 */
#include "gfx/binding/gl_errors.h"

#include <GL/glext.h>

#include <ostream>

const char* glErrorName(GLenum code) {
    switch (code) {
    case GL_NO_ERROR:
        return "GL_NO_ERROR";
    case GL_INVALID_ENUM:
        return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE:
        return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION:
        return "GL_INVALID_OPERATION";
    case GL_STACK_OVERFLOW:
        return "GL_STACK_OVERFLOW";
    case GL_STACK_UNDERFLOW:
        return "GL_STACK_UNDERFLOW";
    case GL_OUT_OF_MEMORY:
        return "GL_OUT_OF_MEMORY";
    // The core GL_INVALID_FRAMEBUFFER_OPERATION has the same value, so that error prints with the
    // EXT suffix too.
    case GL_INVALID_FRAMEBUFFER_OPERATION_EXT:
        return "GL_INVALID_FRAMEBUFFER_OPERATION_EXT";
    case GL_TABLE_TOO_LARGE:
        return "GL_TABLE_TOO_LARGE";
    default:
        return "unknown OpenGL error";
    }
}

int checkGlError() {
    return 0;
}

namespace Ky {

std::ostream& operator<<(std::ostream& out, GlError error) {
    if (error.code == GL_NO_ERROR)
        return out;
    return out << glErrorName(error.code) << '\n' << std::flush;
}

} // namespace Ky
