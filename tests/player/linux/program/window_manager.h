#pragma once
// Test support for the player under a window manager: Openbox (up within a second, with the EWMH
// requests that pagers send: full screen, maximising, closing) on a virtual display, and the
// player's window as the window manager keeps it, read and asked for changes with the X tools
// (xdotool, xwininfo, xprop, wmctrl).

#include "tests/player/linux/program/screen_rows.h"
#include "tests/player/linux/program/program_test_support.h"

#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace FrontEndTest {

// Openbox managing the display's screen from construction (it has then announced itself on the
// root window) until destruction, with its default settings whatever the user's own are.
class WindowManager {
public:
    explicit WindowManager(const VirtualDisplay& display) {
        pid_ = startQuietProgram({"env", "DISPLAY=" + display.name(), "openbox", "--sm-disable",
                                  "--config-file", "/etc/xdg/openbox/rc.xml"});
        const std::string check = display.command("xprop -root _NET_SUPPORTING_WM_CHECK");
        if (!eventually([&] { return commandText(check).find("window id") != std::string::npos; },
                        milliseconds(20000))) {
            endChild(pid_);
            throw std::runtime_error("openbox did not start");
        }
    }
    ~WindowManager() { endChild(pid_); }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

private:
    pid_t pid_ = -1;
};

// The window's area of the screen (inside its frame); nothing when it cannot be read.
inline std::optional<Box> windowBox(const VirtualDisplay& display, const std::string& window) {
    std::istringstream info(
        commandText(display.command("xwininfo -id " + window + " 2>/dev/null")));
    Box box;
    int found = 0;
    std::string line;
    const std::pair<const char*, int*> fields[] = {{"Absolute upper-left X:", &box.x},
                                                   {"Absolute upper-left Y:", &box.y},
                                                   {"Width:", &box.width},
                                                   {"Height:", &box.height}};
    while (std::getline(info, line)) {
        for (const auto& [label, value] : fields) {
            const std::size_t at = line.find(label);
            if (at != std::string::npos) {
                *value = std::stoi(line.substr(at + std::string(label).size()));
                ++found;
            }
        }
    }
    if (found != 4)
        return std::nullopt;
    return box;
}

inline bool operator==(const Box& a, const Box& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Whether the window manager lists the state (such as "_NET_WM_STATE_FULLSCREEN") among the
// window's _NET_WM_STATE atoms.
inline bool hasState(const VirtualDisplay& display, const std::string& window,
                     const std::string& state) {
    // "_NET_WM_STATE(ATOM) = FIRST, SECOND" and a line feed.
    std::string atoms =
        commandText(display.command("xprop -id " + window + " _NET_WM_STATE 2>/dev/null"));
    atoms = atoms.substr(0, atoms.find('\n')) + ",";
    return atoms.find(" " + state + ",") != std::string::npos;
}

// Asks the window manager, as a pager would, to close the window politely: it sends the window
// WM_DELETE_WINDOW.
inline void askToClose(const VirtualDisplay& display, const std::string& window) {
    run(display.command("wmctrl -i -c " + window));
}

// Asks the window manager to add an EWMH state (such as "maximized_vert") to the window.
inline void askToAddState(const VirtualDisplay& display, const std::string& window,
                          const std::string& state) {
    run(display.command("wmctrl -i -r " + window + " -b add," + state));
}

// Resizes the window as a user dragging its corner would, through the window manager.
inline void resizeWindow(const VirtualDisplay& display, const std::string& window, int width,
                         int height) {
    run(display.command("xdotool windowsize " + window + " " + std::to_string(width) + " " +
                        std::to_string(height)));
}

// The parts of outer that inner leaves uncovered (above, below, left and right of it), each kept
// margin pixels away from inner; parts without room are left out.
inline std::vector<Box> around(const Box& outer, const Box& inner, int margin) {
    const int outerRight = outer.x + outer.width;
    const int outerBottom = outer.y + outer.height;
    const int innerRight = inner.x + inner.width;
    const int innerBottom = inner.y + inner.height;
    const Box parts[] = {
        {outer.x, outer.y, outer.width, inner.y - margin - outer.y},
        {outer.x, innerBottom + margin, outer.width, outerBottom - innerBottom - margin},
        {outer.x, inner.y, inner.x - margin - outer.x, inner.height},
        {innerRight + margin, inner.y, outerRight - innerRight - margin, inner.height},
    };
    std::vector<Box> kept;
    for (const Box& part : parts) {
        if (part.width > 0 && part.height > 0)
            kept.push_back(part);
    }
    return kept;
}

} // namespace FrontEndTest
