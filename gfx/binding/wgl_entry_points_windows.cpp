/*
 * Defines the WGL function pointers and fills them by name. The global loadWglEntryPoints passes
 * Ky::resolveGlProc to the overload in Ky, which overwrites every pointer on each call, so a
 * second load replaces the results of the first.
 */
#include "gfx/binding/wgl_entry_points.h"

namespace KyGl {

PFNWGLGETEXTENSIONSSTRINGARBPROC wglGetExtensionsStringARB = nullptr;
PFNWGLSWAPINTERVALEXTPROC wglSwapIntervalEXT = nullptr;
PFNWGLGETSWAPINTERVALEXTPROC wglGetSwapIntervalEXT = nullptr;
PFNWGLCREATECONTEXTATTRIBSARBPROC wglCreateContextAttribsARB = nullptr;
PFNWGLGETPIXELFORMATATTRIBIVARBPROC wglGetPixelFormatAttribivARB = nullptr;
PFNWGLGETPIXELFORMATATTRIBFVARBPROC wglGetPixelFormatAttribfvARB = nullptr;
PFNWGLCHOOSEPIXELFORMATARBPROC wglChoosePixelFormatARB = nullptr;

} // namespace KyGl

namespace {

// The cast takes its type from the pointer and not from the name, so a name paired with the wrong
// pointer still compiles and goes wrong only when the entry point is called.
template <typename Pointer>
void load(Pointer& pointer, Ky::GlProcResolver resolver, const char* name) {
    pointer = reinterpret_cast<Pointer>(resolver(name));
}

} // namespace

namespace Ky {

void loadWglEntryPoints(GlProcResolver resolver) {
    load(KyGl::wglGetExtensionsStringARB, resolver, "wglGetExtensionsStringARB");
    load(KyGl::wglSwapIntervalEXT, resolver, "wglSwapIntervalEXT");
    load(KyGl::wglGetSwapIntervalEXT, resolver, "wglGetSwapIntervalEXT");
    load(KyGl::wglCreateContextAttribsARB, resolver, "wglCreateContextAttribsARB");
    load(KyGl::wglGetPixelFormatAttribivARB, resolver, "wglGetPixelFormatAttribivARB");
    load(KyGl::wglGetPixelFormatAttribfvARB, resolver, "wglGetPixelFormatAttribfvARB");
    load(KyGl::wglChoosePixelFormatARB, resolver, "wglChoosePixelFormatARB");
}

} // namespace Ky

void loadWglEntryPoints() {
    Ky::loadWglEntryPoints(Ky::resolveGlProc);
}
