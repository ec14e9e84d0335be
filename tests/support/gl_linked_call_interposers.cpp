// The linked OpenGL functions that the graphics layer calls, defined again in the test program so
// that a live KyTest::GlCallCounter records them. Each forwards to the GL library's function of
// the same name, counting or not; definitions in the program take precedence over the shared GL
// library's for every call the program makes.

#include "tests/support/gl_call_counter.h"

#include <GL/gl.h>

using KyTest::GlCallCounting::realGlFunction;
using KyTest::GlCallCounting::Recorder;

// KY_INTERPOSE(result, name, (parameters), (arguments))
#define KY_INTERPOSE(Result, name, params, args)                                                   \
    extern "C" GLAPI Result GLAPIENTRY name params {                                               \
        using Function = Result(GLAPIENTRY*) params;                                               \
        static const Function real = reinterpret_cast<Function>(realGlFunction(#name));            \
        Recorder{#name} args;                                                                      \
        return real args;                                                                          \
    }

// Each entry defines one GL function whose last list is used twice, once for the Recorder and once
// for the real call, so it must name the parameters in their own order. The Recorder keeps the
// arithmetic arguments alone: glBindTexture(GL_TEXTURE_2D, 5) is recorded as 3553, 5,
// glGenTextures(2, p) as 2, and glColor4fv with no arguments. The record is made before the real
// function runs. That function is looked up once, on the first call of each entry. A parameter
// list must agree with the declaration in GL/gl.h, or the extern "C" definition conflicts with it.
// Functions without parameters pass (void) and ().
KY_INTERPOSE(void, glEnable, (GLenum cap), (cap))
KY_INTERPOSE(void, glDisable, (GLenum cap), (cap))
KY_INTERPOSE(GLboolean, glIsEnabled, (GLenum cap), (cap))
KY_INTERPOSE(void, glEnableClientState, (GLenum array), (array))
KY_INTERPOSE(void, glDisableClientState, (GLenum array), (array))
KY_INTERPOSE(void, glColor4fv, (const GLfloat* v), (v))
KY_INTERPOSE(void, glClear, (GLbitfield mask), (mask))
KY_INTERPOSE(void, glClearColor, (GLclampf r, GLclampf g, GLclampf b, GLclampf a), (r, g, b, a))
KY_INTERPOSE(void, glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))
KY_INTERPOSE(void, glDepthMask, (GLboolean flag), (flag))
KY_INTERPOSE(void, glDepthFunc, (GLenum func), (func))
KY_INTERPOSE(void, glMatrixMode, (GLenum mode), (mode))
KY_INTERPOSE(void, glPushMatrix, (void), ())
KY_INTERPOSE(void, glPopMatrix, (void), ())
KY_INTERPOSE(void, glLoadIdentity, (void), ())
KY_INTERPOSE(void, glLoadMatrixf, (const GLfloat* m), (m))
KY_INTERPOSE(void, glMultMatrixf, (const GLfloat* m), (m))
KY_INTERPOSE(void, glRotatef, (GLfloat angle, GLfloat x, GLfloat y, GLfloat z), (angle, x, y, z))
KY_INTERPOSE(void, glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
KY_INTERPOSE(void, glScalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
KY_INTERPOSE(void, glOrtho,
             (GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f),
             (l, r, b, t, n, f))
KY_INTERPOSE(void, glActiveTexture, (GLenum texture), (texture))
KY_INTERPOSE(void, glClientActiveTexture, (GLenum texture), (texture))
KY_INTERPOSE(void, glBindTexture, (GLenum target, GLuint texture), (target, texture))
KY_INTERPOSE(void, glGenTextures, (GLsizei n, GLuint* textures), (n, textures))
KY_INTERPOSE(void, glDeleteTextures, (GLsizei n, const GLuint* textures), (n, textures))
KY_INTERPOSE(void, glViewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))
KY_INTERPOSE(void, glScissor, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))
KY_INTERPOSE(void, glDrawBuffer, (GLenum mode), (mode))
KY_INTERPOSE(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))
KY_INTERPOSE(void, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices),
             (mode, count, type, indices))
KY_INTERPOSE(void, glBlendFunc, (GLenum s, GLenum d), (s, d))
KY_INTERPOSE(void, glBlendEquation, (GLenum mode), (mode))
KY_INTERPOSE(void, glBlendColor, (GLclampf r, GLclampf g, GLclampf b, GLclampf a), (r, g, b, a))
KY_INTERPOSE(void, glAlphaFunc, (GLenum func, GLclampf ref), (func, ref))
KY_INTERPOSE(void, glMaterialfv, (GLenum face, GLenum pname, const GLfloat* v), (face, pname, v))
KY_INTERPOSE(void, glMateriali, (GLenum face, GLenum pname, GLint v), (face, pname, v))
KY_INTERPOSE(void, glColorMaterial, (GLenum face, GLenum mode), (face, mode))
KY_INTERPOSE(void, glPolygonOffset, (GLfloat factor, GLfloat units), (factor, units))
KY_INTERPOSE(void, glLineWidth, (GLfloat width), (width))
KY_INTERPOSE(void, glPointSize, (GLfloat size), (size))
KY_INTERPOSE(void, glShadeModel, (GLenum mode), (mode))
KY_INTERPOSE(void, glPixelStorei, (GLenum pname, GLint v), (pname, v))
KY_INTERPOSE(void, glFrontFace, (GLenum mode), (mode))
KY_INTERPOSE(void, glLightfv, (GLenum light, GLenum pname, const GLfloat* v), (light, pname, v))
KY_INTERPOSE(void, glLightf, (GLenum light, GLenum pname, GLfloat v), (light, pname, v))
KY_INTERPOSE(void, glLightModelfv, (GLenum pname, const GLfloat* v), (pname, v))
KY_INTERPOSE(void, glLightModeli, (GLenum pname, GLint v), (pname, v))
KY_INTERPOSE(void, glGetBooleanv, (GLenum pname, GLboolean* v), (pname, v))
KY_INTERPOSE(void, glGetIntegerv, (GLenum pname, GLint* v), (pname, v))
KY_INTERPOSE(void, glGetFloatv, (GLenum pname, GLfloat* v), (pname, v))
KY_INTERPOSE(void, glGetMaterialfv, (GLenum face, GLenum pname, GLfloat* v), (face, pname, v))
KY_INTERPOSE(void, glGetMaterialiv, (GLenum face, GLenum pname, GLint* v), (face, pname, v))
KY_INTERPOSE(void, glGetLightfv, (GLenum light, GLenum pname, GLfloat* v), (light, pname, v))
KY_INTERPOSE(void, glTexImage1D,
             (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLint border,
              GLenum format, GLenum type, const void* pixels),
             (target, level, internalFormat, width, border, format, type, pixels))
KY_INTERPOSE(void, glTexImage2D,
             (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
              GLint border, GLenum format, GLenum type, const void* pixels),
             (target, level, internalFormat, width, height, border, format, type, pixels))
KY_INTERPOSE(void, glTexSubImage2D,
             (GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height,
              GLenum format, GLenum type, const GLvoid* pixels),
             (target, level, x, y, width, height, format, type, pixels))

void KyTest::GlCallCounting::linkInterposers() {}
