// The texture format table checked by its properties over every colour format of the period (no
// OpenGL needed): each mapping and its inverse undo each other, the predicates agree with the
// mappings, and each mapping changes one property of a format and keeps the others.
// gl/texture_formats_on_driver_test.cpp checks the same table against what a driver stores.

#include "gfx/objects/texture_formats.h"

#include "gfx/binding/gl_api.h"
#include "tests/gfx/texture_format_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

namespace texture_formats_test {

namespace {

using KyTest::colourFormats;
using Mapping = std::uint32_t (*)(std::uint32_t);
using Predicate = bool (*)(std::uint32_t);

// A mapping, its inverse and the property it gives a format.
struct Counterparts {
    const char* name;
    // Gives the counterpart with the property, or the format itself if it has the property already
    // or has no counterpart.
    Mapping forward;
    // Takes the property away again; a format without it must come back unchanged.
    Mapping backward;
    // Also serves as the identity of the property: EachMappingKeepsTheOtherProperties compares it
    // by address with Property::holds.
    Predicate gives;
};

// Derived from the mapping: floatBaseFormat returns whatever is not a float format unchanged, so a
// different result marks a float format.
bool isFloatFormat(std::uint32_t format) {
    return Ky::floatBaseFormat(format) != format;
}

// The two mappings of a row have the same type, so the compiler would not notice them swapped; the
// forward one, which adds the property, must come first.
const Counterparts counterparts[] = {
    {"alpha", Ky::formatWithAlpha, Ky::formatWithoutAlpha, Ky::hasAlpha},
    {"sRGB", Ky::srgbFormat, Ky::linearFormat, Ky::isSrgbFormat},
    {"luminance", Ky::luminanceFormat, Ky::colorFormat, Ky::isLuminanceFormat},
    {"compression", Ky::compressedFormat, Ky::uncompressedFormat, Ky::isCompressedFormat},
};

// The properties a format has, each of which one mapping sets and the others keep.
struct Property {
    const char* name;
    Predicate holds;
};

// The first four rows must use the same functions as the counterparts table, since a mapping's own
// property is recognised by that pointer. Float has no pair there, so each mapping has to keep it.
const Property properties[] = {
    {"alpha", Ky::hasAlpha},
    {"sRGB", Ky::isSrgbFormat},
    {"luminance", Ky::isLuminanceFormat},
    {"compressed", Ky::isCompressedFormat},
    {"float", isFloatFormat},
};

// Pads to four digits, so 5 becomes 0x0005. A full 32-bit value takes eight digits, which with the
// prefix and the terminator makes 11 of the 16 bytes.
std::string hex(std::uint32_t format) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", unsigned(format));
    return text;
}

TEST(TextureFormats, ChannelCountsNameTheUnsizedFormats) {
    EXPECT_EQ(Ky::formatForChannels(1), GLenum(GL_LUMINANCE));
    EXPECT_EQ(Ky::formatForChannels(2), GLenum(GL_LUMINANCE_ALPHA));
    EXPECT_EQ(Ky::formatForChannels(3), GLenum(GL_RGB));
    EXPECT_EQ(Ky::formatForChannels(4), GLenum(GL_RGBA));
    // A real format passed where a channel count is expected comes back as it is, so a caller can
    // hand over either; the pixel format chain in the last test relies on this.
    for (std::uint32_t format : colourFormats())
        EXPECT_EQ(Ky::formatForChannels(format), format) << hex(format);
}

TEST(TextureFormats, FormatsOutsideTheTableAreLeftAlone) {
    // These all take a format and return one, so a single loop can demand that each acts as the
    // identity on unknown values.
    const Mapping mappings[] = {Ky::formatWithAlpha,  Ky::formatWithoutAlpha, Ky::srgbFormat,
                                Ky::linearFormat,     Ky::luminanceFormat,    Ky::colorFormat,
                                Ky::compressedFormat, Ky::uncompressedFormat, Ky::unsizedFormat,
                                Ky::floatBaseFormat};
    const Predicate predicates[] = {Ky::hasAlpha, Ky::isSrgbFormat, Ky::isLuminanceFormat,
                                    Ky::isCompressedFormat, Ky::isSizedFormat};
    // The values are zero, a number just above the largest channel count, a sized colour format, a
    // depth format and the largest value. None may be changed, and no predicate may claim one.
    for (std::uint32_t format :
         {0u, 5u, std::uint32_t(GL_RGBA12), std::uint32_t(GL_DEPTH_COMPONENT24), 0xFFFFFFFFu}) {
        for (const Mapping mapping : mappings)
            EXPECT_EQ(mapping(format), format) << hex(format);
        for (const Predicate predicate : predicates)
            EXPECT_FALSE(predicate(format)) << hex(format);
    }
}

// Goes forward, back and forward again for each pair: the first step must gain the property, the
// second must lose it, and the third must arrive where the first did.
TEST(TextureFormats, EachMappingGivesItsPropertyAndItsInverseTakesItAway) {
    for (const Counterparts& c : counterparts) {
        SCOPED_TRACE(c.name);
        int changed = 0;
        for (std::uint32_t format : colourFormats()) {
            const std::uint32_t to = c.forward(format);
            // Applying a mapping to its own result must change nothing, so a caller need not ask
            // first whether the property is there.
            if (c.gives(format)) {
                EXPECT_EQ(to, format) << hex(format) << " has the property already";
                continue;
            }
            // Having no counterpart is allowed, and there is then no way back to check.
            if (to == format)
                continue;
            ++changed;
            EXPECT_TRUE(c.gives(to)) << hex(format) << " -> " << hex(to);
            const std::uint32_t back = c.backward(to);
            EXPECT_FALSE(c.gives(back)) << hex(to) << " -> " << hex(back);
            // Where two formats share one counterpart, the inverse gives one of them: mapping
            // that one forward again comes back to the same counterpart.
            EXPECT_EQ(c.forward(back), to)
                << hex(format) << " -> " << hex(to) << " -> " << hex(back);
        }
        // Formats that stay the same are skipped above, so a mapping that returned its argument
        // every time would pass without this least count.
        EXPECT_GE(changed, 6);
    }
}

// Covers what the round trip leaves out: there the inverse is only given formats that have the
// property, here only those that lack it.
TEST(TextureFormats, InversesOnlyTakeFormatsThatHaveTheProperty) {
    for (const Counterparts& c : counterparts) {
        SCOPED_TRACE(c.name);
        for (std::uint32_t format : colourFormats()) {
            if (!c.gives(format)) {
                EXPECT_EQ(c.backward(format), format) << hex(format);
            }
        }
    }
}

TEST(TextureFormats, EachMappingKeepsTheOtherProperties) {
    for (const Counterparts& c : counterparts) {
        for (std::uint32_t format : colourFormats()) {
            // Both directions are checked. Where a mapping returns the format itself, the
            // comparison below holds trivially.
            for (const std::uint32_t to : {c.forward(format), c.backward(format)}) {
                for (const Property& p : properties) {
                    // Two things are left out: the property the pair is meant to change, and alpha
                    // where it does not count for the format on either side. For the sRGB pair,
                    // that leaves luminance, compressed and float, and alpha where it counts.
                    if (p.holds == c.gives ||
                        (p.holds == Ky::hasAlpha &&
                         (KyTest::alphaDoesNotCount(format) || KyTest::alphaDoesNotCount(to))))
                        continue;
                    EXPECT_EQ(p.holds(to), p.holds(format))
                        << c.name << " of " << hex(format) << " gives " << hex(to)
                        << ", which changes whether it is " << p.name;
                }
            }
        }
    }
}

TEST(TextureFormats, SizedFormatsAreTheOnesWithAnUnsizedCounterpart) {
    int sized = 0;
    for (std::uint32_t format : colourFormats()) {
        const std::uint32_t unsized = Ky::unsizedFormat(format);
        // Ties the predicate to the mapping: a format is sized exactly when unsizedFormat gives
        // another one.
        EXPECT_EQ(Ky::isSizedFormat(format), unsized != format) << hex(format);
        // One step must be enough, so the result may not itself be sized.
        EXPECT_FALSE(Ky::isSizedFormat(unsized)) << hex(format);
        if (unsized == format)
            continue;
        ++sized;
        // Dropping the size may change none of the five properties; unlike the test above, this
        // one makes no exception for alpha.
        for (const Property& p : properties)
            EXPECT_EQ(p.holds(unsized), p.holds(format)) << hex(format) << ": " << p.name;
    }
    // The count is exact, so adding or removing a sized format in the list or the table means
    // changing this number too.
    EXPECT_EQ(sized, 10);
}

TEST(TextureFormats, FloatFormatsHaveAnUnsizedBaseOfTheirChannels) {
    int floats = 0;
    for (std::uint32_t format : colourFormats()) {
        const std::uint32_t base = Ky::floatBaseFormat(format);
        if (base == format)
            continue;
        ++floats;
        // The base is final: it is neither float nor sized, and unsizedFormat leaves it alone, so
        // neither mapping has to be repeated.
        EXPECT_FALSE(isFloatFormat(base)) << hex(format);
        EXPECT_FALSE(Ky::isSizedFormat(base)) << hex(format);
        EXPECT_EQ(Ky::unsizedFormat(base), base) << hex(format);
        // A luminance float format must keep a luminance base, and a colour one a colour base.
        EXPECT_EQ(Ky::isLuminanceFormat(base), Ky::isLuminanceFormat(format)) << hex(format);
    }
    EXPECT_EQ(floats, 13);
}

TEST(TextureFormats, TheStoragePixelFormatChainEndsInAnUnsizedLinearBase) {
    // What the empty creators hand GL as the pixel format of a texture of each format.
    const auto pixelFormat = [](std::uint32_t format) {
        // Read from the inside out: a channel count becomes a format, then sRGB, float and size
        // are removed in turn. The count has to be turned into a format first, because the other
        // mappings leave numbers outside the table alone.
        return Ky::unsizedFormat(
            Ky::floatBaseFormat(Ky::linearFormat(Ky::formatForChannels(format))));
    };
    for (std::uint32_t format : colourFormats()) {
        // No step of the chain uncompresses a format, so the compressed ones are not judged by it.
        if (Ky::isCompressedFormat(format))
            continue;
        const std::uint32_t pixels = pixelFormat(format);
        EXPECT_FALSE(Ky::isSrgbFormat(pixels)) << hex(format);
        EXPECT_FALSE(Ky::isSizedFormat(pixels)) << hex(format);
        EXPECT_FALSE(isFloatFormat(pixels)) << hex(format);
    }
    // A bare count works too: 3 becomes GL_RGB, which the other three steps leave as it is.
    EXPECT_EQ(pixelFormat(3), GLenum(GL_RGB));
}

} // namespace

} // namespace texture_formats_test
