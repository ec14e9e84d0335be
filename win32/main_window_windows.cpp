/*
 * Makes the program's window in a fixed order: window class, display mode, window, pixel format,
 * OpenGL context, swap interval, and showing it if it is full-screen. Each finished step is
 * recorded in one shared MainWindow, and shutdownWindow undoes exactly what is recorded there. The
 * same function therefore serves both the normal end and a failure halfway through creation. The
 * choice of pixel format is left to choosePixelFormat, which receives the driver calls as
 * callbacks.
 */
#include "win32/main_window.h"

#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"
#include "gfx/binding/wgl_entry_points.h"
#include "win32/display_change.h"
#include "win32/pixel_format_choice.h"
#include "win32/resource_ids.h"
#include "win32/wgl_probe.h"
#include "win32/window_procedure.h"

#include <stdexcept>

namespace {

// The single record that createMainWindow fills, shutdownWindow empties and mainWindow hands out
// read-only.
MainWindow& theMainWindow() {
    static MainWindow window;
    return window;
}

// Passed to SetPixelFormat in every case, and to ChoosePixelFormat without the pixel-format
// extension.
PIXELFORMATDESCRIPTOR legacyPixelFormat() {
    PIXELFORMATDESCRIPTOR descriptor{};
    descriptor.nSize = sizeof descriptor;
    descriptor.nVersion = 1;
    descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    descriptor.iPixelType = PFD_TYPE_RGBA;
    descriptor.cColorBits = 24;
    descriptor.cDepthBits = 16;
    return descriptor;
}

HICON programIcon(HINSTANCE instance, int size) {
    return static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(KY_PROGRAM_ICON), IMAGE_ICON,
                                         size, size, LR_DEFAULTSIZE));
}

void registerWindowClass(HINSTANCE instance, const std::string& title) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    // CS_OWNDC gives the window a device context of its own for its whole life. The context stored
    // in MainWindow stays valid until the window is destroyed and needs no ReleaseDC.
    windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_OWNDC;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = programIcon(instance, 0);
    windowClass.hIconSm = programIcon(instance, 16);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = title.c_str();
    // A second window of the same program finds the class registered already.
    if (!RegisterClassExA(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw std::runtime_error("Failed to register window class");
}

void changeDisplayMode(const LaunchSettings& settings) {
    DEVMODEA mode{};
    mode.dmSpecVersion = DM_SPECVERSION;
    mode.dmSize = sizeof mode;
    mode.dmDriverExtra = 0;
    // Windows reads only the members flagged here, so a member that is filled in but not flagged
    // would be ignored.
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    mode.dmBitsPerPel = static_cast<DWORD>(settings.bitsPerPixel);
    mode.dmPelsWidth = static_cast<DWORD>(settings.width);
    mode.dmPelsHeight = static_cast<DWORD>(settings.height);
    mode.dmDisplayFrequency = static_cast<DWORD>(settings.refreshRate);
    // CDS_FULLSCREEN makes the change temporary: it is not written to the registry, which is why
    // shutdownWindow can return to the stored mode.
    const LONG result = ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN);
    if (const std::optional<std::string> failure = displayChangeFailure(result))
        throw std::runtime_error(*failure);
}

// For failures once state has been recorded. The text is a literal, so it is unaffected by the
// undoing before the throw.
[[noreturn]] void failAfterUndoing(const char* text) {
    shutdownWindow();
    throw std::runtime_error(text);
}

int choosePixelFormatOf(HDC deviceContext, std::int32_t samples) {
    const PixelFormatChooser choose = [deviceContext](const WglAttribList& attributes) {
        int format = 0;
        UINT count = 0;
        PixelFormatAnswer answer;
        // Asks for at most one format, the driver's best match. The call can succeed and still
        // find none, so count is passed on together with the format.
        answer.succeeded = KyGl::wglChoosePixelFormatARB(deviceContext, attributes.data(), nullptr,
                                                         1, &format, &count) != FALSE;
        answer.format = format;
        answer.count = count;
        return answer;
    };
    const LegacyPixelFormatChooser chooseLegacy = [deviceContext] {
        const PIXELFORMATDESCRIPTOR descriptor = legacyPixelFormat();
        return ChoosePixelFormat(deviceContext, &descriptor);
    };
    const PixelFormatChoice choice = choosePixelFormat(
        WglCapabilities::of(WglProbe(nullptr)), samples, choose, chooseLegacy);
    // The setting is only ever withdrawn, here and for disableSrgb in createMainWindow, so neither
    // place can undo the other's refusal.
    if (!choice.srgbFramebufferAllowed)
        setSrgbFramebufferAllowed(false);
    return choice.format;
}

HGLRC createContext(HDC deviceContext) {
    if (WglCapabilities::of(WglProbe(nullptr)).createContext) {
        // Asks for OpenGL 2.1; the 0 ends the list of pairs. If the driver refuses, the plain
        // wglCreateContext below is tried, and only its failure is reported as null.
        const int attributes[] = {WGL_CONTEXT_MAJOR_VERSION_ARB, 2, WGL_CONTEXT_MINOR_VERSION_ARB,
                                  1, 0};
        if (const HGLRC context =
                KyGl::wglCreateContextAttribsARB(deviceContext, nullptr, attributes))
            return context;
    }
    return wglCreateContext(deviceContext);
}

} // namespace

const MainWindow& mainWindow() {
    return theMainWindow();
}

void createMainWindow(HINSTANCE instance, const LaunchSettings& settings, const std::string& title) {
    registerWindowClass(instance, title);
    const bool changesMode = settings.windowMode == fullscreenVideoMode;
    if (changesMode) {
        changeDisplayMode(settings);
        // Set only after the change succeeded. When changeDisplayMode throws there is nothing to
        // restore, so it need not go through failAfterUndoing.
        theMainWindow().displayModeChanged = true;
    }

    const bool windowedMode = settings.windowMode == windowed;
    const DWORD style = (windowedMode ? WS_OVERLAPPEDWINDOW : WS_POPUP) | WS_CLIPSIBLINGS |
                        WS_CLIPCHILDREN;
    const DWORD extendedStyle = windowedMode ? WS_EX_APPWINDOW | WS_EX_WINDOWEDGE : WS_EX_APPWINDOW;
    // The settings give the client size, while CreateWindowExA wants the outer size.
    // AdjustWindowRectEx moves left and top below 0 to make room for the frame, hence the
    // differences in the call. A WS_POPUP window has no frame and keeps its size.
    RECT frame{0, 0, settings.width, settings.height};
    AdjustWindowRectEx(&frame, style, FALSE, extendedStyle);
    const HWND window = CreateWindowExA(extendedStyle, title.c_str(), title.c_str(), style,
                                        settings.x, settings.y, frame.right - frame.left,
                                        frame.bottom - frame.top, nullptr, nullptr, instance,
                                        nullptr);
    // main.window is still null at this point, so the undoing only restores a changed display
    // mode.
    if (window == nullptr)
        failAfterUndoing("Failed to create window");

    MainWindow& main = theMainWindow();
    // Recorded before the next steps, so that a failure in any of them destroys the window.
    main.window = window;
    main.windowMode = settings.windowMode;
    main.samples = settings.samples;
    main.deviceContext = GetDC(window);

    const int format = choosePixelFormatOf(main.deviceContext, settings.samples);
    if (format == 0)
        failAfterUndoing("No valid pixel formats found");
    if (settings.disableSrgb)
        setSrgbFramebufferAllowed(false);
    // The format must be set before a context is created for the device context, and Windows
    // accepts it only once per window. A different format therefore needs a new window.
    const PIXELFORMATDESCRIPTOR descriptor = legacyPixelFormat();
    if (!SetPixelFormat(main.deviceContext, format, &descriptor))
        failAfterUndoing("Failed to set pixel format");
    main.context = createContext(main.deviceContext);
    if (main.context == nullptr)
        failAfterUndoing("Failed to create OpenGL context");
    // OpenGL calls act on the current context, so the viewport, the scissor box and the swap
    // interval have to come after this.
    if (!wglMakeCurrent(main.deviceContext, main.context))
        failAfterUndoing("Failed to set OpenGL context");

    glViewport(0, 0, settings.width, settings.height);
    glScissor(0, 0, settings.width, settings.height);
    if (WglCapabilities::of(WglProbe(nullptr)).swapControl)
        KyGl::wglSwapIntervalEXT(settings.swapInterval);

    if (!windowedMode) {
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
        // ShowCursor changes a counter instead of a flag. cursorHidden records this one decrement
        // so that shutdownWindow balances it exactly once.
        ShowCursor(FALSE);
        main.cursorHidden = true;
    }
}

// Each part is guarded by its own record and resets it, so a second call finds nothing to do. The
// context goes before the window whose device context it uses.
void shutdownWindow() {
    MainWindow& main = theMainWindow();
    if (main.context != nullptr) {
        // The context is detached from the thread before it is deleted.
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(main.context);
        main.context = nullptr;
    }
    if (main.window != nullptr) {
        DestroyWindow(main.window);
        main.window = nullptr;
        // The device context belonged to the window and vanished with it, so the handle is only
        // forgotten.
        main.deviceContext = nullptr;
    }
    if (main.displayModeChanged) {
        // A null mode returns the display to the settings stored in the registry.
        ChangeDisplaySettingsA(nullptr, 0);
        main.displayModeChanged = false;
    }
    if (main.cursorHidden) {
        ShowCursor(TRUE);
        main.cursorHidden = false;
    }
}
