#pragma once
// Pure functions over GL texture internal formats: the counterpart of a format with or without
// alpha, in sRGB or linear space, in colour or luminance, compressed or not, sized or unsized, and
// predicates on formats. A format that a mapping does not list is returned unchanged. Free of GL
// calls.

#include <cstdint>

namespace Ky {

// 1 -> GL_LUMINANCE, 2 -> GL_LUMINANCE_ALPHA, 3 -> GL_RGB, 4 -> GL_RGBA; any other value (an
// internal format) unchanged.
std::uint32_t formatForChannels(std::uint32_t format);

// GL_RGB -> GL_RGBA, GL_RGB8 -> GL_RGBA8, GL_RGB16F and GL_R11F_G11F_B10F -> GL_RGBA16F, ...
std::uint32_t formatWithAlpha(std::uint32_t format);
// The inverse of formatWithAlpha (GL_RGBA16F -> GL_RGB16F).
std::uint32_t formatWithoutAlpha(std::uint32_t format);
// Whether the format has an alpha channel (GL_ALPHA32F and GL_ALPHA16F count as not).
bool hasAlpha(std::uint32_t format);

// GL_RGB -> GL_SRGB, GL_RGBA8 -> GL_SRGB8_ALPHA8, GL_LUMINANCE -> GL_SLUMINANCE, ...
std::uint32_t srgbFormat(std::uint32_t format);
// The inverse of srgbFormat.
std::uint32_t linearFormat(std::uint32_t format);
// The twelve sRGB formats GL_SRGB ... GL_COMPRESSED_SLUMINANCE_ALPHA.
bool isSrgbFormat(std::uint32_t format);

// GL_RGB -> GL_LUMINANCE, GL_RGBA16F -> GL_LUMINANCE_ALPHA16F, GL_SRGB -> GL_SLUMINANCE, ...
std::uint32_t luminanceFormat(std::uint32_t format);
// The inverse of luminanceFormat.
std::uint32_t colorFormat(std::uint32_t format);
bool isLuminanceFormat(std::uint32_t format);

// GL_RGB and GL_RGB8 -> GL_COMPRESSED_RGB, ... (the generic compressed formats).
std::uint32_t compressedFormat(std::uint32_t format);
// Each generic compressed format -> its unsized base.
std::uint32_t uncompressedFormat(std::uint32_t format);
bool isCompressedFormat(std::uint32_t format);

// GL_RGBA8 -> GL_RGBA, GL_SLUMINANCE8 -> GL_SLUMINANCE, ... (the ten 8-bit sized formats).
std::uint32_t unsizedFormat(std::uint32_t format);
bool isSizedFormat(std::uint32_t format);

// The base format of a floating-point format: GL_RGBA32F and GL_RGBA16F -> GL_RGBA, ...
std::uint32_t floatBaseFormat(std::uint32_t format);

} // namespace Ky
