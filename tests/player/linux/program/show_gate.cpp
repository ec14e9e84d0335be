/*
 * Holds back a window's appearance by selecting redirection on the root window, so that a map
 * request arrives here as an event instead of taking effect. One connection carries everything:
 * each wait takes events off its queue through nextEvent and drops those it does not want. The id
 * from awaitShowRequest goes to show, then to nameChangesUntilGone.
 */
#include "tests/player/linux/program/show_gate.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <stdexcept>

namespace FrontEndTest {

ShowGate::ShowGate(const VirtualDisplay& display)
    : connection_(XOpenDisplay(display.name().c_str())) {
    if (connection_ == nullptr)
        throw std::runtime_error("cannot connect to " + display.name());
    netName_ = XInternAtom(connection_, "_NET_WM_NAME", False);
    // Only one client may take the requests: were a window manager running, Xlib would end the
    // test program with its error (BadAccess).
    XSelectInput(connection_, DefaultRootWindow(connection_),
                 SubstructureRedirectMask | SubstructureNotifyMask);
    // Waits until the server has handled the selection, so a program started after construction
    // cannot map a window unnoticed.
    XSync(connection_, False);
}

ShowGate::~ShowGate() {
    XCloseDisplay(connection_);
}

bool ShowGate::nextEvent(Clock::time_point deadline, int& type, unsigned long& window,
                         bool& named) {
    while (XPending(connection_) == 0) {
        // Rounds down to whole milliseconds: less than 1 ms left counts as expired, though events
        // already queued are still returned.
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd readable{ConnectionNumber(connection_), POLLIN, 0};
        ::poll(&readable, 1, static_cast<int>(left.count()));
    }
    XEvent event;
    XNextEvent(connection_, &event);
    type = event.type;
    window = event.xany.window;
    named = false;
    if (event.type == MapRequest) {
        // For a redirected request xany.window holds the parent, so the id comes from the event's
        // own field.
        window = event.xmaprequest.window;
    } else if (event.type == DestroyNotify) {
        window = event.xdestroywindow.window;
    } else if (event.type == PropertyNotify) {
        named = event.xproperty.atom == XA_WM_NAME || event.xproperty.atom == netName_;
    }
    return true;
}

unsigned long ShowGate::awaitShowRequest(milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    int type = 0;
    unsigned long window = 0;
    bool named = false;
    while (nextEvent(deadline, type, window, named)) {
        if (type == MapRequest)
            return window;
    }
    return 0;
}

void ShowGate::show(unsigned long window) {
    // The window cannot go meanwhile: its program waits for it to show.
    XSelectInput(connection_, window, PropertyChangeMask);
    // Not redirected again, because this connection is the one that selected the redirection.
    XMapWindow(connection_, window);
    XFlush(connection_);
}

int ShowGate::nameChangesUntilGone(unsigned long window, milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    int changes = 0;
    int type = 0;
    unsigned long from = 0;
    bool named = false;
    while (nextEvent(deadline, type, from, named)) {
        if (from != window)
            continue;
        // Reported through the root's SubstructureNotifyMask; PropertyChangeMask on the window
        // would not bring it.
        if (type == DestroyNotify)
            return changes;
        if (named)
            ++changes;
    }
    return -1;
}

} // namespace FrontEndTest
