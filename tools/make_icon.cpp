// make-icon: draws the Windows player's icon and writes it as an icon file (.ico) with one 32-bit
// image per size: a disc shading from teal to amber under a white play triangle.
//
//   make-icon <output.ico>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

const int iconSizes[] = {16, 32, 48};

struct Pixel {
    std::uint8_t blue, green, red, alpha;
};

// How much of the pixel at (x, y) of a size x size image the shape covers (0-1), sampled 4x4.
template <typename Inside> float coverage(int x, int y, int size, Inside inside) {
    int hits = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
            const float u = (static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4.0f) /
                            static_cast<float>(size);
            const float v = (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4.0f) /
                            static_cast<float>(size);
            hits += inside(u, v) ? 1 : 0;
        }
    return static_cast<float>(hits) / 16.0f;
}

std::uint8_t channel(float value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// The image's rows top to bottom, in the order written by the caller.
std::vector<Pixel> drawIcon(int size) {
    std::vector<Pixel> pixels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float disc = coverage(x, y, size, [](float u, float v) {
                return (u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f) <= 0.47f * 0.47f;
            });
            const float triangle = coverage(x, y, size, [](float u, float v) {
                return u >= 0.38f && u <= 0.74f && std::fabs(v - 0.5f) <= (0.74f - u) * 0.62f;
            });
            const float t = static_cast<float>(x + y) / static_cast<float>(2 * size - 2);
            const float red = 0.19f + (0.91f - 0.19f) * t;
            const float green = 0.54f + (0.70f - 0.54f) * t;
            const float blue = 0.58f + (0.31f - 0.58f) * t;
            pixels.push_back({channel(blue + (1.0f - blue) * triangle),
                              channel(green + (1.0f - green) * triangle),
                              channel(red + (1.0f - red) * triangle), channel(disc)});
        }
    return pixels;
}

void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xFFFFu);
    put16(out, value >> 16);
}

// A device-independent bitmap as icons hold it: the header counts the colour and the mask rows,
// rows run bottom to top, and the 1-bit mask (all zero: alpha decides) follows the colours.
std::vector<std::uint8_t> iconImage(int size) {
    const auto side = static_cast<std::uint32_t>(size);
    const std::uint32_t maskRowBytes = (side + 31) / 32 * 4;
    std::vector<std::uint8_t> out;
    put32(out, 40);
    put32(out, side);
    put32(out, side * 2);
    put16(out, 1);
    put16(out, 32);
    put32(out, 0); // no compression
    put32(out, side * side * 4 + maskRowBytes * side);
    for (int i = 0; i < 4; ++i)
        put32(out, 0);
    const std::vector<Pixel> pixels = drawIcon(size);
    for (int y = size - 1; y >= 0; --y)
        for (int x = 0; x < size; ++x) {
            const Pixel& p = pixels[static_cast<std::size_t>(y * size + x)];
            out.insert(out.end(), {p.blue, p.green, p.red, p.alpha});
        }
    out.insert(out.end(), maskRowBytes * side, 0);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-icon <output.ico>\n");
        return 2;
    }
    std::vector<std::vector<std::uint8_t>> images;
    for (int size : iconSizes)
        images.push_back(iconImage(size));
    std::vector<std::uint8_t> file;
    put16(file, 0);
    put16(file, 1); // an icon
    put16(file, static_cast<std::uint32_t>(images.size()));
    auto offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        file.push_back(static_cast<std::uint8_t>(iconSizes[i]));
        file.push_back(static_cast<std::uint8_t>(iconSizes[i]));
        file.push_back(0); // no palette
        file.push_back(0);
        put16(file, 1);  // planes
        put16(file, 32); // bits per pixel
        put32(file, static_cast<std::uint32_t>(images[i].size()));
        put32(file, offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const std::vector<std::uint8_t>& image : images)
        file.insert(file.end(), image.begin(), image.end());
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "make-icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
