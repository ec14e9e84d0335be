// PNG and JPEG decoding into images held in memory (no OpenGL needed): every fixture with every
// combination of the mirror, flip and bgr options, from files and from memory; header reading;
// the choice of decoder; damaged and missing input, and the libraries' texts of what is damaged.

#include "base/direct_file_system.h"
#include "gfx/pictures/image.h"
#include "gfx/pictures/image_decoders.h"
#include "tests/support/gl_state_test_support.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/memory_file_system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace image_decoding_test {

namespace {

using namespace ImageFixtures;

// Copies the pixels through pixels(), which also works on a decoded image whose data() is null, so
// that two images can be compared as vectors.
std::vector<std::uint8_t> storedBytes(const Ky::Image& image) {
    return std::vector<std::uint8_t>(image.pixels().begin(), image.pixels().end());
}

// The three switches, in the order in which the decoders take them.
struct Options {
    bool mirror;
    bool flip;
    bool bgr;
};

// Counts from 0 to 7 and reads each bit as one switch: 5 is binary 101, which turns mirror and bgr
// on and leaves flip off.
std::vector<Options> allOptions() {
    std::vector<Options> options;
    for (int bits = 0; bits < 8; ++bits)
        options.push_back({(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0});
    return options;
}

std::string describe(const Options& o) {
    return std::string("mirror ") + (o.mirror ? "on" : "off") + ", flip " +
           (o.flip ? "on" : "off") + ", bgr " + (o.bgr ? "on" : "off");
}

// The largest difference between two byte sequences of one length.
int largestDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    // Stops at the end of the shorter sequence, and gives 0 if either is empty, so a caller has to
    // compare the lengths itself first.
    int largest = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
    return largest;
}

// A JPEG whose start-of-frame marker promises another size (sides up to 65535).
std::string withJpegSize(std::string jpeg, std::uint32_t width, std::uint32_t height) {
    // A baseline JPEG marks its frame with FF C0 and a progressive one with FF C2, so the second
    // is tried when the first is not found.
    std::size_t frame = jpeg.find("\xFF\xC0");
    if (frame == std::string::npos)
        frame = jpeg.find("\xFF\xC2");
    // An ASSERT would not compile in a function that returns a value, so the failure is recorded
    // here and the unchanged bytes are returned below.
    EXPECT_NE(frame, std::string::npos);
    if (frame == std::string::npos)
        return jpeg;
    // After the marker come two bytes of length and one of precision, then the height and the
    // width, each with its high byte first. A side of 60000 is 0xEA60 and is written as EA, 60.
    jpeg[frame + 5] = char(height >> 8);
    jpeg[frame + 6] = char(height);
    jpeg[frame + 7] = char(width >> 8);
    jpeg[frame + 8] = char(width);
    return jpeg;
}

// Tests reach the prepared pictures by name through path() and bytesOf(), and put damaged or
// renamed copies beside them with folder().write().
class ImageDecoding : public ImageFolderSuite<> {
protected:
    static std::string bytesOf(const std::string& name) { return readBytes(path(name)); }

    Kyen::DirectFileSystem files_;
};

// Checks the fixtures themselves: if one were written with another colour type, depth or
// interlacing than its variant names, the decoding tests could pass without covering that case.
TEST_F(ImageDecoding, FixturesHaveTheHeadersAskedFor) {
    for (const PngVariant& variant : pngVariants()) {
        SCOPED_TRACE(variant.name);
        const PngHeader header = pngHeader(path(std::string(variant.name) + ".png"));
        EXPECT_EQ(header.colourType, variant.colourType);
        EXPECT_EQ(header.bitDepth, variant.bitDepth);
        EXPECT_EQ(header.interlace, variant.interlaced ? 1 : 0);
        EXPECT_EQ(header.hasTrns, variant.trns);
    }
}

// The expected bytes are worked out from the source picture for each set of options. PNG loses
// nothing, so they must match exactly.
TEST_F(ImageDecoding, PngVariantsDecodeToTheirPixelsWithEveryOption) {
    for (const PngVariant& variant : pngVariants()) {
        const std::string name = path(std::string(variant.name) + ".png");
        const std::string bytes = readBytes(name);
        const Picture picture = pictureOf(variant);
        for (const Options& o : allOptions()) {
            SCOPED_TRACE(std::string(variant.name) + ", " + describe(o));
            const std::vector<std::uint8_t> expected =
                expectedBytes(picture, variant.kind, o.mirror, o.flip, o.bgr);

            Ky::Image fromFile;
            ASSERT_TRUE(decodePngFile(name.c_str(), files_, &fromFile, o.mirror, o.flip, o.bgr));
            EXPECT_EQ(fromFile.channels(), channelsOf(variant.kind, o.bgr));
            EXPECT_EQ(fromFile.width(), unsigned(pictureWidth));
            EXPECT_EQ(fromFile.height(), unsigned(pictureHeight));
            // The flag tells the order actually stored, not the one asked for: a result without
            // four channels stays unflagged even when bgr was requested.
            EXPECT_EQ(fromFile.bgr(), o.bgr && fromFile.channels() == 4);
            EXPECT_EQ(fromFile.data(), nullptr) << "the decoder ends unmapped";
            EXPECT_EQ(storedBytes(fromFile), expected);

            Ky::Image fromMemory;
            // The same bytes from memory must give the same pixels, whichever way the library is
            // fed.
            ASSERT_TRUE(
                decodePngMemory(bytes.data(), bytes.size(), &fromMemory, o.mirror, o.flip, o.bgr));
            EXPECT_EQ(storedBytes(fromMemory), expected);
        }
    }
}

TEST_F(ImageDecoding, JpegDecodesToItsPixelsWithEveryOption) {
    struct Case {
        const char* name;
        bool grey;
    };
    for (const Case& c : {Case{"colour", false}, Case{"grey", true}}) {
        const std::string name = path(std::string(c.name) + ".jpg");
        const std::string bytes = readBytes(name);
        // Both JPEG fixtures are 24 x 16, the size HeadersReportTheDecodedChannels also expects of
        // them.
        const Picture picture = blockPicture(24, 16, c.grey);
        const Kind kind = c.grey ? Kind::Grey : Kind::Rgb;
        for (const Options& o : allOptions()) {
            SCOPED_TRACE(std::string(c.name) + ", " + describe(o));
            const std::vector<std::uint8_t> expected =
                expectedBytes(picture, kind, o.mirror, o.flip, o.bgr);
            Ky::Image fromFile;
            ASSERT_TRUE(decodeJpegFile(name.c_str(), files_, &fromFile, o.mirror, o.flip, o.bgr));
            EXPECT_EQ(fromFile.channels(), channelsOf(kind, o.bgr));
            EXPECT_EQ(fromFile.bgr(), o.bgr && !c.grey);
            // The sizes have to agree before the next check, since largestDifference ignores
            // whatever one sequence has beyond the other.
            ASSERT_EQ(storedBytes(fromFile).size(), expected.size());
            // JPEG is lossy, so each byte may be up to 3 away from the source picture.
            EXPECT_LE(largestDifference(storedBytes(fromFile), expected), 3);

            Ky::Image fromMemory;
            ASSERT_TRUE(
                decodeJpegMemory(bytes.data(), bytes.size(), &fromMemory, o.mirror, o.flip, o.bgr));
            // Here no tolerance is needed: both routes decode the same compressed data and must
            // agree to the byte.
            EXPECT_EQ(storedBytes(fromMemory), storedBytes(fromFile));
        }
    }
}

TEST_F(ImageDecoding, HeadersReportTheDecodedChannels) {
    for (const PngVariant& variant : pngVariants()) {
        const std::string name = path(std::string(variant.name) + ".png");
        const std::string bytes = readBytes(name);
        // The flag is passed to the header readers as well because it can change the number of
        // channels decoded; a header read with another flag than the decoder gets may promise the
        // wrong count.
        for (const bool bgr : {false, true}) {
            SCOPED_TRACE(std::string(variant.name) + (bgr ? " bgr" : ""));
            const Ky::ImageInfo fromFile = readPngInfoFile(name.c_str(), files_, bgr);
            EXPECT_EQ(fromFile.channels, channelsOf(variant.kind, bgr));
            EXPECT_EQ(fromFile.width, pictureWidth);
            EXPECT_EQ(fromFile.height, pictureHeight);
            const Ky::ImageInfo fromMemory = readPngInfoMemory(bytes.data(), bytes.size(), bgr);
            EXPECT_EQ(fromMemory.channels, fromFile.channels);
            // Image::readInfo chooses the reader itself and must come to the same answer as the
            // PNG reader called directly.
            const Ky::ImageInfo chosen = Ky::Image::readInfo(name.c_str(), files_, bgr);
            EXPECT_EQ(chosen.channels, fromFile.channels);
            // And the decoder agrees.
            Ky::Image image;
            ASSERT_TRUE(image.load(name.c_str(), files_, false, false, bgr));
            EXPECT_EQ(image.channels(), fromFile.channels);
        }
    }
    struct JpegCase {
        const char* name;
        unsigned withoutBgr;
        unsigned withBgr;
    };
    // A colour JPEG goes from 3 channels to 4 when bgr is asked for, while a grey one stays at 1.
    for (const JpegCase& c : {JpegCase{"colour.jpg", 3, 4}, JpegCase{"grey.jpg", 1, 1}}) {
        SCOPED_TRACE(c.name);
        const std::string name = path(c.name);
        EXPECT_EQ(readJpegInfoFile(name.c_str(), files_, false).channels, c.withoutBgr);
        EXPECT_EQ(readJpegInfoFile(name.c_str(), files_, true).channels, c.withBgr);
        const std::string bytes = readBytes(name);
        const Ky::ImageInfo info = readJpegInfoMemory(bytes.data(), bytes.size(), true);
        EXPECT_EQ(info.channels, c.withBgr);
        EXPECT_EQ(info.width, 24);
        EXPECT_EQ(info.height, 16);
        // The JPEG signature must be recognised from a file and from memory, and the PNG check
        // must refuse the same file.
        EXPECT_TRUE(isJpegFile(name.c_str(), files_));
        EXPECT_TRUE(isJpegData(bytes.data(), bytes.size()));
        EXPECT_FALSE(isPngFile(name.c_str(), files_));
    }
}

// Three spellings of each extension are accepted: all lower case, all upper case, and a capital
// followed by lower case.
TEST_F(ImageDecoding, ExtensionsAreMatchedExactly) {
    for (const char* yes : {"jpg", "jpeg", "JPG", "JPEG", "Jpg", "Jpeg"})
        EXPECT_TRUE(isJpegExtension(yes)) << yes;
    // Other mixtures of case are refused, and so are a trailing space, an empty text and an
    // extension cut short.
    for (const char* no : {"JpG", "jPg", "jpg ", "", "png", "jpe"})
        EXPECT_FALSE(isJpegExtension(no)) << no;
    for (const char* yes : {"png", "PNG", "Png"})
        EXPECT_TRUE(isPngExtension(yes)) << yes;
    for (const char* no : {"pNg", "PnG", "jpg"})
        EXPECT_FALSE(isPngExtension(no)) << no;
    // A null extension is answered with false.
    EXPECT_FALSE(isJpegExtension(nullptr));
}

TEST_F(ImageDecoding, MisnamedFilesDecodeByTheirContent) {
    // Each name is given the content of a PNG or a JPEG, whatever its extension says.
    struct Case {
        const char* name;
        const char* content;
        unsigned channels;
    };
    // The calls below ask for bgr, so colour content gives 4 channels and grey content 1. The name
    // ending in JpG has a spelling that isJpegExtension refuses, so its content has to decide.
    const Case cases[] = {
        {"png_named.jpg", "rgb.png", 4},      {"png_named.JpG", "rgb.png", 4},
        {"jpeg_named.png", "colour.jpg", 4},  {"no_extension", "grey.png", 1},
        {"jpeg_no_extension", "grey.jpg", 1}, {"dotted.name.Jpeg", "colour.jpg", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder().write(c.name, bytesOf(c.content));
        Ky::Image image;
        ASSERT_TRUE(image.load(path(c.name).c_str(), files_, false, true, true));
        EXPECT_EQ(image.channels(), c.channels);
        EXPECT_EQ(Ky::Image::readInfo(path(c.name).c_str(), files_, true).channels, c.channels);
        // Memory goes by the signature alone.
        const std::string bytes = bytesOf(c.content);
        Ky::Image fromMemory;
        // The options are those of the load from the file, so the stored bytes can be compared
        // directly.
        ASSERT_TRUE(fromMemory.loadMemory(bytes.data(), bytes.size(), false, true, true));
        EXPECT_EQ(storedBytes(fromMemory), storedBytes(image));
    }
}

TEST_F(ImageDecoding, DamagedAndMissingInputFails) {
    const std::string png = bytesOf("rgb.png");
    const std::string jpeg = bytesOf("colour.jpg");
    struct Case {
        const char* name;
        std::string bytes;
        // Tells whether the size can still be read even though the picture cannot be decoded.
        bool headerReadable;
    };
    // Where the damage lies decides whether the header can be read. Half a PNG still has its whole
    // header, but 20 bytes stop after the width, which takes bytes 16 to 19, and before the height
    // at 20 to 23.
    const Case cases[] = {
        {"empty.jpg", "", false},
        {"empty.png", "", false},
        {"garbage.jpg", std::string(300, 'x'), false},
        {"garbage.png", std::string(300, '\x01'), false},
        {"signature_only.png", png.substr(0, 8), false},
        {"cut_png.png", png.substr(0, png.size() / 2), true},
        {"cut_header.png", png.substr(0, 20), false},
        {"cut_jpeg_header.jpg", jpeg.substr(0, 40), false},
        {"png_with_bad_crc.png",
         [&] {
             // The data of IHDR takes bytes 16 to 28 and its checksum 29 to 32, so this flips bits
             // of the checksum. The sides are intact, yet the header must be refused.
             std::string damaged = png;
             damaged[30] ^= 0x55; // inside IHDR: its checksum no longer matches
             return damaged;
         }(),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder().write(c.name, c.bytes);
        Ky::Image image;
        EXPECT_FALSE(image.load(path(c.name).c_str(), files_, false, false, true));
        EXPECT_EQ(Ky::Image::readInfo(path(c.name).c_str(), files_, true).isValid(),
                  c.headerReadable);
        Ky::Image fromMemory;
        EXPECT_FALSE(fromMemory.loadMemory(c.bytes.data(), c.bytes.size(), false, false, true));
        EXPECT_EQ(Ky::Image::readInfoMemory(c.bytes.data(), c.bytes.size(), true).isValid(),
                  c.headerReadable);
    }
    Ky::Image image;
    // A missing file fails with or without an extension to choose a decoder by, and a null name
    // fails as well.
    EXPECT_FALSE(image.load(path("missing.png").c_str(), files_, false, false, false));
    EXPECT_FALSE(image.load(path("missing").c_str(), files_, false, false, false));
    EXPECT_FALSE(image.load(nullptr, files_, false, false, false));
    // These two files are whole; the calls must fail because there is no image to decode into.
    EXPECT_FALSE(decodePngFile(path("rgb.png").c_str(), files_, nullptr, false, false, false));
    EXPECT_FALSE(decodeJpegFile(path("colour.jpg").c_str(), files_, nullptr, false, false, false));
}

// The PNG with the chunk of the given type renamed (its checksum made to match again).
std::string withPngChunkRenamed(std::string png, const char* type, const char* newType) {
    // Takes the first place where the type's four letters occur. The new type must also have four
    // letters, or the bytes after it would shift.
    const std::size_t at = png.find(type);
    EXPECT_NE(at, std::string::npos) << type;
    if (at == std::string::npos)
        return png;
    // The four bytes before the type hold the length of the chunk's data, high byte first. Each
    // goes through an unsigned byte, because a negative char would be sign-extended and spoil the
    // sum.
    const std::size_t length = std::size_t(std::uint8_t(png[at - 4])) << 24 |
                               std::size_t(std::uint8_t(png[at - 3])) << 16 |
                               std::size_t(std::uint8_t(png[at - 2])) << 8 |
                               std::size_t(std::uint8_t(png[at - 1]));
    png.replace(at, 4, newType);
    // With the old checksum, libpng would complain of a CRC error and never get to the unknown
    // chunk this is meant to show.
    fixPngChunkCrc(png, at, length);
    return png;
}

TEST_F(ImageDecoding, DamagedPicturesFailWithTheLibrarysTextAndPrintNothing) {
    const std::string png = bytesOf("rgb.png");
    const std::string jpeg = bytesOf("colour.jpg");
    std::string badCrc = png;
    badCrc[30] ^= 0x55; // inside IHDR
    std::string twelveBits = jpeg;
    const std::size_t frame = twelveBits.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    // The fifth byte from the marker on is the sample precision, which becomes 12 bits.
    twelveBits[frame + 4] = 12;
    std::string lossless = jpeg;
    // Turns the marker FF C0 into FF C3, which announces a lossless frame.
    lossless[frame + 1] = char(0xC3);
    struct Case {
        const char* name;
        std::string bytes;
        const char* text; // libpng's or libjpeg's own
    };
    // Each text must match exactly. The garbage consists of the letter x, which is 0x78, hence the
    // two bytes named in its message.
    const Case cases[] = {
        {"bad_crc.png", badCrc, "IHDR: CRC error"},
        {"unknown_chunk.png", withPngChunkRenamed(png, "IDAT", "IDBT"),
         "IDBT: unhandled critical chunk"},
        {"garbage.jpg", std::string(300, 'x'), "Not a JPEG file: starts with 0x78 0x78"},
        {"twelve_bits.jpg", twelveBits, "Unsupported JPEG data precision 12"},
        {"lossless.jpg", lossless, "Unsupported JPEG process: SOF type 0xc3"},
    };
    // The texts are gathered during the capture and compared after it; both lists run in the order
    // of the cases, so one index serves all three.
    std::vector<std::string> fileErrors, memoryErrors;
    // By default both libraries print their messages to stderr, so whatever gets past the
    // decoders' own handlers is caught here.
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        folder().write(c.name, c.bytes);
        Ky::Image image;
        std::string error;
        EXPECT_FALSE(image.load(path(c.name).c_str(), files_, false, true, true, &error));
        fileErrors.push_back(error);
        // Without this, the text from the file would still be there if the load from memory set
        // none.
        error.clear();
        EXPECT_FALSE(image.loadMemory(c.bytes.data(), c.bytes.size(), false, true, true, &error));
        memoryErrors.push_back(error);
        // The header readers run through the same handlers.
        Ky::Image::readInfo(path(c.name).c_str(), files_, true);
        Ky::Image::readInfoMemory(c.bytes.data(), c.bytes.size(), true);
    }
    // A JPEG cut short decodes with the library's warning, which is not printed either.
    const std::size_t scan = jpeg.find("\xFF\xDA");
    // Keeps everything up to the start-of-scan marker and half of the bytes from there on, so the
    // headers are whole and only picture data is lost.
    const std::string cut = jpeg.substr(0, scan + (jpeg.size() - scan) / 2);
    folder().write("cut_short.jpg", cut);
    Ky::Image image;
    EXPECT_TRUE(image.load(path("cut_short.jpg").c_str(), files_, false, true, true));
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(fileErrors[i], cases[i].text);
        EXPECT_EQ(memoryErrors[i], cases[i].text);
    }

    // Reasons given before a library runs.
    std::string error;
    EXPECT_FALSE(image.load(path("missing.png").c_str(), files_, false, false, false, &error));
    EXPECT_EQ(error, "cannot be opened");
    // The file is a sound JPEG, so it is the signature that makes the PNG decoder refuse it.
    EXPECT_FALSE(
        decodePngFile(path("colour.jpg").c_str(), files_, &image, false, false, false, &error));
    EXPECT_EQ(error, "not a PNG file");
    // The missing target is reported although the file itself could be decoded.
    EXPECT_FALSE(
        decodeJpegFile(path("colour.jpg").c_str(), files_, nullptr, false, false, false, &error));
    EXPECT_EQ(error, "no image to decode into");
    // Success leaves the text alone.
    error = "untouched";
    EXPECT_TRUE(image.load(path("rgb.png").c_str(), files_, false, false, false, &error));
    EXPECT_EQ(error, "untouched");
}

// A picture cut short names where it ends, from a file and from memory alike.
TEST_F(ImageDecoding, APngCutShortNamesWhereItEnds) {
    const std::string png = bytesOf("rgb.png");
    const std::string cut = png.substr(0, png.size() / 2);
    folder().write("cut.png", cut);
    // The offset is the number of bytes left: a picture of 201 bytes would be cut to 100 and end
    // at offset 100.
    const std::string end = " ends at offset " + std::to_string(cut.size());
    Ky::Image image;
    std::string error;
    EXPECT_FALSE(image.load(path("cut.png").c_str(), files_, false, false, false, &error));
    // Only this part of the message is looked for, so the words around it may vary. It says "file"
    // or "data" after the source that was read.
    EXPECT_NE(error.find("the file" + end), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(image.loadMemory(cut.data(), cut.size(), false, false, false, &error));
    EXPECT_NE(error.find("the data" + end), std::string::npos) << error;
}

TEST_F(ImageDecoding, AFailedDecoderIsNotRunTwiceOnOneFile) {
    // Each name is opened once by its decoder and once to look at its signature; a misnamed file
    // once more by the decoder its signature chooses.
    KyTest::MemoryFileSystem files;
    std::string damagedPng = bytesOf("rgb.png");
    damagedPng[30] ^= 0x55;
    files.write("damaged.png", damagedPng);
    files.write("damaged.jpg", std::string(300, 'x'));
    files.write("png_named.jpg", bytesOf("rgb.png"));
    // The damaged PNG keeps its signature, which points to the decoder that has just failed, so
    // there is no third opening. The run of x has no known signature. The PNG named as a JPEG is
    // opened by the wrong decoder, for its signature, and by the right decoder.
    const struct {
        const char* name;
        bool decodes;
        std::size_t opens;
    } cases[] = {{"damaged.png", false, 2}, {"damaged.jpg", false, 2}, {"png_named.jpg", true, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The list keeps the names opened by earlier loads, so each case has to start with it
        // empty.
        files.opened.clear();
        Ky::Image image;
        EXPECT_EQ(image.load(c.name, files, false, false, false), c.decodes);
        // Comparing with a list of that many copies of the name checks both the number of openings
        // and that no other file was opened.
        EXPECT_EQ(files.opened, std::vector<std::string>(c.opens, c.name));
    }
}

TEST_F(ImageDecoding, JpegCutShortDecodesWithWhatRemains) {
    // Cut inside the entropy-coded data, after the start-of-scan marker.
    const std::string jpeg = bytesOf("colour.jpg");
    // FF DA is the start-of-scan marker; the headers before it have to stay whole for any decoding
    // to begin.
    const std::size_t scan = jpeg.find("\xFF\xDA");
    ASSERT_NE(scan, std::string::npos);
    const std::string cut = jpeg.substr(0, scan + (jpeg.size() - scan) / 2);
    folder().write("cut.jpg", cut);
    Ky::Image fromFile;
    // From a file the same cut is accepted, and the image keeps the full width its header gives.
    // Callers therefore cannot take success as proof that the file was complete.
    EXPECT_TRUE(decodeJpegFile(path("cut.jpg").c_str(), files_, &fromFile, false, false, false));
    EXPECT_EQ(fromFile.width(), 24u);
    // From memory the end of the data is an error.
    Ky::Image fromMemory;
    EXPECT_FALSE(decodeJpegMemory(cut.data(), cut.size(), &fromMemory, false, false, false));
}

TEST_F(ImageDecoding, MemoryFormsRefuseShortInput) {
    const std::string png = bytesOf("rgb.png");
    Ky::Image image;
    // A PNG signature is eight bytes long, so eight are enough to recognise one and seven are not.
    EXPECT_TRUE(isPngData(png.data(), 8));
    EXPECT_FALSE(isPngData(png.data(), 7));
    EXPECT_FALSE(isPngData(nullptr, 8));
    // The signature alone passes isPngData but has no header after it, so decoding and header
    // reading must both fail.
    EXPECT_FALSE(decodePngMemory(png.data(), 8, &image, false, false, false));
    EXPECT_FALSE(readPngInfoMemory(png.data(), 8, false).isValid());
    EXPECT_FALSE(decodePngMemory(nullptr, png.size(), &image, false, false, false));
    EXPECT_FALSE(decodePngMemory(png.data(), png.size(), nullptr, false, false, false));
    const std::string jpeg = bytesOf("colour.jpg");
    // A valid pointer with no bytes and a null pointer with a size are refused alike.
    EXPECT_FALSE(decodeJpegMemory(jpeg.data(), 0, &image, false, false, false));
    EXPECT_FALSE(decodeJpegMemory(nullptr, jpeg.size(), &image, false, false, false));
    EXPECT_FALSE(isJpegData(jpeg.data(), 0));
    EXPECT_FALSE(isJpegData(png.data(), png.size()));
}

TEST_F(ImageDecoding, PicturesAboveTheSideLimitAreRefused) {
    // Headers that promise more than an image may hold; the pixel data never gets read.
    struct Case {
        const char* name;
        std::uint32_t width;
        std::uint32_t height;
        bool decodes;
    };
    // Too large a width or too large a height is enough on its own: in the first four cases the
    // other side is only 2 or 3.
    const Case cases[] = {
        {"wide.png", 16385, 2, false},     {"tall.png", 3, 16385, false},
        {"wide.jpg", 16385, 2, false},     {"tall.jpg", 3, 16385, false},
        {"huge.jpg", 60000, 60000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool png = std::strstr(c.name, ".png") != nullptr;
        // Only the header is rewritten, starting from a small grey fixture, so no huge picture has
        // to be made.
        const std::string bytes = png ? withPngSize(bytesOf("grey.png"), c.width, c.height)
                                      : withJpegSize(bytesOf("grey.jpg"), c.width, c.height);
        folder().write(c.name, bytes);
        const Ky::ImageInfo info = Ky::Image::readInfo(path(c.name).c_str(), files_, false);
        // The header reader still reports the sides of a picture that will be refused. They fit in
        // 16 bits, so the cast does not change them.
        EXPECT_EQ(info.width, std::uint16_t(c.width));
        EXPECT_EQ(info.height, std::uint16_t(c.height));
        Ky::Image image;
        EXPECT_EQ(image.load(path(c.name).c_str(), files_, false, false, false), c.decodes);
        EXPECT_EQ(image.loadMemory(bytes.data(), bytes.size(), false, false, false), c.decodes);
    }

    // With a context whose textures are smaller, its largest side is the limit, at its very
    // side, and a picture beyond it is named before it is decoded.
    const KyTest::LimitOverride textures(&Ky::GlLimits::maxTextureSize, 4);
    // The limit is now 4: a side of exactly 4 is allowed, and 5 in either direction is too much.
    const Case limited[] = {{"4.png", 4, 4, true},
                            {"5.png", 5, 4, false},
                            {"5.jpg", 4, 5, false},
                            {"4.jpg", 4, 4, true}};
    for (const Case& c : limited) {
        SCOPED_TRACE(c.name);
        const bool png = std::strstr(c.name, ".png") != nullptr;
        folder().write(c.name, png ? withPngSize(bytesOf("grey.png"), c.width, c.height)
                                   : withJpegSize(bytesOf("grey.jpg"), c.width, c.height));
        Ky::Image image;
        std::string error;
        const bool decoded = image.load(path(c.name).c_str(), files_, false, false, false, &error);
        if (c.decodes) {
            // The pixel data was not rewritten to fit the new header, so decoding may still fail
            // for another reason. At the limit, only a refusal for size would be wrong.
            EXPECT_TRUE(decoded || error.find("largest texture") == std::string::npos) << error;
            continue;
        }
        EXPECT_FALSE(decoded);
        // The message must give the limit in force, 4, and not the one that applied to the cases
        // above.
        EXPECT_NE(error.find("larger than the largest texture side (4)"), std::string::npos)
            << error;
    }
}

TEST_F(ImageDecoding, HeaderSidesAreReportedModulo65536) {
    // Both sides are beyond 16 bits: 70000 is reported as 4464 and 65537 as 1.
    const std::string png = withPngSize(bytesOf("grey.png"), 70000, 65537);
    const Ky::ImageInfo info = readPngInfoMemory(png.data(), png.size(), false);
    EXPECT_EQ(info.width, 70000 % 65536);
    EXPECT_EQ(info.height, 1);
    Ky::Image image;
    // Reduced to 4464 x 1 the picture would look small, but the decoder must refuse it all the
    // same, so the reported sides cannot be used to tell whether a picture is too large.
    EXPECT_FALSE(decodePngMemory(png.data(), png.size(), &image, false, false, false));
}

} // namespace

} // namespace image_decoding_test
