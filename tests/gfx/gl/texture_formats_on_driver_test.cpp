// The texture format table against the driver: a texture of every colour format is made without
// a GL error, and what the driver stores agrees with the table: the channels each format has, 8
// bits for the sized formats, floating point for the float formats, and the channels each mapping
// keeps. The empty creators, which take their pixel format from the table, make every format for
// which the table gives one.

#include "gfx/objects/texture_formats.h"

#include "gfx/binding/gl_api.h"
#include "gfx/objects/texture.h"
#include "tests/gfx/gl/texture_test_support.h"
#include "tests/gfx/texture_format_list.h"
#include "tests/support/gl_state_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace texture_formats_on_driver_test {

namespace {

using KyTest::colourFormats;

// The buffer has room for the longest result: two characters of prefix, eight digits and the
// terminating null make 11.
std::string hex(std::uint32_t format) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", unsigned(format));
    return text;
}

// The channels of a stored texture, as bits.
enum Channel : unsigned { Red = 1, Green = 2, Blue = 4, Alpha = 8, Luminance = 16, Intensity = 32 };

// What the driver stores for a texture of one format.
struct Stored {
    bool accepted = false;
    unsigned channels = 0;
    // Both flags start true and are narrowed by each channel found. They stay true for a texture
    // that was rejected or has no channels, so they mean something only next to a non-zero channel
    // set.
    bool allEightBits = true;
    bool allFloat = true;
};

// The first test that asks for a result fills the whole table, and later tests in the same process
// reuse it. That first use must happen inside a test, while the GL context is there.
class TextureFormatsOnDriver : public KyTest::GlStateTest {
protected:
    // Makes a 4 x 4 texture of each format from RGBA bytes once, and reads back what the driver
    // stored.
    static const std::map<std::uint32_t, Stored>& stored() {
        // A function-local static is initialised once, on first use, and not at program start when
        // there is no context yet.
        static const std::map<std::uint32_t, Stored> table = [] {
            std::map<std::uint32_t, Stored> made;
            for (std::uint32_t format : colourFormats())
                made[format] = store(format);
            return made;
        }();
        return table;
    }

    // Throws std::out_of_range for a format that is not in the list, so a caller that gets a
    // format from a mapping has to know that it is listed.
    static const Stored& of(std::uint32_t format) { return stored().at(format); }

private:
    static Stored store(std::uint32_t format) {
        // Errors left by earlier calls are drained first; otherwise one of them would be blamed on
        // this format.
        while (glGetError() != GL_NO_ERROR) {
        }
        // 16 texels of four bytes each, 64 bytes in all. The same RGBA bytes serve for every
        // format, and the driver converts them.
        const std::vector<std::uint8_t> pixels(4 * 4 * 4, 0x80);
        const std::shared_ptr<Ky::Texture> texture = Ky::Texture::fromDesc(
            Ky::TextureDesc::create2d(pixels.data(), format, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE,
                                      TextureTests::linearParams()));
        Stored result;
        // The order matters: the pointer is tested before it is used, and the error is read before
        // the width query can raise one of its own.
        result.accepted = texture && texture->id() != 0 && glGetError() == GL_NO_ERROR &&
                          TextureTests::levelParameter(*texture, GL_TEXTURE_WIDTH) == 4;
        if (!result.accepted)
            return result;
        const struct {
            Channel channel;
            GLenum size;
            GLenum type;
        } queries[] = {
            {Red, GL_TEXTURE_RED_SIZE, GL_TEXTURE_RED_TYPE_ARB},
            {Green, GL_TEXTURE_GREEN_SIZE, GL_TEXTURE_GREEN_TYPE_ARB},
            {Blue, GL_TEXTURE_BLUE_SIZE, GL_TEXTURE_BLUE_TYPE_ARB},
            {Alpha, GL_TEXTURE_ALPHA_SIZE, GL_TEXTURE_ALPHA_TYPE_ARB},
            {Luminance, GL_TEXTURE_LUMINANCE_SIZE, GL_TEXTURE_LUMINANCE_TYPE_ARB},
            {Intensity, GL_TEXTURE_INTENSITY_SIZE, GL_TEXTURE_INTENSITY_TYPE_ARB},
        };
        for (const auto& query : queries) {
            // A size of 0 means the texture has no such channel. Skipping it keeps an absent
            // channel from clearing the two flags.
            const GLint bits = TextureTests::levelParameter(*texture, query.size);
            if (bits <= 0)
                continue;
            // A texture with 8 bits each of red, green and blue and nothing else ends with 1 | 2 |
            // 4 = 7 and allEightBits still true.
            result.channels |= query.channel;
            result.allEightBits = result.allEightBits && bits == 8;
            result.allFloat =
                result.allFloat && TextureTests::levelParameter(*texture, query.type) == GL_FLOAT;
        }
        return result;
    }
};

TEST_F(TextureFormatsOnDriver, EveryFormatIsAcceptedAndStoresChannels) {
    for (std::uint32_t format : colourFormats()) {
        EXPECT_TRUE(of(format).accepted) << hex(format);
        EXPECT_NE(of(format).channels, 0u) << hex(format);
    }
}

TEST_F(TextureFormatsOnDriver, EmptyTexturesOfEveryFormatWithAPixelFormatInTheTable) {
    // The pixel format the empty creators hand GL: the table's unsized linear base.
    const auto pixelFormat = [](std::uint32_t format) {
        return Ky::unsizedFormat(
            Ky::floatBaseFormat(Ky::linearFormat(Ky::formatForChannels(format))));
    };
    const std::uint32_t pixelFormats[] = {GL_ALPHA, GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB,
                                          GL_RGBA};
    int made = 0;
    for (std::uint32_t format : colourFormats()) {
        const std::uint32_t pixels = pixelFormat(format);
        // A format whose base is none of these five is passed over, because the table gives no
        // pixel format for it.
        if (std::find(std::begin(pixelFormats), std::end(pixelFormats), pixels) ==
            std::end(pixelFormats))
            continue;
        ++made;
        const std::shared_ptr<Ky::Texture> texture =
            Ky::Texture::create2d(format, 4, 4, TextureTests::linearParams(), false);
        // Stops the test on a null texture, since the lines below dereference it.
        ASSERT_TRUE(texture) << hex(format);
        EXPECT_NE(texture->id(), 0u) << hex(format);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << hex(format);
        // The driver must report the very format asked for, not a substitute it chose.
        EXPECT_EQ(TextureTests::levelParameter(*texture, GL_TEXTURE_INTERNAL_FORMAT), GLint(format))
            << hex(format);
    }
    // Guards against a loop that skips nearly everything and so passes without testing anything.
    EXPECT_GE(made, 20);
}

TEST_F(TextureFormatsOnDriver, ThePredicatesAgreeWithTheStoredChannels) {
    for (std::uint32_t format : colourFormats()) {
        const Stored& s = of(format);
        EXPECT_EQ(Ky::isLuminanceFormat(format), (s.channels & Luminance) != 0) << hex(format);
        // Formats on this exception list are left out, because their stored alpha says nothing
        // about the predicate.
        if (!KyTest::alphaDoesNotCount(format)) {
            EXPECT_EQ(Ky::hasAlpha(format), (s.channels & Alpha) != 0) << hex(format);
        }
        // Checked in one direction only: an unsized format may be stored with 8 bits too, as the
        // driver likes.
        if (Ky::isSizedFormat(format)) {
            EXPECT_TRUE(s.allEightBits) << hex(format);
        }
        // floatBaseFormat changes a format only if it is a float one, so a changed result serves
        // as the test for float and must match the stored types both ways.
        EXPECT_EQ(Ky::floatBaseFormat(format) != format, s.allFloat) << hex(format);
    }
}

TEST_F(TextureFormatsOnDriver, MappingsKeepTheChannelsTheyDoNotChange) {
    const struct {
        const char* name;
        std::uint32_t (*mapping)(std::uint32_t);
    } keeping[] = {
        {"srgbFormat", Ky::srgbFormat},
        {"linearFormat", Ky::linearFormat},
        {"compressedFormat", Ky::compressedFormat},
        {"uncompressedFormat", Ky::uncompressedFormat},
        {"unsizedFormat", Ky::unsizedFormat},
        {"floatBaseFormat", Ky::floatBaseFormat},
    };
    for (std::uint32_t format : colourFormats()) {
        for (const auto& k : keeping) {
            const std::uint32_t to = k.mapping(format);
            // An unchanged format has nothing to compare, and a result outside the list has no
            // stored entry, for which the lookup would throw.
            if (to != format && stored().count(to) != 0) {
                EXPECT_EQ(of(to).channels, of(format).channels)
                    << k.name << ": " << hex(format) << " -> " << hex(to);
            }
        }
    }
}

TEST_F(TextureFormatsOnDriver, AlphaAndLuminanceCounterpartsChangeOnlyTheirChannels) {
    for (std::uint32_t format : colourFormats()) {
        const std::uint32_t withAlpha = Ky::formatWithAlpha(format);
        if (withAlpha != format) {
            // For example, red, green and blue (7) must become 7 | 8 = 15.
            EXPECT_EQ(of(withAlpha).channels, of(format).channels | Alpha)
                << hex(format) << " -> " << hex(withAlpha);
        }
        const std::uint32_t luminance = Ky::luminanceFormat(format);
        if (luminance != format) {
            // Only a format with all three colour channels may have a different luminance
            // counterpart.
            EXPECT_EQ(of(format).channels & (Red | Green | Blue), unsigned(Red | Green | Blue))
                << hex(format);
            // The colour bits go, luminance comes in and alpha stays: 15 becomes (15 & ~7) | 16 =
            // 24, and 7 becomes 16.
            EXPECT_EQ(of(luminance).channels,
                      (of(format).channels & ~unsigned(Red | Green | Blue)) | Luminance)
                << hex(format) << " -> " << hex(luminance);
        }
    }
}

} // namespace

} // namespace texture_formats_on_driver_test
