/*
 * Fills one process-wide table of WGL extension flags from the first device context available.
 * WglProbe prefers the caller's device context, then that of the current context, and only then
 * builds a hidden window with a temporary context. On each path the entry points are loaded, if
 * need be, before readExtensionsOf queries the string. The table is not frozen after the first
 * call: a later probe can rewrite the flags behind a reference already handed out.
 */
#include "win32/wgl_probe.h"

#include "gfx/binding/wgl_entry_points.h"

namespace {

const char* const dummyClass = "ky_wgl_dummy";

WglExtensionTable& wglExtensionTable() {
    static WglExtensionTable table;
    return table;
}

WglEntryPoints resolvedWglEntryPoints() {
    WglEntryPoints resolved;
    resolved.getExtensionsString = KyGl::wglGetExtensionsStringARB != nullptr;
    resolved.swapInterval = KyGl::wglSwapIntervalEXT != nullptr;
    resolved.getSwapInterval = KyGl::wglGetSwapIntervalEXT != nullptr;
    resolved.createContextAttribs = KyGl::wglCreateContextAttribsARB != nullptr;
    resolved.getPixelFormatAttribiv = KyGl::wglGetPixelFormatAttribivARB != nullptr;
    resolved.getPixelFormatAttribfv = KyGl::wglGetPixelFormatAttribfvARB != nullptr;
    resolved.choosePixelFormat = KyGl::wglChoosePixelFormatARB != nullptr;
    return resolved;
}

// Without the query function the table is left alone, so flags from an earlier probe survive.
void readExtensionsOf(HDC deviceContext) {
    if (KyGl::wglGetExtensionsStringARB == nullptr)
        return;
    readWglExtensions(KyGl::wglGetExtensionsStringARB(deviceContext), resolvedWglEntryPoints(),
                      wglExtensionTable());
}

// A temporary context on a device context with a plain 16-bit format; made current while it lives,
// the previous binding restored at its end.
class TemporaryContext {
public:
    explicit TemporaryContext(HDC deviceContext)
        : previousContext_(wglGetCurrentContext()), previousDeviceContext_(wglGetCurrentDC()) {
        PIXELFORMATDESCRIPTOR descriptor{};
        descriptor.nSize = sizeof descriptor;
        descriptor.nVersion = 1;
        descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
        descriptor.iPixelType = PFD_TYPE_RGBA;
        descriptor.cColorBits = 16;
        const int format = ChoosePixelFormat(deviceContext, &descriptor);
        // Windows lets a window's pixel format be set only once, which is why this needs a
        // throw-away window. The early return leaves context_ null and current_ false, and the
        // destructor then does nothing.
        if (format == 0 || !SetPixelFormat(deviceContext, format, &descriptor))
            return;
        context_ = wglCreateContext(deviceContext);
        current_ = context_ != nullptr && wglMakeCurrent(deviceContext, context_);
    }
    ~TemporaryContext() {
        // The old binding comes back first, so the context is no longer current when it is
        // deleted. If there was no previous context, the null handle simply unbinds.
        if (current_)
            wglMakeCurrent(previousDeviceContext_, previousContext_);
        if (context_ != nullptr)
            wglDeleteContext(context_);
    }
    TemporaryContext(const TemporaryContext&) = delete;
    TemporaryContext& operator=(const TemporaryContext&) = delete;

    bool current() const { return current_; }

private:
    HGLRC previousContext_;
    HDC previousDeviceContext_;
    HGLRC context_ = nullptr;
    bool current_ = false;
};

void probeWithDummyWindow() {
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass{};
    // CS_OWNDC gives the window a device context of its own for its whole life, so the GetDC below
    // needs no ReleaseDC.
    windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_OWNDC;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = dummyClass;
    if (!RegisterClassA(&windowClass))
        return;
    const HWND window = CreateWindowA(dummyClass, "blah",
                                      WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                      CW_USEDEFAULT, CW_USEDEFAULT, 50, 50, nullptr, nullptr,
                                      instance, nullptr);
    if (window != nullptr) {
        ShowWindow(window, SW_HIDE);
        const HDC deviceContext = GetDC(window);
        if (deviceContext != nullptr) {
            // Lives until the end of this block, so the context is deleted before DestroyWindow
            // takes its device context away.
            const TemporaryContext context(deviceContext);
            if (context.current()) {
                // WGL resolves extension functions only while a context is current, hence the load
                // at this point.
                loadWglEntryPoints();
                readExtensionsOf(deviceContext);
            }
        }
        DestroyWindow(window);
    }
    // The class can go only after its window is destroyed; removing it lets a later probe register
    // the same name again.
    UnregisterClassA(dummyClass, instance);
}

} // namespace

const WglExtensionTable& WglProbe(HDC deviceContext) {
    if (deviceContext != nullptr) {
        if (KyGl::wglGetExtensionsStringARB == nullptr)
            loadWglEntryPoints();
        readExtensionsOf(deviceContext);
        return wglExtensionTable();
    }
    // With a context current its own device context answers: the entry points are fetched from it
    // when none were yet, and no window is made.
    const HDC currentDeviceContext = wglGetCurrentDC();
    if (wglGetCurrentContext() != nullptr && currentDeviceContext != nullptr) {
        if (KyGl::wglGetExtensionsStringARB == nullptr)
            loadWglEntryPoints();
        readExtensionsOf(currentDeviceContext);
        return wglExtensionTable();
    }
    probeWithDummyWindow();
    return wglExtensionTable();
}
