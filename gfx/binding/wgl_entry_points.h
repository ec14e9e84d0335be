#pragma once
// The WGL extension entry points (Windows only), which choose pixel formats, create versioned
// contexts and set the swap interval. Like every GL entry point they are fetched with
// wglGetProcAddress while a context is current and stay null when the driver lacks them; callers
// look at the WGL extension table before they call one. loadGlEntryPoints resolves them again on
// the context it loads, so from then on they belong to that context.

#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_entry_points.h"

#include <windows.h>

#include <GL/wglext.h>

namespace KyGl {

extern PFNWGLGETEXTENSIONSSTRINGARBPROC wglGetExtensionsStringARB;
extern PFNWGLSWAPINTERVALEXTPROC wglSwapIntervalEXT;
extern PFNWGLGETSWAPINTERVALEXTPROC wglGetSwapIntervalEXT;
extern PFNWGLCREATECONTEXTATTRIBSARBPROC wglCreateContextAttribsARB;
extern PFNWGLGETPIXELFORMATATTRIBIVARBPROC wglGetPixelFormatAttribivARB;
extern PFNWGLGETPIXELFORMATATTRIBFVARBPROC wglGetPixelFormatAttribfvARB;
extern PFNWGLCHOOSEPIXELFORMATARBPROC wglChoosePixelFormatARB;

} // namespace KyGl

namespace Ky {

// Resolves the seven entry points above through resolver, in the order declared; a missing one
// becomes null.
void loadWglEntryPoints(GlProcResolver resolver);

} // namespace Ky

// Resolves them with wglGetProcAddress; needs a current context.
void loadWglEntryPoints();
