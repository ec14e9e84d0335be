/*
 * Copies a rectangle of the root window into packed RGB bytes, taking each channel's place in a
 * pixel from the masks of the fetched image, so that the server's channel order does not matter.
 */
#include "tools/x_screen/x_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstddef>

namespace XScreen {

namespace {

// The 8 bits of pixel under mask (a TrueColor visual's: 8 bits a channel).
unsigned char channel(unsigned long pixel, unsigned long mask) {
    // The shift is the number of zero bits below the mask: 0xff0000 gives 16, so pixel 0x123456
    // yields 0x12. Testing for zero ends the loop on an empty mask.
    int shift = 0;
    while (mask != 0 && (mask & 1ul) == 0) {
        mask >>= 1;
        ++shift;
    }
    return static_cast<unsigned char>((pixel >> shift) & 0xfful);
}

} // namespace

std::vector<unsigned char> readRgb(_XDisplay* connection, int x, int y, int width, int height) {
    // Checked before the casts below, which would turn a negative size into a huge unsigned one.
    if (connection == nullptr || width <= 0 || height <= 0)
        return {};
    XImage* image = XGetImage(connection, DefaultRootWindow(connection), x, y,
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
    // Frees the pixel data along with the image; rgb holds its own copy.
    XDestroyImage(image);
    return rgb;
}

} // namespace XScreen
