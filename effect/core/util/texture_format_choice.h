#pragma once
// The internal format of an off-screen render target, chosen for what the GL offers: sRGB targets
// become half-float ones where the frame buffer cannot do the sRGB transfer itself, float formats
// fall back where float textures are missing, and sRGB formats become linear where sRGB frame
// buffers are not usable. Reads the feature predicates (gfx/binding/gl_features.h); no GL calls.

#include <cstdint>

namespace Kyed::Effect::Util {

// In order: with sRGB textures but without an sRGB frame buffer, GL_SRGB_ALPHA and
// GL_SRGB8_ALPHA8 become GL_RGBA16F, the sRGB luminance-alpha formats GL_LUMINANCE_ALPHA16F, the
// sRGB luminance formats GL_LUMINANCE16F and GL_SRGB and GL_SRGB8 GL_R11F_G11F_B10F;
// GL_R11F_G11F_B10F becomes GL_RGB16F without GL_EXT_packed_float; without GL_ARB_texture_float
// the float formats become their sRGB counterparts; finally, without an sRGB frame buffer, the
// format passes through Ky::linearFormat.
std::uint32_t chooseTextureFormat(std::uint32_t internalFormat);

// chooseTextureFormat of the unsized, uncompressed base of the format.
std::uint32_t chooseTextureFormatOf(std::uint32_t internalFormat);

} // namespace Kyed::Effect::Util
