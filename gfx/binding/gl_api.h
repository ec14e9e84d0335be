#pragma once
// The one header through which every file of the player reaches OpenGL.
//
// Functions that the system's GL library exports and <GL/gl.h> declares (OpenGL 1.0 to 1.3 on
// Linux) are called linked, as declared there. Every later function is resolved at run time by
// loadGlEntryPoints (gfx/binding/gl_entry_points.h) into a function pointer named exactly like the
// entry point, so that loaded and linked functions are called alike: glBindBuffer(...) calls the
// driver's glBindBuffer through the pointer KyGl::glBindBuffer.
//
// The pointers live in namespace KyGl rather than in the global namespace: a global data symbol
// named like a function that libGL exports would interpose on that function for every other
// shared object of the process. The using-directive below makes them callable unqualified. A
// pointer is null until loaded and stays null when the driver lacks the function, so callers
// test the OpenGL version or the feature flag (gfx/binding/gl_features.h) before they call it.
//
// <GL/glext.h> is included without GL_GLEXT_PROTOTYPES: it only supplies the constants and the
// PFN... pointer types.

// On Windows the GL headers include <windows.h> unless the three macros they take from it are
// defined, and <windows.h> costs more to compile than all the rest of most files (besides defining
// macros such as near and far that swallow names of that spelling). So they are defined here as
// <windows.h> defines them, for the GL headers alone.
#if defined(_WIN32) && !defined(APIENTRY)
#define APIENTRY __stdcall
#define WINGDIAPI __declspec(dllimport)
#define CALLBACK __stdcall
#define KY_GL_WINDOWS_MACROS
#endif

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#ifdef KY_GL_WINDOWS_MACROS
#undef APIENTRY
#undef WINGDIAPI
#undef CALLBACK
#undef KY_GL_WINDOWS_MACROS
#endif

namespace KyGl {

#define KY_GL_ENTRY(group, type, name) extern type name;
#include "gfx/binding/gl_entry_points.inc"
#undef KY_GL_ENTRY

} // namespace KyGl

using namespace KyGl;
