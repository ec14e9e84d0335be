/*
 * Translates OpenGL internal formats into related ones, such as the same format with alpha, in
 * sRGB, in luminance or compressed, and answers questions about them. The work rests on constant
 * tables of pairs that are searched from left to right for a conversion and from right to left for
 * its inverse. A format that a table does not hold comes back unchanged, so conversions can be
 * chained without checks. Where several pairs share a right side, their order decides the inverse.
 * Only constants are compared: no GL call is made and no state is kept.
 */
#include "gfx/objects/texture_formats.h"

#include "gfx/binding/gl_api.h"

#include <cstddef>

namespace Ky {

namespace {

// One row of a conversion table; the comment above each table gives the direction from left to
// right.
struct FormatPair {
    std::uint32_t from;
    std::uint32_t to;
};

// Linear search for the format on the left side. An unchanged result means that there is no
// counterpart here, which isSizedFormat uses as its test.
template <std::size_t N>
std::uint32_t mapForward(const FormatPair (&table)[N], std::uint32_t format) {
    for (const FormatPair& pair : table) {
        if (pair.from == format)
            return pair.to;
    }
    return format;
}

// The inverse mapping: the first pair whose target is the format.
template <std::size_t N>
std::uint32_t mapBackward(const FormatPair (&table)[N], std::uint32_t format) {
    // Table order matters here: GL_RGB and GL_RGB8 both compress to GL_COMPRESSED_RGB, and the
    // inverse gives GL_RGB because its pair comes first.
    for (const FormatPair& pair : table) {
        if (pair.to == format)
            return pair.from;
    }
    return format;
}

// The array is taken by reference so that N is deduced and the loop covers exactly the entries of
// the table.
template <std::size_t N> bool isListed(const std::uint32_t (&list)[N], std::uint32_t format) {
    for (std::uint32_t listed : list) {
        if (listed == format)
            return true;
    }
    return false;
}

// Without alpha -> with alpha. GL_RGB16F comes before GL_R11F_G11F_B10F so that the inverse of
// GL_RGBA16F is GL_RGB16F.
constexpr FormatPair alphaPairs[] = {
    {GL_RGB, GL_RGBA},
    {GL_LUMINANCE, GL_LUMINANCE_ALPHA},
    {GL_LUMINANCE8, GL_LUMINANCE8_ALPHA8},
    {GL_RGB8, GL_RGBA8},
    {GL_COMPRESSED_LUMINANCE, GL_COMPRESSED_LUMINANCE_ALPHA},
    {GL_COMPRESSED_RGB, GL_COMPRESSED_RGBA},
    {GL_RGB32F, GL_RGBA32F},
    {GL_LUMINANCE32F_ARB, GL_LUMINANCE_ALPHA32F_ARB},
    {GL_RGB16F, GL_RGBA16F},
    {GL_R11F_G11F_B10F, GL_RGBA16F},
    {GL_LUMINANCE16F_ARB, GL_LUMINANCE_ALPHA16F_ARB},
    {GL_SRGB, GL_SRGB_ALPHA},
    {GL_SRGB8, GL_SRGB8_ALPHA8},
    {GL_SLUMINANCE, GL_SLUMINANCE_ALPHA},
    {GL_SLUMINANCE8, GL_SLUMINANCE8_ALPHA8},
    {GL_COMPRESSED_SRGB, GL_COMPRESSED_SRGB_ALPHA},
    {GL_COMPRESSED_SLUMINANCE, GL_COMPRESSED_SLUMINANCE_ALPHA},
};

// Holds every right side of alphaPairs plus GL_ALPHA and GL_ALPHA8, which have no partner without
// alpha. A new pair there needs its right side added here too, or hasAlpha will not know it.
constexpr std::uint32_t alphaFormats[] = {
    GL_ALPHA,
    GL_RGBA,
    GL_LUMINANCE_ALPHA,
    GL_ALPHA8,
    GL_LUMINANCE8_ALPHA8,
    GL_RGBA8,
    GL_COMPRESSED_LUMINANCE_ALPHA,
    GL_COMPRESSED_RGBA,
    GL_RGBA32F,
    GL_LUMINANCE_ALPHA32F_ARB,
    GL_RGBA16F,
    GL_LUMINANCE_ALPHA16F_ARB,
    GL_SRGB_ALPHA,
    GL_SRGB8_ALPHA8,
    GL_SLUMINANCE_ALPHA,
    GL_SLUMINANCE8_ALPHA8,
    GL_COMPRESSED_SRGB_ALPHA,
    GL_COMPRESSED_SLUMINANCE_ALPHA,
};

// Linear -> sRGB.
constexpr FormatPair srgbPairs[] = {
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

// Colour -> luminance.
constexpr FormatPair luminancePairs[] = {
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

// The same set as the right sides of luminancePairs; keep the two in step when adding a format.
constexpr std::uint32_t luminanceFormats[] = {
    GL_LUMINANCE,
    GL_LUMINANCE_ALPHA,
    GL_LUMINANCE8,
    GL_LUMINANCE8_ALPHA8,
    GL_COMPRESSED_LUMINANCE,
    GL_COMPRESSED_LUMINANCE_ALPHA,
    GL_LUMINANCE32F_ARB,
    GL_LUMINANCE_ALPHA32F_ARB,
    GL_LUMINANCE16F_ARB,
    GL_LUMINANCE_ALPHA16F_ARB,
    GL_SLUMINANCE,
    GL_SLUMINANCE8,
    GL_SLUMINANCE_ALPHA,
    GL_SLUMINANCE8_ALPHA8,
    GL_COMPRESSED_SLUMINANCE,
    GL_COMPRESSED_SLUMINANCE_ALPHA,
};

// Uncompressed -> the generic compressed format.
constexpr FormatPair compressionPairs[] = {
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

// Sized -> unsized.
constexpr FormatPair sizePairs[] = {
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

// Floating-point -> base.
constexpr FormatPair floatBasePairs[] = {
    {GL_RGBA32F, GL_RGBA},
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
    {GL_LUMINANCE_ALPHA16F_ARB, GL_LUMINANCE_ALPHA},
};

} // namespace

// Accepts either a channel count or a real format. The two cannot be confused, because the GL
// format constants are far above 4. Any other value, including 0, is returned as it is.
std::uint32_t formatForChannels(std::uint32_t format) {
    switch (format) {
    case 1:
        return GL_LUMINANCE;
    case 2:
        return GL_LUMINANCE_ALPHA;
    case 3:
        return GL_RGB;
    case 4:
        return GL_RGBA;
    default:
        return format;
    }
}

// Going there and back is not always exact: GL_R11F_G11F_B10F becomes GL_RGBA16F, and
// formatWithoutAlpha turns that into GL_RGB16F.
std::uint32_t formatWithAlpha(std::uint32_t format) {
    return mapForward(alphaPairs, format);
}

// GL_ALPHA and GL_ALPHA8 are returned unchanged, since nothing would be left of them without
// alpha.
std::uint32_t formatWithoutAlpha(std::uint32_t format) {
    return mapBackward(alphaPairs, format);
}

bool hasAlpha(std::uint32_t format) {
    return isListed(alphaFormats, format);
}

// Floating-point formats have no sRGB pair and stay as they are, as does a format that is already
// sRGB. Sized formats stay sized: GL_RGBA8 gives GL_SRGB8_ALPHA8.
std::uint32_t srgbFormat(std::uint32_t format) {
    return mapForward(srgbPairs, format);
}

// Each sRGB format appears once in the table, so this undoes srgbFormat exactly for the formats
// listed there.
std::uint32_t linearFormat(std::uint32_t format) {
    return mapBackward(srgbPairs, format);
}

// Relies on the values of the twelve sRGB constants being consecutive, from 0x8C40 to 0x8C4B, and
// covers the sized, unsized and generic compressed ones.
bool isSrgbFormat(std::uint32_t format) {
    return format >= GL_SRGB && format <= GL_COMPRESSED_SLUMINANCE_ALPHA;
}

// Alpha, size and sRGB encoding are kept: GL_SRGB8_ALPHA8 becomes GL_SLUMINANCE8_ALPHA8. Only the
// format is translated, not any pixels.
std::uint32_t luminanceFormat(std::uint32_t format) {
    return mapForward(luminancePairs, format);
}

std::uint32_t colorFormat(std::uint32_t format) {
    return mapBackward(luminancePairs, format);
}

bool isLuminanceFormat(std::uint32_t format) {
    return isListed(luminanceFormats, format);
}

// Sized and unsized formats share one result, so the size is lost: GL_RGBA8 becomes
// GL_COMPRESSED_RGBA, which uncompressedFormat turns into GL_RGBA. Floating-point formats are not
// in the table and stay uncompressed.
std::uint32_t compressedFormat(std::uint32_t format) {
    return mapForward(compressionPairs, format);
}

std::uint32_t uncompressedFormat(std::uint32_t format) {
    // The first pair of each compressed format holds its unsized base.
    return mapBackward(compressionPairs, format);
}

// Two separate runs of constants, the linear and the sRGB generic formats. The second starts at
// GL_COMPRESSED_SRGB to leave out the uncompressed sRGB formats just below it. Specific compressed
// formats, such as those of S3TC, lie outside both.
bool isCompressedFormat(std::uint32_t format) {
    return (format >= GL_COMPRESSED_ALPHA && format <= GL_COMPRESSED_RGBA) ||
           (format >= GL_COMPRESSED_SRGB && format <= GL_COMPRESSED_SLUMINANCE_ALPHA);
}

std::uint32_t unsizedFormat(std::uint32_t format) {
    return mapForward(sizePairs, format);
}

// True exactly for the left sides of sizePairs, since none of those pairs maps a format to itself.
bool isSizedFormat(std::uint32_t format) {
    return mapForward(sizePairs, format) != format;
}

// Drops the precision and keeps the channels: GL_R11F_G11F_B10F gives GL_RGB. There is no inverse,
// as several float formats share each base.
std::uint32_t floatBaseFormat(std::uint32_t format) {
    return mapForward(floatBasePairs, format);
}

} // namespace Ky
