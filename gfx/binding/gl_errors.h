#pragma once
// Names of OpenGL error codes and the layer's error check.

#include <GL/gl.h>

#include <iosfwd>

// The name of a GL error code ("GL_INVALID_ENUM"), "unknown OpenGL error" for a code it does not
// know.
const char* glErrorName(GLenum code);

// The layer's error check after GL work. GL errors are not queried: it reports no error (0).
int checkGlError();

namespace Ky {

// A GL error code for printing; a distinct type so that printing plain unsigned numbers is not
// affected.
struct GlError {
    GLenum code;
};

// Writes nothing for GL_NO_ERROR; otherwise the code's name and a newline, then flushes.
std::ostream& operator<<(std::ostream& out, GlError error);

} // namespace Ky
