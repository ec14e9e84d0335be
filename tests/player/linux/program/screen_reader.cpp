/*
 * Reads a virtual display's pixels over one X connection; single pixels and whole screenshots both
 * go through the same bounds-checked area read.
 */
#include "tests/player/linux/program/screen_reader.h"

#include "tools/x_screen/x_screen.h"

#include <X11/Xlib.h>

namespace FrontEndTest {

// A failed open leaves the connection null, and every later read then comes back empty.
ScreenReader::ScreenReader(const VirtualDisplay& display)
    : display_(display), connection_(XOpenDisplay(display.name().c_str())) {}

ScreenReader::~ScreenReader() {
    if (connection_ != nullptr)
        XCloseDisplay(connection_);
}

// On a 640 pixel wide screen, x 639 with width 1 passes, width 2 gives an empty result.
std::vector<unsigned char> ScreenReader::area(int x, int y, int width, int height) const {
    // An area off the screen would be an X error, which ends the process: it is not asked for.
    if (connection_ == nullptr || x < 0 || y < 0 || width <= 0 || height <= 0 ||
        x + width > display_.width() || y + height > display_.height())
        return {};
    return XScreen::readRgb(connection_, x, y, width, height);
}

Colour ScreenReader::pixel(int x, int y) const {
    const std::vector<unsigned char> rgb = area(x, y, 1, 1);
    if (rgb.empty())
        return {};
    return {rgb[0], rgb[1], rgb[2]};
}

// After a failed read the screenshot keeps the display's size, but its read() is false.
Screenshot ScreenReader::take() const {
    return Screenshot(display_.width(), display_.height(),
                      area(0, 0, display_.width(), display_.height()));
}

} // namespace FrontEndTest
