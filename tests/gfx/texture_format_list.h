#pragma once
// Test support: every colour texture format of the format table: unsized, 8-bit sized, sRGB,
// generic compressed and floating-point. The table's tests check their properties over this list.

#include "gfx/binding/gl_api.h"

#include <cstdint>
#include <vector>

namespace KyTest {

inline const std::vector<std::uint32_t>& colourFormats() {
    static const std::vector<std::uint32_t> formats = {
        GL_ALPHA,
        GL_LUMINANCE,
        GL_LUMINANCE_ALPHA,
        GL_INTENSITY,
        GL_RGB,
        GL_RGBA,
        GL_ALPHA8,
        GL_LUMINANCE8,
        GL_LUMINANCE8_ALPHA8,
        GL_INTENSITY8,
        GL_RGB8,
        GL_RGBA8,
        GL_SRGB,
        GL_SRGB8,
        GL_SRGB_ALPHA,
        GL_SRGB8_ALPHA8,
        GL_SLUMINANCE,
        GL_SLUMINANCE8,
        GL_SLUMINANCE_ALPHA,
        GL_SLUMINANCE8_ALPHA8,
        GL_COMPRESSED_ALPHA,
        GL_COMPRESSED_LUMINANCE,
        GL_COMPRESSED_LUMINANCE_ALPHA,
        GL_COMPRESSED_INTENSITY,
        GL_COMPRESSED_RGB,
        GL_COMPRESSED_RGBA,
        GL_COMPRESSED_SRGB,
        GL_COMPRESSED_SRGB_ALPHA,
        GL_COMPRESSED_SLUMINANCE,
        GL_COMPRESSED_SLUMINANCE_ALPHA,
        GL_RGBA32F,
        GL_RGB32F,
        GL_RGBA16F,
        GL_RGB16F,
        GL_R11F_G11F_B10F,
        GL_ALPHA32F_ARB,
        GL_ALPHA16F_ARB,
        GL_INTENSITY32F_ARB,
        GL_INTENSITY16F_ARB,
        GL_LUMINANCE32F_ARB,
        GL_LUMINANCE16F_ARB,
        GL_LUMINANCE_ALPHA32F_ARB,
        GL_LUMINANCE_ALPHA16F_ARB,
    };
    return formats;
}

// The alpha-only formats whose alpha hasAlpha does not count (a rule of the table): the generic
// compressed and the floating-point ones.
inline bool alphaDoesNotCount(std::uint32_t format) {
    return format == GL_COMPRESSED_ALPHA || format == GL_ALPHA32F_ARB || format == GL_ALPHA16F_ARB;
}

} // namespace KyTest
