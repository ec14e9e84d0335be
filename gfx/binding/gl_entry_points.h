#pragma once
// Resolving the OpenGL entry points listed in gfx/binding/gl_entry_points.inc into the pointers of
// gfx/binding/gl_api.h.

namespace Ky {

// A resolved entry point, as the platform's resolver returns it; null when the driver lacks it.
using GlProc = void (*)();
// Looks an entry point up by name.
using GlProcResolver = GlProc (*)(const char* name);

// The number of entry points in the list (476).
extern const unsigned glLoadedEntryPointCount;

// The platform's resolver: glXGetProcAddressARB (gl_entry_points_posix.cpp), or wglGetProcAddress
// (gl_entry_points_windows.cpp), which answers null for a name the driver lacks.
GlProc resolveGlProc(const char* name);

// Fills every pointer with what `resolver` returns for its name (null included); nothing is
// tested. Then the window system's own entry points are resolved again through `resolver`, so
// that they belong to the current context (loadWindowSystemEntryPoints). Afterwards, on a context
// below OpenGL 1.5 that offers GL_ARB_vertex_buffer_object, the eleven buffer functions are
// looked up again under their ARB names into the same pointers; this is the first use of the
// OpenGL version and the feature table.
void loadGlEntryPoints(GlProcResolver resolver);

// The window system's extension entry points: the seven WGL ones on Windows
// (gfx/binding/wgl_entry_points.h), none with GLX.
void loadWindowSystemEntryPoints(GlProcResolver resolver);

} // namespace Ky

// Loads every entry point through the platform's resolver; needs a current context.
void loadGlEntryPoints();
// The loader's counterpart; there is nothing to undo.
void unloadGlEntryPoints();
