#include "tests/player/linux/program/screen_reader.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace FrontEndTest {

namespace {

// The 8 bits of pixel under mask (a TrueColor visual's: 8 bits a channel).
unsigned char channel(unsigned long pixel, unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1ul) == 0) {
        mask >>= 1;
        ++shift;
    }
    return static_cast<unsigned char>((pixel >> shift) & 0xfful);
}

} // namespace

ScreenReader::ScreenReader(const VirtualDisplay& display)
    : display_(display), connection_(XOpenDisplay(display.name().c_str())) {}

ScreenReader::~ScreenReader() {
    if (connection_ != nullptr)
        XCloseDisplay(connection_);
}

std::vector<unsigned char> ScreenReader::area(int x, int y, int width, int height) const {
    // An area off the screen would be an X error, which ends the process: it is not asked for.
    if (connection_ == nullptr || x < 0 || y < 0 || width <= 0 || height <= 0 ||
        x + width > display_.width() || y + height > display_.height())
        return {};
    XImage* image = XGetImage(connection_, DefaultRootWindow(connection_), x, y,
                              static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};
    std::vector<unsigned char> rgb;
    rgb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const unsigned long pixel = XGetPixel(image, column, row);
            rgb.push_back(channel(pixel, image->red_mask));
            rgb.push_back(channel(pixel, image->green_mask));
            rgb.push_back(channel(pixel, image->blue_mask));
        }
    }
    XDestroyImage(image);
    return rgb;
}

Colour ScreenReader::pixel(int x, int y) const {
    const std::vector<unsigned char> rgb = area(x, y, 1, 1);
    if (rgb.empty())
        return {};
    return {rgb[0], rgb[1], rgb[2]};
}

Screenshot ScreenReader::take() const {
    return Screenshot(display_.width(), display_.height(),
                      area(0, 0, display_.width(), display_.height()));
}

} // namespace FrontEndTest
