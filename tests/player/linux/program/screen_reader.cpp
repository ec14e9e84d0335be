#include "tests/player/linux/program/screen_reader.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstddef>
#include <utility>
#include <vector>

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

Screenshot ScreenReader::take() const {
    if (connection_ == nullptr)
        return Screenshot(display_);
    const int width = display_.width();
    const int height = display_.height();
    XImage* image =
        XGetImage(connection_, DefaultRootWindow(connection_), 0, 0, static_cast<unsigned>(width),
                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
    std::vector<unsigned char> rgb;
    if (image != nullptr) {
        rgb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                rgb.push_back(channel(pixel, image->red_mask));
                rgb.push_back(channel(pixel, image->green_mask));
                rgb.push_back(channel(pixel, image->blue_mask));
            }
        }
        XDestroyImage(image);
    }
    return Screenshot(width, height, std::move(rgb));
}

} // namespace FrontEndTest
