// screen-measures: reads the whole screen of the X display ($DISPLAY) through Xlib, writes it as a
// binary PPM and prints what the Windows player's runs judge a screenshot by, one number a line:
// the mean light (0-1000) of every fourth pixel of every fourth row, then for each set of colours
// the number of those sampled pixels within about 8 levels of any of the set's colours. A run reads
// hundreds of screenshots: this takes milliseconds where ImageMagick's import and convert took half
// a second of processor time for each.
//
//   screen-measures <output.ppm> [r,g,b[/r,g,b...]]...

#include "tools/x_screen/x_screen.h"

#include <X11/Xlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Colour {
    int red, green, blue;
};

// "r,g,b/r,g,b...": the colours of one set; empty when the text is no such list.
std::vector<Colour> parseColourSet(const std::string& text) {
    std::vector<Colour> colours;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('/', start), text.size());
        Colour colour{};
        char rest = 0;
        if (std::sscanf(text.substr(start, end - start).c_str(), "%d,%d,%d%c", &colour.red,
                        &colour.green, &colour.blue, &rest) != 3)
            return {};
        colours.push_back(colour);
        start = end + 1;
    }
    return colours;
}

// Whether two colours are within 3 % of the full level (about 8 of 255) of each other, measured
// as ImageMagick's -fuzz measures them: the distance in RGB space.
bool near(const Colour& a, const Colour& b) {
    const double fuzz = 0.03 * 255.0;
    const int red = a.red - b.red, green = a.green - b.green, blue = a.blue - b.blue;
    return red * red + green * green + blue * blue <= fuzz * fuzz;
}

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: screen-measures <output.ppm> [r,g,b[/r,g,b...]]...\n");
        return 2;
    }
    std::vector<std::vector<Colour>> sets;
    for (int i = 2; i < argc; ++i) {
        sets.push_back(parseColourSet(argv[i]));
        if (sets.back().empty()) {
            std::fprintf(stderr, "screen-measures: not a list of colours: %s\n", argv[i]);
            return 2;
        }
    }
    const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) {
        std::fprintf(stderr, "screen-measures: cannot open the display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display.get());
    XWindowAttributes attributes{};
    XGetWindowAttributes(display.get(), root, &attributes);
    const int width = attributes.width, height = attributes.height;
    const std::vector<std::uint8_t> pixels =
        XScreen::readRgb(display.get(), 0, 0, width, height);
    if (pixels.empty()) {
        std::fprintf(stderr, "screen-measures: cannot read the screen\n");
        return 1;
    }
    // Where the pixel at (x, y) starts, three bytes (red, green, blue) a pixel, row after row.
    const auto at = [width](int x, int y) {
        return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(x)) *
               3;
    };
    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "screen-measures: cannot write %s\n", argv[1]);
        return 1;
    }
    std::fprintf(file, "P6\n%d %d\n255\n", width, height);
    const bool written = std::fwrite(pixels.data(), 1, pixels.size(), file) == pixels.size();
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "screen-measures: cannot write %s\n", argv[1]);
        return 1;
    }
    // The pixel in the middle of each 4x4 block, as ImageMagick's -sample 25% takes it; its light
    // is its luma (Rec. 709 weights of the stored levels), as -colorspace gray makes it.
    double light = 0;
    long samples = 0;
    std::vector<long> counts(sets.size(), 0);
    for (int y = 2; y < height; y += 4)
        for (int x = 2; x < width; x += 4) {
            const std::uint8_t* p = &pixels[at(x, y)];
            const Colour colour{p[0], p[1], p[2]};
            light +=
                (0.212656 * colour.red + 0.715158 * colour.green + 0.072186 * colour.blue) / 255.0;
            ++samples;
            for (std::size_t set = 0; set < sets.size(); ++set)
                for (const Colour& wanted : sets[set])
                    if (near(colour, wanted)) {
                        ++counts[set];
                        break;
                    }
        }
    std::printf("%ld\n",
                samples != 0 ? std::lround(light / static_cast<double>(samples) * 1000.0) : 0L);
    for (const long count : counts)
        std::printf("%ld\n", count);
    return 0;
}
