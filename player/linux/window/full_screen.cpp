#include "player/linux/window/full_screen.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

constexpr const char* windowedPlaceKey = "ky.windowedPlace";
constexpr Uint32 fullscreenBits = SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP;

// The window's X connection and id; false when the window is not an X window.
bool x11Window(SDL_Window* window, Display*& display, ::Window& id) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    display = info.info.x11.display;
    id = info.info.x11.window;
    return true;
}

// Whether a window manager announces itself on the root window of the window's screen, as every
// window manager that carries out full-screen requests does.
bool windowManagerRuns(Display* display, ::Window id) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, id, &attributes) == 0)
        return false;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) // no client has ever named it
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* value = nullptr;
    const int status = XGetWindowProperty(display, attributes.root, check, 0, 1, False, XA_WINDOW,
                                          &type, &format, &count, &remaining, &value);
    if (value != nullptr)
        XFree(value);
    return status == Success && type == XA_WINDOW && format == 32 && count == 1;
}

void placeWindow(Display* display, ::Window id, const SDL_Rect& box) {
    XMoveResizeWindow(display, id, box.x, box.y, static_cast<unsigned>(box.w),
                      static_cast<unsigned>(box.h));
    XRaiseWindow(display, id);
    XFlush(display);
}

} // namespace

void keepWindowedPlace(SDL_Window* window, WindowedPlace& place) {
    SDL_SetWindowData(window, windowedPlaceKey, &place);
}

void setWindowFullscreen(SDL_Window* window, Uint32 flags) {
    const bool wasFullscreen = (SDL_GetWindowFlags(window) & fullscreenBits) != 0;
    auto* place = static_cast<WindowedPlace*>(SDL_GetWindowData(window, windowedPlaceKey));
    if (place != nullptr && !wasFullscreen && flags != 0) {
        SDL_GetWindowPosition(window, &place->box.x, &place->box.y);
        SDL_GetWindowSize(window, &place->box.w, &place->box.h);
        place->known = true;
    }
    SDL_SetWindowFullscreen(window, flags);

    Display* display = nullptr;
    ::Window id = 0;
    if (!x11Window(window, display, id) || windowManagerRuns(display, id))
        return;
    if (flags != 0) {
        // SDL already draws at the display's size: the window takes the display's place.
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &bounds) == 0)
            placeWindow(display, id, bounds);
    } else if (wasFullscreen && place != nullptr && place->known) {
        // SDL hears of the window's size from the X server and resizes the picture to it.
        placeWindow(display, id, place->box);
    }
}
