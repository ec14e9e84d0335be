#pragma once
// A virtual display's windows held from showing until the test lets them: an X connection of the
// test's own that takes the display's requests to show (map) a window, as a window manager does
// (none may run on the display meanwhile). A program that shows its window waits for it to be
// shown (SDL does), so the test knows where the program is while it holds the request. Xlib's
// headers stay in its own source, as the screen reader's do.

#include "tests/player/linux/program/program_test_support.h"

struct _XDisplay;

namespace FrontEndTest {

class ShowGate {
public:
    // Takes the display's requests to show; throws std::runtime_error when it cannot connect.
    explicit ShowGate(const VirtualDisplay& display);
    ~ShowGate();
    ShowGate(const ShowGate&) = delete;
    ShowGate& operator=(const ShowGate&) = delete;

    // The window (its X id) that asks to be shown next, once it asks; 0 when none asked within
    // timeout.
    unsigned long awaitShowRequest(milliseconds timeout);
    // Shows the window that asked, and notes each change of its name (its title) from now on.
    void show(unsigned long window);
    // Waits until the window shown is destroyed (its program ended); the number of times its name
    // was set since it was shown, or -1 when it was not destroyed within timeout.
    int nameChangesUntilGone(unsigned long window, milliseconds timeout);

private:
    // The next event's type and window, waiting at most until deadline; false when none came.
    bool nextEvent(Clock::time_point deadline, int& type, unsigned long& window, bool& named);

    _XDisplay* connection_;
    unsigned long netName_ = 0; // the atom _NET_WM_NAME
};

} // namespace FrontEndTest
