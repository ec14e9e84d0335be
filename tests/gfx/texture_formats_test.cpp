/*
 * Checks the texture format mappings and predicates on enum values alone. Tables of pairs drive
 * most tests: expectMaps runs a mapping over a table, and for the alpha, sRGB and luminance tables
 * inverted turns the same pairs round to check the opposite mapping. Those three tables must
 * therefore stay one-to-one, and mappings that send several formats to one result have their own
 * lists. expectKeepsUnlisted adds the shared rule that a format a mapping does not know comes back
 * as it went in. The last test chains four mappings, which works because of that rule.
 */
#include "gfx/texture_formats.h"

#include "gfx/gl_api.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

using Mapping = std::uint32_t (*)(std::uint32_t);
using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// The checks are EXPECT, not ASSERT, so one run reports each wrong pair, with the source format in
// hex as the GL headers write it.
void expectMaps(Mapping mapping, const Pairs& pairs, const char* what) {
    for (const auto& [from, to] : pairs)
        EXPECT_EQ(mapping(from), to) << what << " of 0x" << std::hex << from;
}

// Formats that no mapping lists come back unchanged.
void expectKeepsUnlisted(Mapping mapping, const char* what) {
    // The probes mix values that are no format in these tables (0, 5 and the largest 32-bit value)
    // with two real formats, a depth format and GL_RGBA12. Teaching a mapping about one of them
    // makes this check fail for that mapping.
    for (std::uint32_t format : {0u, 5u, std::uint32_t(GL_DEPTH_COMPONENT24),
                                 std::uint32_t(GL_RGBA12), 0xFFFFFFFFu})
        EXPECT_EQ(mapping(format), format) << what << " of 0x" << std::hex << format;
}

// Left is the format without alpha, right its counterpart with alpha. The table is also read
// backwards, so no value may appear twice in either column.
const Pairs alphaPairs = {
    {GL_RGB, GL_RGBA},
    {GL_LUMINANCE, GL_LUMINANCE_ALPHA},
    {GL_LUMINANCE8, GL_LUMINANCE8_ALPHA8},
    {GL_RGB8, GL_RGBA8},
    {GL_COMPRESSED_LUMINANCE, GL_COMPRESSED_LUMINANCE_ALPHA},
    {GL_COMPRESSED_RGB, GL_COMPRESSED_RGBA},
    {GL_RGB32F, GL_RGBA32F},
    {GL_LUMINANCE32F_ARB, GL_LUMINANCE_ALPHA32F_ARB},
    {GL_RGB16F, GL_RGBA16F},
    {GL_LUMINANCE16F_ARB, GL_LUMINANCE_ALPHA16F_ARB},
    {GL_SRGB, GL_SRGB_ALPHA},
    {GL_SRGB8, GL_SRGB8_ALPHA8},
    {GL_SLUMINANCE, GL_SLUMINANCE_ALPHA},
    {GL_SLUMINANCE8, GL_SLUMINANCE8_ALPHA8},
    {GL_COMPRESSED_SRGB, GL_COMPRESSED_SRGB_ALPHA},
    {GL_COMPRESSED_SLUMINANCE, GL_COMPRESSED_SLUMINANCE_ALPHA},
};

// Left is linear, right is sRGB. The right column is also the complete input list for the
// linearFormat check, so a new sRGB format belongs here.
const Pairs srgbPairs = {
    {GL_RGB, GL_SRGB},
    {GL_RGBA, GL_SRGB_ALPHA},
    {GL_LUMINANCE, GL_SLUMINANCE},
    {GL_LUMINANCE_ALPHA, GL_SLUMINANCE_ALPHA},
    {GL_LUMINANCE8, GL_SLUMINANCE8},
    {GL_LUMINANCE8_ALPHA8, GL_SLUMINANCE8_ALPHA8},
    {GL_RGB8, GL_SRGB8},
    {GL_RGBA8, GL_SRGB8_ALPHA8},
    {GL_COMPRESSED_LUMINANCE, GL_COMPRESSED_SLUMINANCE},
    {GL_COMPRESSED_LUMINANCE_ALPHA, GL_COMPRESSED_SLUMINANCE_ALPHA},
    {GL_COMPRESSED_RGB, GL_COMPRESSED_SRGB},
    {GL_COMPRESSED_RGBA, GL_COMPRESSED_SRGB_ALPHA},
};

// Left is colour, right is luminance, and alpha, sRGB encoding, compression and float size carry
// over: GL_SRGB8_ALPHA8 pairs with GL_SLUMINANCE8_ALPHA8. This table is read in both directions
// too.
const Pairs luminancePairs = {
    {GL_RGB, GL_LUMINANCE},
    {GL_RGBA, GL_LUMINANCE_ALPHA},
    {GL_RGB8, GL_LUMINANCE8},
    {GL_RGBA8, GL_LUMINANCE8_ALPHA8},
    {GL_COMPRESSED_RGB, GL_COMPRESSED_LUMINANCE},
    {GL_COMPRESSED_RGBA, GL_COMPRESSED_LUMINANCE_ALPHA},
    {GL_RGBA32F, GL_LUMINANCE_ALPHA32F_ARB},
    {GL_RGB32F, GL_LUMINANCE32F_ARB},
    {GL_RGBA16F, GL_LUMINANCE_ALPHA16F_ARB},
    {GL_RGB16F, GL_LUMINANCE16F_ARB},
    {GL_SRGB, GL_SLUMINANCE},
    {GL_SRGB8, GL_SLUMINANCE8},
    {GL_SRGB_ALPHA, GL_SLUMINANCE_ALPHA},
    {GL_SRGB8_ALPHA8, GL_SLUMINANCE8_ALPHA8},
    {GL_COMPRESSED_SRGB, GL_COMPRESSED_SLUMINANCE},
    {GL_COMPRESSED_SRGB_ALPHA, GL_COMPRESSED_SLUMINANCE_ALPHA},
};

// A target that occurred twice in pairs would become one source with two expected results, which
// no mapping can satisfy.
Pairs inverted(const Pairs& pairs) {
    Pairs result;
    for (const auto& [from, to] : pairs)
        result.emplace_back(to, from);
    return result;
}

TEST(TextureFormats, FormatForChannels) {
    // Channel counts 1 to 4 become unsized formats and other values pass through, so a caller may
    // hand in either a count or a real format: 3 gives GL_RGB, GL_RGBA8 stays GL_RGBA8.
    expectMaps(Ky::formatForChannels,
               {{1, GL_LUMINANCE}, {2, GL_LUMINANCE_ALPHA}, {3, GL_RGB}, {4, GL_RGBA},
                {0, 0}, {5, 5}, {GL_RGBA8, GL_RGBA8}},
               "formatForChannels");
}

TEST(TextureFormats, AlphaCounterparts) {
    expectMaps(Ky::formatWithAlpha, alphaPairs, "formatWithAlpha");
    // Kept out of alphaPairs because GL_RGB16F already maps to GL_RGBA16F. Inverted, the table
    // would then expect two different answers from formatWithoutAlpha for GL_RGBA16F.
    EXPECT_EQ(Ky::formatWithAlpha(GL_R11F_G11F_B10F), GLenum(GL_RGBA16F));
    expectMaps(Ky::formatWithoutAlpha, inverted(alphaPairs), "formatWithoutAlpha");
    expectKeepsUnlisted(Ky::formatWithAlpha, "formatWithAlpha");
    expectKeepsUnlisted(Ky::formatWithoutAlpha, "formatWithoutAlpha");

    // The same table fixes hasAlpha: true for the right column, false for the left.
    for (const auto& [without, with] : alphaPairs) {
        EXPECT_TRUE(Ky::hasAlpha(with)) << std::hex << with;
        EXPECT_FALSE(Ky::hasAlpha(without)) << std::hex << without;
    }
    for (std::uint32_t format : {GL_ALPHA, GL_ALPHA8, GL_RGBA})
        EXPECT_TRUE(Ky::hasAlpha(format)) << std::hex << format;
    // hasAlpha answers for a fixed set of formats, not for whatever stores alpha: the
    // floating-point alpha formats, intensity and GL_RGBA12 all count as having none.
    for (std::uint32_t format : {GL_ALPHA32F_ARB, GL_ALPHA16F_ARB, GL_INTENSITY, GL_RGBA12})
        EXPECT_FALSE(Ky::hasAlpha(format)) << std::hex << format;
}

TEST(TextureFormats, SrgbCounterparts) {
    expectMaps(Ky::srgbFormat, srgbPairs, "srgbFormat");
    expectMaps(Ky::linearFormat, inverted(srgbPairs), "linearFormat");
    expectKeepsUnlisted(Ky::srgbFormat, "srgbFormat");
    expectKeepsUnlisted(Ky::linearFormat, "linearFormat");
    // The range has both ends included, and the next loop probes the values directly outside it,
    // so an off-by-one at either bound shows up.
    for (std::uint32_t format = 0x8C40; format <= 0x8C4B; ++format)
        EXPECT_TRUE(Ky::isSrgbFormat(format)) << std::hex << format;
    for (std::uint32_t format : {0x8C3Fu, 0x8C4Cu, std::uint32_t(GL_RGBA8)})
        EXPECT_FALSE(Ky::isSrgbFormat(format)) << std::hex << format;
}

TEST(TextureFormats, LuminanceCounterparts) {
    expectMaps(Ky::luminanceFormat, luminancePairs, "luminanceFormat");
    expectMaps(Ky::colorFormat, inverted(luminancePairs), "colorFormat");
    expectKeepsUnlisted(Ky::luminanceFormat, "luminanceFormat");
    expectKeepsUnlisted(Ky::colorFormat, "colorFormat");
    // The colour column includes sRGB, compressed and float formats, so none of those properties
    // may make a format count as luminance.
    for (const auto& [color, luminance] : luminancePairs) {
        EXPECT_TRUE(Ky::isLuminanceFormat(luminance)) << std::hex << luminance;
        EXPECT_FALSE(Ky::isLuminanceFormat(color)) << std::hex << color;
    }
    EXPECT_FALSE(Ky::isLuminanceFormat(GL_INTENSITY));
}

TEST(TextureFormats, CompressedCounterparts) {
    // Sized and unsized formats share one compressed result, so this table cannot be inverted. The
    // way back has its own list below and gives the unsized format: GL_RGB8 compresses to
    // GL_COMPRESSED_RGB, which uncompresses to GL_RGB, and the size is lost.
    const Pairs pairs = {
        {GL_ALPHA, GL_COMPRESSED_ALPHA},
        {GL_ALPHA8, GL_COMPRESSED_ALPHA},
        {GL_RGB, GL_COMPRESSED_RGB},
        {GL_RGB8, GL_COMPRESSED_RGB},
        {GL_RGBA, GL_COMPRESSED_RGBA},
        {GL_RGBA8, GL_COMPRESSED_RGBA},
        {GL_LUMINANCE, GL_COMPRESSED_LUMINANCE},
        {GL_LUMINANCE8, GL_COMPRESSED_LUMINANCE},
        {GL_LUMINANCE_ALPHA, GL_COMPRESSED_LUMINANCE_ALPHA},
        {GL_LUMINANCE8_ALPHA8, GL_COMPRESSED_LUMINANCE_ALPHA},
        {GL_INTENSITY, GL_COMPRESSED_INTENSITY},
        {GL_INTENSITY8, GL_COMPRESSED_INTENSITY},
        {GL_SRGB, GL_COMPRESSED_SRGB},
        {GL_SRGB8, GL_COMPRESSED_SRGB},
        {GL_SRGB_ALPHA, GL_COMPRESSED_SRGB_ALPHA},
        {GL_SRGB8_ALPHA8, GL_COMPRESSED_SRGB_ALPHA},
        {GL_SLUMINANCE, GL_COMPRESSED_SLUMINANCE},
        {GL_SLUMINANCE8, GL_COMPRESSED_SLUMINANCE},
        {GL_SLUMINANCE_ALPHA, GL_COMPRESSED_SLUMINANCE_ALPHA},
        {GL_SLUMINANCE8_ALPHA8, GL_COMPRESSED_SLUMINANCE_ALPHA},
    };
    expectMaps(Ky::compressedFormat, pairs, "compressedFormat");
    expectMaps(Ky::uncompressedFormat,
               {{GL_COMPRESSED_ALPHA, GL_ALPHA},
                {GL_COMPRESSED_LUMINANCE, GL_LUMINANCE},
                {GL_COMPRESSED_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA},
                {GL_COMPRESSED_INTENSITY, GL_INTENSITY},
                {GL_COMPRESSED_RGB, GL_RGB},
                {GL_COMPRESSED_RGBA, GL_RGBA},
                {GL_COMPRESSED_SRGB, GL_SRGB},
                {GL_COMPRESSED_SRGB_ALPHA, GL_SRGB_ALPHA},
                {GL_COMPRESSED_SLUMINANCE, GL_SLUMINANCE},
                {GL_COMPRESSED_SLUMINANCE_ALPHA, GL_SLUMINANCE_ALPHA}},
               "uncompressedFormat");
    expectKeepsUnlisted(Ky::compressedFormat, "compressedFormat");
    expectKeepsUnlisted(Ky::uncompressedFormat, "uncompressedFormat");
    // Compressed formats lie in two separate ranges. These are the first and last value of each,
    // and the loop after this one takes the neighbours just outside. 0x8C47 shows that the sRGB
    // range is wider: it is sRGB but not compressed.
    for (std::uint32_t format : {0x84E9u, 0x84EEu, 0x8C48u, 0x8C4Bu})
        EXPECT_TRUE(Ky::isCompressedFormat(format)) << std::hex << format;
    for (std::uint32_t format : {0x84E8u, 0x84EFu, 0x8C47u, 0x8C4Cu})
        EXPECT_FALSE(Ky::isCompressedFormat(format)) << std::hex << format;
}

TEST(TextureFormats, SizedAndFloatFormats) {
    const Pairs sized = {
        {GL_ALPHA8, GL_ALPHA},
        {GL_LUMINANCE8, GL_LUMINANCE},
        {GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA},
        {GL_INTENSITY8, GL_INTENSITY},
        {GL_RGB8, GL_RGB},
        {GL_RGBA8, GL_RGBA},
        {GL_SRGB8, GL_SRGB},
        {GL_SRGB8_ALPHA8, GL_SRGB_ALPHA},
        {GL_SLUMINANCE8_ALPHA8, GL_SLUMINANCE_ALPHA},
        {GL_SLUMINANCE8, GL_SLUMINANCE},
    };
    expectMaps(Ky::unsizedFormat, sized, "unsizedFormat");
    expectKeepsUnlisted(Ky::unsizedFormat, "unsizedFormat");
    // The right column doubles as the list of formats that must not count as sized.
    for (const auto& [sizedFormat, unsized] : sized) {
        EXPECT_TRUE(Ky::isSizedFormat(sizedFormat)) << std::hex << sizedFormat;
        EXPECT_FALSE(Ky::isSizedFormat(unsized)) << std::hex << unsized;
    }
    // Sized means the 8-bit formats of the table above; float formats do not count and are reduced
    // by floatBaseFormat instead.
    EXPECT_FALSE(Ky::isSizedFormat(GL_RGBA16F));

    // Both float sizes of a format share one base, and GL_R11F_G11F_B10F joins the RGB ones, so
    // this mapping has no inverse to check.
    expectMaps(Ky::floatBaseFormat,
               {{GL_RGBA32F, GL_RGBA},
                {GL_RGBA16F, GL_RGBA},
                {GL_RGB32F, GL_RGB},
                {GL_RGB16F, GL_RGB},
                {GL_R11F_G11F_B10F, GL_RGB},
                {GL_ALPHA32F_ARB, GL_ALPHA},
                {GL_ALPHA16F_ARB, GL_ALPHA},
                {GL_INTENSITY32F_ARB, GL_INTENSITY},
                {GL_INTENSITY16F_ARB, GL_INTENSITY},
                {GL_LUMINANCE32F_ARB, GL_LUMINANCE},
                {GL_LUMINANCE16F_ARB, GL_LUMINANCE},
                {GL_LUMINANCE_ALPHA32F_ARB, GL_LUMINANCE_ALPHA},
                {GL_LUMINANCE_ALPHA16F_ARB, GL_LUMINANCE_ALPHA}},
               "floatBaseFormat");
    expectKeepsUnlisted(Ky::floatBaseFormat, "floatBaseFormat");
}

TEST(TextureFormats, TheStoragePixelFormatChainOfEmptyTextures) {
    // The calls run from the inside out: channel count to format, sRGB to linear, float to base,
    // sized to unsized. Each step passes on what it does not know, so one chain serves all kinds
    // of input.
    const auto pixelFormat = [](std::uint32_t f) {
        return Ky::unsizedFormat(
            Ky::floatBaseFormat(Ky::linearFormat(Ky::formatForChannels(f))));
    };
    // The first step turns 4 into GL_RGBA and the other three leave it alone.
    EXPECT_EQ(pixelFormat(4), GLenum(GL_RGBA));
    // Two steps act here: linearFormat gives GL_RGBA8, then unsizedFormat gives GL_RGBA.
    EXPECT_EQ(pixelFormat(GL_SRGB8_ALPHA8), GLenum(GL_RGBA));
    // Only floatBaseFormat acts on this one, while for GL_LUMINANCE8 below only unsizedFormat
    // does.
    EXPECT_EQ(pixelFormat(GL_R11F_G11F_B10F), GLenum(GL_RGB));
    EXPECT_EQ(pixelFormat(GL_LUMINANCE8), GLenum(GL_LUMINANCE));
}

} // namespace
