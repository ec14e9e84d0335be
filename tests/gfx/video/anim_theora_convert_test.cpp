// The conversion of decoded Theora planes into an Image against the per-pixel transform: every
// Y'CbCr triple, and pictures of every width round the block sizes of the fast paths at odd
// offsets in each pixel format, in RGB, linear RGB and Y'CbCr output.

#include "gfx/video/anim_theora_convert.h"

#include "base/colour_space.h"
#include "gfx/pictures/image.h"
#include "tests/gfx/theora_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace anim_theora_convert_test {

namespace {

enum class Output { rgb, linearRgb, ycbcr };

const char* outputName(Output output) {
    return output == Output::rgb ? "RGB" : output == Output::linearRgb ? "linear RGB" : "Y'CbCr";
}

// The linear form of each sRGB byte, made once: the reference runs over millions of pixels.
const std::array<std::uint8_t, 256>& linearBytes() {
    static const std::array<std::uint8_t, 256> table = [] {
        std::array<std::uint8_t, 256> bytes{};
        for (int i = 0; i < 256; ++i)
            bytes[std::size_t(i)] =
                std::uint8_t(std::lround(::srgbToLinear(float(i) / 255.0f) * 255.0f));
        return bytes;
    }();
    return table;
}

std::uint8_t linear(std::uint8_t v) {
    return linearBytes()[v];
}

// The pixel as the animation gives it, made linear for linear RGB.
void expectedPixel(int y, int cb, int cr, Output output, std::uint8_t* out) {
    TheoraTest::expectedPixel(y, cb, cr, output == Output::ycbcr, out);
    if (output == Output::linearRgb) {
        for (int c = 0; c < 3; ++c)
            out[c] = linear(out[c]);
    }
}

// Three planes of a frame of the given size and pixel format.
struct Planes {
    int width;
    int height;
    th_pixel_fmt format;
    std::vector<std::uint8_t> bytes[3];
    th_ycbcr_buffer buffer;

    Planes(int w, int h, th_pixel_fmt f) : width(w), height(h), format(f) {
        for (int p = 0; p < 3; ++p) {
            const int columnShift = p > 0 && format != TH_PF_444 ? 1 : 0;
            const int rowShift = p > 0 && format == TH_PF_420 ? 1 : 0;
            buffer[p].width = w >> columnShift;
            buffer[p].height = h >> rowShift;
            buffer[p].stride = buffer[p].width + 5; // rows longer than the picture
            bytes[p].assign(std::size_t(buffer[p].stride) * std::size_t(buffer[p].height), 0);
            buffer[p].data = bytes[p].data();
        }
    }
    std::uint8_t& at(int plane, int x, int y) {
        return bytes[plane][std::size_t(y) * std::size_t(buffer[plane].stride) + std::size_t(x)];
    }
};

th_info pictureInfo(const Planes& planes, int x0, int y0, int width, int height) {
    th_info info;
    th_info_init(&info);
    info.pixel_fmt = planes.format;
    info.pic_x = std::uint32_t(x0);
    info.pic_y = std::uint32_t(y0);
    info.pic_width = std::uint32_t(width);
    info.pic_height = std::uint32_t(height);
    return info;
}

// The image of the picture, its rows bottom-up, pixel by pixel.
std::vector<std::uint8_t> expectedImage(Planes& planes, const th_info& info, Output output) {
    const int columnShift = info.pixel_fmt == TH_PF_444 ? 0 : 1;
    const int rowShift = info.pixel_fmt == TH_PF_420 ? 1 : 0;
    std::vector<std::uint8_t> image(std::size_t(info.pic_width) * info.pic_height * 4);
    std::uint8_t* out = image.data();
    for (int row = int(info.pic_height) - 1; row >= 0; --row) {
        const int y = int(info.pic_y) + row;
        const std::uint8_t* luma = &planes.at(0, 0, y);
        const std::uint8_t* cb = &planes.at(1, 0, y >> rowShift);
        const std::uint8_t* cr = &planes.at(2, 0, y >> rowShift);
        for (int x = int(info.pic_x); x < int(info.pic_x + info.pic_width); ++x, out += 4)
            expectedPixel(luma[x], cb[x >> columnShift], cr[x >> columnShift], output, out);
    }
    return image;
}

std::vector<std::uint8_t> convertedImage(Planes& planes, const th_info& info, Output output) {
    Ky::Image image;
    if (!Ky::convertTheoraFrame(planes.buffer, info, output == Output::ycbcr,
                                output == Output::linearRgb, image))
        return {};
    // Four bytes a pixel in either output, in R-G-B-A order: what an RGBA texture holds.
    EXPECT_EQ(image.channels(), 4u);
    EXPECT_FALSE(image.bgr());
    const std::uint8_t* data = image.pixels().data();
    return std::vector<std::uint8_t>(data, data + image.byteSize());
}

TEST(AnimTheoraConvert, EveryYCbCrTripleConvertsAsThePixelTransform) {
    // 4096 x 4096 pixels in 4:4:4: Y' runs along x, Cb along x and y, Cr along y. Sixteen Cb rows
    // made once and copied (every row of Y' is the same; Cr is constant along a row).
    Planes planes(4096, 4096, TH_PF_444);
    std::vector<std::uint8_t> lumaRow(4096);
    std::vector<std::uint8_t> cbRows[16];
    for (int x = 0; x < 4096; ++x)
        lumaRow[std::size_t(x)] = std::uint8_t(x & 255);
    for (int y = 0; y < 16; ++y) {
        cbRows[y].resize(4096);
        for (int x = 0; x < 4096; ++x)
            cbRows[y][std::size_t(x)] = std::uint8_t((x >> 8) | y << 4);
    }
    for (int y = 0; y < 4096; ++y) {
        std::copy(lumaRow.begin(), lumaRow.end(), &planes.at(0, 0, y));
        std::copy(cbRows[y & 15].begin(), cbRows[y & 15].end(), &planes.at(1, 0, y));
        std::fill_n(&planes.at(2, 0, y), 4096, std::uint8_t(y >> 4));
    }
    const th_info info = pictureInfo(planes, 0, 0, 4096, 4096);
    // The pixel transform worked out once; its linear form is its bytes made linear.
    const std::vector<std::uint8_t> rgb = expectedImage(planes, info, Output::rgb);
    EXPECT_TRUE(convertedImage(planes, info, Output::rgb) == rgb) << outputName(Output::rgb);
    const std::array<std::uint8_t, 256>& toLinear = linearBytes();
    std::vector<std::uint8_t> linearRgb(rgb);
    for (std::uint8_t* pixel = linearRgb.data(); pixel != linearRgb.data() + linearRgb.size();
         pixel += 4) {
        pixel[0] = toLinear[pixel[0]];
        pixel[1] = toLinear[pixel[1]];
        pixel[2] = toLinear[pixel[2]];
    }
    EXPECT_TRUE(convertedImage(planes, info, Output::linearRgb) == linearRgb)
        << outputName(Output::linearRgb);
}

TEST(AnimTheoraConvert, EveryWidthAndOffsetOfEveryFormatConvertsAsThePixelTransform) {
    std::mt19937 random(55);
    for (const th_pixel_fmt format : {TH_PF_420, TH_PF_422, TH_PF_444}) {
        Planes planes(300, 6, format);
        for (int p = 0; p < 3; ++p) {
            for (std::uint8_t& sample : planes.bytes[p])
                sample = std::uint8_t(random());
        }
        for (int width = 1; width <= 290; width += width < 40 ? 1 : 13) {
            for (const int x0 : {0, 1, 9}) {
                const th_info info = pictureInfo(planes, x0, 1, width, 4);
                for (const Output output : {Output::rgb, Output::linearRgb, Output::ycbcr}) {
                    EXPECT_EQ(convertedImage(planes, info, output),
                              expectedImage(planes, info, output))
                        << "format " << format << ", width " << width << ", x " << x0 << ", "
                        << outputName(output);
                }
            }
        }
    }
}

} // namespace

} // namespace anim_theora_convert_test
