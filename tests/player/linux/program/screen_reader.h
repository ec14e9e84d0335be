#pragma once
// A virtual display's screen, read through an X connection of the test's own (Xlib's XGetImage): a
// read takes a few milliseconds, so a test polls the screen as often as it needs. Xlib's headers
// stay in its own source (compiled outside the test batches), whose macros (None, Status, Bool...)
// would clash with the code's names.

#include "tests/player/linux/program/program_test_support.h"

#include <cstddef>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

struct _XDisplay;

namespace FrontEndTest {

// The whole screen at one moment: width x height 8-bit RGB pixels, rows top first (empty: unread).
class Screenshot {
public:
    Screenshot(int width, int height, std::vector<unsigned char> rgb)
        : width_(width), height_(height), rgb_(std::move(rgb)) {}

    bool read() const { return !rgb_.empty(); }
    int width() const { return width_; }
    int height() const { return height_; }
    // The pixel at (x, y); unread outside the screen or when the screen was not read.
    Colour pixel(int x, int y) const {
        if (!read() || x < 0 || y < 0 || x >= width_ || y >= height_)
            return {};
        const std::size_t at = (static_cast<std::size_t>(y) * width_ + x) * 3;
        return {rgb_[at], rgb_[at + 1], rgb_[at + 2]};
    }
    // Writes the screenshot as a binary PPM image.
    void save(const std::string& path) const {
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << width_ << " " << height_ << "\n255\n";
        out.write(reinterpret_cast<const char*>(rgb_.data()),
                  static_cast<std::streamsize>(rgb_.size()));
    }

private:
    int width_;
    int height_;
    std::vector<unsigned char> rgb_;
};

// The screen of one display, through a connection held while the object lives. It must not
// outlive the display.
class ScreenReader {
public:
    explicit ScreenReader(const VirtualDisplay& display);
    ~ScreenReader();
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

    // The 8-bit RGB pixels of width x height from (x, y), rows top first; empty when the area is
    // not all on the screen or the screen cannot be read.
    std::vector<unsigned char> area(int x, int y, int width, int height) const;
    // The pixel at (x, y); unread when the screen cannot be read there.
    Colour pixel(int x, int y) const;
    // The whole screen now.
    Screenshot take() const;

private:
    const VirtualDisplay& display_;
    _XDisplay* connection_;
};

} // namespace FrontEndTest
