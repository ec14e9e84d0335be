/*
 * Builds a small OpenGL window step by step: window class, window, device context, pixel format,
 * context, and last making that context current. The first step that fails leaves its function's
 * name in failure_ and ends the constructor, with the later handles still null. The destructor
 * relies on this and undoes just the steps that were reached.
 */
#include "tests/windows/wgl_test_window.h"

namespace {

const char* const windowClass = "ky_test_gl_window";

ATOM registerWindowClass() {
    WNDCLASSA description{};
    // The window keeps one device context for its whole life, so the one given the pixel format
    // stays the one drawn to.
    description.style = CS_OWNDC;
    description.lpfnWndProc = DefWindowProcA;
    description.hInstance = GetModuleHandleA(nullptr);
    description.lpszClassName = windowClass;
    return RegisterClassA(&description);
}

} // namespace

WglTestWindow::WglTestWindow() {
    // Registered once per process, however many windows are made: registering the same class name
    // again would fail.
    static const ATOM registered = registerWindowClass();
    if (!registered) {
        failure_ = "RegisterClassA";
        return;
    }
    // WS_VISIBLE is left out, so the window stays hidden.
    window_ = CreateWindowA(windowClass, "ky test",
                            WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 64, 64,
                            nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!window_) {
        failure_ = "CreateWindowA";
        return;
    }
    deviceContext_ = GetDC(window_);
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 32;
    format.cDepthBits = 24;
    format.cStencilBits = 8;
    // The chooser returns the nearest match, not necessarily the depths asked for. The format must
    // be set before wglCreateContext, which needs it on the device context.
    const int chosen = ChoosePixelFormat(deviceContext_, &format);
    if (!chosen || !SetPixelFormat(deviceContext_, chosen, &format)) {
        failure_ = "ChoosePixelFormat/SetPixelFormat";
        return;
    }
    context_ = wglCreateContext(deviceContext_);
    if (!context_) {
        failure_ = "wglCreateContext";
        return;
    }
    current_ = wglMakeCurrent(deviceContext_, context_) != 0;
    if (!current_)
        failure_ = "wglMakeCurrent";
}

// Runs in reverse order: the context is released from the thread before it is deleted, and the
// device context is given back while its window still exists.
WglTestWindow::~WglTestWindow() {
    if (current_)
        wglMakeCurrent(nullptr, nullptr);
    if (context_)
        wglDeleteContext(context_);
    if (deviceContext_)
        ReleaseDC(window_, deviceContext_);
    if (window_)
        DestroyWindow(window_);
}
