#pragma once
// Test images made at test time: a small picture of known pixels is written as a Netpbm file and
// turned by ImageMagick's convert into the PNG and JPEG variants the decoders must read. The
// expected decoded bytes of every variant follow from the same picture, for any decode options.
// ImageFolder holds the usual set of them, and ImageFolderSuite shares one folder per test suite.

#include "tests/support/scratch_directory.h"
#include "tests/support/tool_made_files.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace ImageFixtures {

// A picture as R, G, B, A bytes per pixel, rows top-down.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::array<std::uint8_t, 4>> rgba;

    const std::array<std::uint8_t, 4>& at(int x, int y) const {
        return rgba[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    }
};

// What a fixture holds, and so what the decoders give for it.
enum class Kind {
    Grey,      // 1 channel
    GreyAlpha, // 2 channels (grey with alpha, or grey with a tRNS colour)
    Rgb,       // 3 channels, 4 with bgr (opaque alpha)
    Rgba,      // 4 channels (RGBA, or RGB and palette pictures with a tRNS colour)
};

// Twelve colours for the colour pictures; a palette of them fits four bits.
inline std::array<std::uint8_t, 3> colourAt(int x, int y) {
    static const std::uint8_t colours[12][3] = {
        {255, 0, 0},    {0, 255, 0},     {0, 0, 255},     {16, 32, 48},
        {64, 80, 96},   {112, 128, 144}, {160, 176, 192}, {208, 224, 240},
        {250, 200, 10}, {5, 100, 205},   {128, 0, 255},   {33, 66, 99},
    };
    const int index = (x * 7 + y * 3) % 12;
    return {colours[index][0], colours[index][1], colours[index][2]};
}

// Sixteen grey levels, multiples of 17 so that a 4-bit picture holds them exactly.
inline std::uint8_t greyAt(int x, int y) {
    return std::uint8_t(((x * 5 + y * 3) % 16) * 17);
}

inline std::uint8_t alphaAt(int x, int y) {
    return std::uint8_t((x * 40 + y * 20 + 7) % 256);
}

// The grey level and colour that the tRNS fixtures make transparent.
constexpr std::uint8_t transparentGrey = 8 * 17;
inline std::array<std::uint8_t, 3> transparentColour() {
    return colourAt(0, 0);
}

inline Picture colourPicture(int width, int height, bool withAlpha) {
    Picture picture{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto c = colourAt(x, y);
            picture.rgba.push_back(
                {c[0], c[1], c[2], withAlpha ? alphaAt(x, y) : std::uint8_t(255)});
        }
    }
    return picture;
}

inline Picture greyPicture(int width, int height, bool withAlpha) {
    Picture picture{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t g = greyAt(x, y);
            picture.rgba.push_back({g, g, g, withAlpha ? alphaAt(x, y) : std::uint8_t(255)});
        }
    }
    return picture;
}

// The alpha of a tRNS picture: 0 where the pixel has the transparent value, else 255.
inline Picture withTransparentKey(Picture picture, bool grey) {
    for (auto& p : picture.rgba) {
        const bool key = grey ? p[0] == transparentGrey
                              : (p[0] == transparentColour()[0] && p[1] == transparentColour()[1] &&
                                 p[2] == transparentColour()[2]);
        p[3] = key ? 0 : 255;
    }
    return picture;
}

// A picture as a Netpbm file: P5 (grey), P6 (RGB) or P7 with alpha.
inline std::string netpbm(const Picture& picture, bool grey, bool withAlpha) {
    std::string out;
    const std::string size = std::to_string(picture.width) + " " + std::to_string(picture.height);
    if (withAlpha) {
        out = "P7\nWIDTH " + std::to_string(picture.width) + "\nHEIGHT " +
              std::to_string(picture.height) + "\nDEPTH " + (grey ? "2" : "4") +
              "\nMAXVAL 255\nTUPLTYPE " + (grey ? "GRAYSCALE_ALPHA" : "RGB_ALPHA") + "\nENDHDR\n";
    } else {
        out = std::string(grey ? "P5\n" : "P6\n") + size + "\n255\n";
    }
    for (const auto& p : picture.rgba) {
        if (grey) {
            out += char(p[0]);
        } else {
            out += char(p[0]);
            out += char(p[1]);
            out += char(p[2]);
        }
        if (withAlpha)
            out += char(p[3]);
    }
    return out;
}

// Runs convert on the source with the arguments; the target is written into the directory.
// Fails the test when ImageMagick cannot make it.
inline std::string convert(const ScratchDirectory& directory, const std::string& source,
                           const std::string& arguments, const std::string& target) {
    const std::string command = "convert '" + directory.file(source) + "' " + arguments + " '" +
                                directory.file(target) + "' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << command;
    return directory.file(target);
}

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Byte 25 of a PNG file is the colour type of its header, byte 24 the bit depth, byte 28 the
// interlace method: the tests check that ImageMagick made what they asked for.
struct PngHeader {
    int bitDepth;
    int colourType;
    int interlace;
    bool hasTrns;
};
inline PngHeader pngHeader(const std::string& path) {
    const std::string bytes = readBytes(path);
    if (bytes.size() < 33)
        return {0, -1, -1, false};
    return {std::uint8_t(bytes[24]), std::uint8_t(bytes[25]), std::uint8_t(bytes[28]),
            bytes.find("tRNS") != std::string::npos};
}

// The bytes a decoder stores for the picture: rows bottom-up with flip, pixels right to left
// with mirror, and the channel layout of the kind (B-G-R-A for colour kinds with bgr).
inline std::vector<std::uint8_t> expectedBytes(const Picture& picture, Kind kind, bool mirror,
                                               bool flip, bool bgr) {
    std::vector<std::uint8_t> out;
    for (int row = 0; row < picture.height; ++row) {
        const int y = flip ? picture.height - 1 - row : row;
        for (int column = 0; column < picture.width; ++column) {
            const int x = mirror ? picture.width - 1 - column : column;
            const auto& p = picture.at(x, y);
            switch (kind) {
            case Kind::Grey:
                out.push_back(p[0]);
                break;
            case Kind::GreyAlpha:
                out.push_back(p[0]);
                out.push_back(p[3]);
                break;
            case Kind::Rgb:
            case Kind::Rgba:
                if (bgr) {
                    out.insert(out.end(),
                               {p[2], p[1], p[0], kind == Kind::Rgb ? std::uint8_t(255) : p[3]});
                } else {
                    out.insert(out.end(), {p[0], p[1], p[2]});
                    if (kind == Kind::Rgba)
                        out.push_back(p[3]);
                }
                break;
            }
        }
    }
    return out;
}

inline unsigned channelsOf(Kind kind, bool bgr) {
    switch (kind) {
    case Kind::Grey:
        return 1;
    case Kind::GreyAlpha:
        return 2;
    case Kind::Rgb:
        return bgr ? 4 : 3;
    default:
        return 4;
    }
}

// One PNG variant: how it is made and what it decodes to.
struct PngVariant {
    const char* name;
    bool greySource;
    bool alphaSource;
    const char* arguments; // for convert, between source and target
    int colourType;        // what the header must say
    int bitDepth;
    bool interlaced;
    bool trns;
    Kind kind;
};

// The picture is 13 x 11: an odd width, and enough rows and columns for all seven passes of an
// interlaced file.
constexpr int pictureWidth = 13;
constexpr int pictureHeight = 11;

inline const std::vector<PngVariant>& pngVariants() {
    static const std::vector<PngVariant> variants = {
        {"grey", true, false, "-define png:color-type=0 -define png:bit-depth=8", 0, 8, false,
         false, Kind::Grey},
        {"grey4", true, false, "-define png:color-type=0 -define png:bit-depth=4", 0, 4, false,
         false, Kind::Grey},
        {"grey_alpha", true, true, "-define png:color-type=4", 4, 8, false, false, Kind::GreyAlpha},
        {"grey_trns", true, false, "-transparent 'gray(136)' -define png:color-type=0", 0, 8, false,
         true, Kind::GreyAlpha},
        {"palette", false, false, "-define png:color-type=3", 3, 4, false, false, Kind::Rgb},
        {"palette_trns", false, false, "-transparent 'rgb(255,0,0)' PNG8:", 3, 8, false, true,
         Kind::Rgba},
        {"rgb", false, false, "-define png:color-type=2", 2, 8, false, false, Kind::Rgb},
        {"rgb16", false, false, "-depth 16 -define png:color-type=2 -define png:bit-depth=16", 2,
         16, false, false, Kind::Rgb},
        {"rgb_trns", false, false, "-transparent 'rgb(255,0,0)' -define png:color-type=2", 2, 8,
         false, true, Kind::Rgba},
        {"rgba", false, true, "-define png:color-type=6", 6, 8, false, false, Kind::Rgba},
        {"interlaced", false, false, "-interlace PNG -define png:color-type=2", 2, 8, true, false,
         Kind::Rgb},
        {"interlaced_rgba", false, true, "-interlace PNG -define png:color-type=6", 6, 8, true,
         false, Kind::Rgba},
        {"interlaced_grey", true, false, "-interlace PNG -define png:color-type=0", 0, 8, true,
         false, Kind::Grey},
    };
    return variants;
}

inline Picture pictureOf(const PngVariant& variant) {
    Picture picture = variant.greySource
                          ? greyPicture(pictureWidth, pictureHeight, variant.alphaSource)
                          : colourPicture(pictureWidth, pictureHeight, variant.alphaSource);
    if (variant.trns)
        picture = withTransparentKey(picture, variant.greySource);
    return picture;
}

// Writes the variant's PNG into the directory; its path.
inline std::string makePng(const ScratchDirectory& directory, const PngVariant& variant) {
    const Picture source = variant.greySource
                               ? greyPicture(pictureWidth, pictureHeight, variant.alphaSource)
                               : colourPicture(pictureWidth, pictureHeight, variant.alphaSource);
    const std::string sourceName = std::string(variant.name) + (variant.alphaSource  ? ".pam"
                                                                : variant.greySource ? ".pgm"
                                                                                     : ".ppm");
    directory.write(sourceName, netpbm(source, variant.greySource, variant.alphaSource));
    std::string arguments = variant.arguments;
    std::string target = std::string(variant.name) + ".png";
    // A "FORMAT:" prefix belongs in front of the target name.
    const std::size_t prefix = arguments.rfind(' ');
    if (!arguments.empty() && arguments.back() == ':') {
        const std::string format = arguments.substr(prefix == std::string::npos ? 0 : prefix + 1);
        arguments = prefix == std::string::npos ? "" : arguments.substr(0, prefix);
        const std::string path = directory.file(target);
        const std::string command = "convert '" + directory.file(sourceName) + "' " + arguments +
                                    " '" + format + path + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return path;
    }
    return convert(directory, sourceName, arguments, target);
}

// Writes value big-endian at byte at of bytes.
inline void putBigEndian32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + std::size_t(i)] = char(value >> (24 - 8 * i));
}

// Makes the checksum of the PNG chunk whose type starts at byte type match its type and its
// dataLength bytes of data again.
inline void fixPngChunkCrc(std::string& png, std::size_t type, std::size_t dataLength) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = type; i < type + 4 + dataLength; ++i) {
        crc ^= std::uint8_t(png[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    putBigEndian32(png, type + 4 + dataLength, crc ^ 0xFFFFFFFFu);
}

// A PNG whose header promises another size: IHDR's width, height and checksum rewritten.
inline std::string withPngSize(std::string png, std::uint32_t width, std::uint32_t height) {
    putBigEndian32(png, 16, width);
    putBigEndian32(png, 20, height);
    fixPngChunkCrc(png, 12, 13);
    return png;
}

// JPEG pictures: 8 x 8 blocks of one colour (or grey level), which quality 100 without chroma
// subsampling keeps within a few steps.
inline Picture blockPicture(int width, int height, bool grey) {
    Picture picture{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int bx = x / 8;
            const int by = y / 8;
            if (grey) {
                const std::uint8_t g = greyAt(bx, by);
                picture.rgba.push_back({g, g, g, 255});
            } else {
                const auto c = colourAt(bx, by);
                picture.rgba.push_back({c[0], c[1], c[2], 255});
            }
        }
    }
    return picture;
}

// Writes a block picture as JPEG; its path.
inline std::string makeJpeg(const ScratchDirectory& directory, const std::string& name,
                            const Picture& picture, bool grey, const std::string& extra = "") {
    const std::string sourceName = name + (grey ? ".pgm" : ".ppm");
    directory.write(sourceName, netpbm(picture, grey, false));
    return convert(directory, sourceName,
                   "-quality 100 -sampling-factor 1x1 " + extra + (grey ? " -colorspace gray" : ""),
                   name + ".jpg");
}

// A scratch folder with every PNG variant ("<variant name>.png") and two JPEG block pictures of
// 24 x 16, "colour.jpg" and "grey.jpg".
class ImageFolder : public ScratchDirectory {
public:
    // The pictures are made by convert once per test program; every folder gets its own copies.
    ImageFolder() {
        writeFilesMadeOnce(*this, "ImageFixtures::ImageFolder", [](const ScratchDirectory& work) {
            for (const PngVariant& variant : pngVariants())
                makePng(work, variant);
            makeJpeg(work, "colour", blockPicture(24, 16, false), false);
            makeJpeg(work, "grey", blockPicture(24, 16, true), true);
        });
    }

    // The paths of those pictures: the PNG variants in order, then the two JPEG files.
    std::vector<std::string> pictures() const {
        std::vector<std::string> paths;
        for (const PngVariant& variant : pngVariants())
            paths.push_back(file(std::string(variant.name) + ".png"));
        paths.push_back(file("colour.jpg"));
        paths.push_back(file("grey.jpg"));
        return paths;
    }
};

// A fixture whose test suite shares one ImageFolder: made before the suite's first test and
// removed after its last. A suite that needs more files writes them into folder() in a
// SetUpTestSuite of its own, after calling this one.
template <class Base = ::testing::Test> class ImageFolderSuite : public Base {
protected:
    static void SetUpTestSuite() { folder_ = std::make_unique<ImageFolder>(); }
    static void TearDownTestSuite() { folder_.reset(); }

    static const ImageFolder& folder() { return *folder_; }
    static std::string path(const std::string& name) { return folder_->file(name); }

private:
    static inline std::unique_ptr<ImageFolder> folder_;
};

} // namespace ImageFixtures
