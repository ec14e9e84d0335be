/*
 * Picks a render target's internal format by passing the requested one through a chain of
 * replacements, each working on the result of the one before. The two switch tables swap sRGB and
 * float formats for each other and return a format they don't list unchanged. The order of the
 * steps matters, because an early replacement may itself be unsupported and need a later one.
 */
#include "effect/core/util/texture_format_choice.h"

#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"
#include "gfx/objects/texture_formats.h"

namespace Kyed::Effect::Util {

namespace {

// The half-float format that stands in for an sRGB one.
std::uint32_t halfFloatForSrgb(std::uint32_t format) {
    switch (format) {
    case GL_SRGB_ALPHA:
    case GL_SRGB8_ALPHA8:
        return GL_RGBA16F;
    case GL_SLUMINANCE_ALPHA:
    case GL_SLUMINANCE8_ALPHA8:
        return GL_LUMINANCE_ALPHA16F_ARB;
    case GL_SLUMINANCE:
    case GL_SLUMINANCE8:
        return GL_LUMINANCE16F_ARB;
    case GL_SRGB:
    case GL_SRGB8:
        return GL_R11F_G11F_B10F;
    default:
        return format;
    }
}

// The sRGB format that stands in for a float one.
std::uint32_t srgbForFloat(std::uint32_t format) {
    switch (format) {
    case GL_RGBA32F:
    case GL_RGBA16F:
        return GL_SRGB_ALPHA;
    case GL_RGB32F:
    case GL_RGB16F:
    case GL_R11F_G11F_B10F:
        return GL_SRGB;
    case GL_LUMINANCE32F_ARB:
    case GL_LUMINANCE16F_ARB:
        return GL_SLUMINANCE;
    case GL_LUMINANCE_ALPHA32F_ARB:
    case GL_LUMINANCE_ALPHA16F_ARB:
        return GL_SLUMINANCE_ALPHA;
    default:
        return format;
    }
}

} // namespace

std::uint32_t chooseTextureFormat(std::uint32_t internalFormat) {
    std::uint32_t format = internalFormat;
    const bool srgbFramebuffer = hasSrgbFramebuffer();
    if (hasSrgbTextures() && !srgbFramebuffer)
        format = halfFloatForSrgb(format);
    if (format == GL_R11F_G11F_B10F && !hasGlExtension(Ky::GlExtension::ExtPackedFloat))
        format = GL_RGB16F;
    // Also catches float formats made by the steps above. With sRGB textures but no sRGB frame
    // buffer, packed floats or float textures, GL_SRGB8 becomes GL_R11F_G11F_B10F, GL_RGB16F, then
    // GL_SRGB, which linearFormat takes last.
    if (!hasGlExtension(Ky::GlExtension::ArbTextureFloat))
        format = srgbForFloat(format);
    return srgbFramebuffer ? format : Ky::linearFormat(format);
}

std::uint32_t chooseTextureFormatOf(std::uint32_t internalFormat) {
    return chooseTextureFormat(Ky::unsizedFormat(Ky::uncompressedFormat(internalFormat)));
}

} // namespace Kyed::Effect::Util
