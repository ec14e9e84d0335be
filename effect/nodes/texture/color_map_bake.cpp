/*
 * Bakes a colour function into a 1D or 3D lookup texture by evaluating it at evenly spaced inputs
 * from 0 to 1. ColorMapTexture::bake first settles on a format the GL offers, then keeps or
 * remakes the texture, fills samples_ on the CPU and uploads it. Where sRGB conversion happens is
 * decided once per bake by colorMapHandling, from the settled format and not the requested one.
 * All the steps rely on the same size, target and luminance choice, which fix the length and
 * layout of the sample buffer.
 */
#include "effect/nodes/texture/color_map_bake.h"

#include "base/colour_space.h"
#include "effect/core/streams/color_func_source.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"
#include "gfx/objects/texture_calls.h"
#include "gfx/state/gl_state_savers.h"

namespace Kyed::Effect {

namespace {

bool hasTextureFloat() {
    return hasGlExtension(Ky::GlExtension::ArbTextureFloat);
}

// f(in), the identity without a function.
Kyen::Rgba apply(ColorFuncSource* function, const Kyen::Rgba& in) {
    return function != nullptr ? function->apply(in) : in;
}

// The sample colour's fill over every texel, with the handling fixed for the whole loop.
template <ColorMapHandling Handling>
void fillWith(float* out, const ColorMapSettings& settings, bool luminance,
              ColorFuncSource* function) {
    const std::int32_t n = settings.size;
    // Both ends of the range are hit: n = 5 gives steps of 0.25 and a last input of 1. A single
    // texel gets input 0 instead of a division by zero.
    const float step = n > 1 ? 1.0f / float(n - 1) : 0.0f;
    const std::int32_t planes = settings.target == GL_TEXTURE_3D ? n : 1;
    const std::int32_t rows = settings.target == GL_TEXTURE_3D ? n : 1;
    // Red runs fastest, then green, then blue, the order in which GL reads a 3D image. With n = 5,
    // texel i = 2, j = 1, k = 0 has the input (0.5, 0.25, 0) and is number 7, at float 28 of a
    // four-channel buffer.
    for (std::int32_t k = 0; k < planes; ++k) {
        for (std::int32_t j = 0; j < rows; ++j) {
            for (std::int32_t i = 0; i < n; ++i) {
                const float t = float(i) * step;
                const Kyen::Rgba in = settings.target == GL_TEXTURE_3D
                                          ? Kyen::Rgba{t, float(j) * step, float(k) * step, 1}
                                          : Kyen::Rgba{t, t, t, 1};
                // A luminance map keeps only the red result; the function still sees a full grey
                // colour in the 1D case.
                const Kyen::Rgba value = colorMapValue(Handling, function, in);
                *out++ = value.r;
                if (!luminance) {
                    *out++ = value.g;
                    *out++ = value.b;
                    *out++ = value.a;
                }
            }
        }
    }
}

} // namespace

// Replaces a format whose extension is absent by a plainer one with the same kind of channels;
// formats not listed pass through unchecked.
std::uint32_t colorMapFormat(std::uint32_t requested) {
    switch (requested) {
    case GL_R11F_G11F_B10F:
        if (hasGlExtension(Ky::GlExtension::ExtPackedFloat))
            return requested;
        // Goes round again because the replacement needs an extension of its own: without either,
        // GL_R11F_G11F_B10F ends as GL_RGB.
        return colorMapFormat(GL_RGB16F);
    case GL_RGB16F:
    case GL_RGB32F:
        return hasTextureFloat() ? requested : GL_RGB;
    case GL_LUMINANCE16F_ARB:
    case GL_LUMINANCE32F_ARB:
        return hasTextureFloat() ? requested : GL_LUMINANCE;
    case GL_SRGB:
        return hasSrgbTextures() ? requested : GL_RGB;
    case GL_SLUMINANCE:
        return hasSrgbTextures() ? requested : GL_LUMINANCE;
    default:
        return requested;
    }
}

// Decides between one and four floats per texel, for the fill as well as the upload. Only these
// four names count; GL_LUMINANCE8, for one, is treated as colour.
bool isLuminanceFormat(std::uint32_t format) {
    return format == GL_LUMINANCE || format == GL_SLUMINANCE || format == GL_LUMINANCE16F_ARB ||
           format == GL_LUMINANCE32F_ARB;
}

bool isSrgbFormat(std::uint32_t format) {
    return format == GL_SRGB || format == GL_SLUMINANCE;
}

// linearInput and linearOutput matter only without sRGB textures; with them the format alone
// decides.
ColorMapHandling colorMapHandling(bool srgbTextures, bool srgbFormat, bool linearInput,
                                  bool linearOutput) {
    if ((srgbTextures && !srgbFormat) || (!srgbTextures && linearInput && linearOutput))
        return ColorMapHandling::plain;
    // With sRGB textures the format is sRGB here, and sampling decodes it, so the stored value
    // must be encoded: a linear 0.5 is stored as about 0.735. Without them, this is linear input
    // with encoded output.
    if (srgbTextures || linearInput)
        return ColorMapHandling::encodeOutput;
    // From here on there are no sRGB textures and the input is encoded, so just the output is left
    // to tell the cases apart.
    if (!linearOutput)
        return ColorMapHandling::convertBoth;
    return ColorMapHandling::decodeInput;
}

Kyen::Rgba colorMapValue(ColorMapHandling handling, ColorFuncSource* function,
                         const Kyen::Rgba& in) {
    switch (handling) {
    case ColorMapHandling::plain:
        return apply(function, in);
    case ColorMapHandling::encodeOutput:
        return linearToSrgb(apply(function, in));
    case ColorMapHandling::convertBoth:
        // Without a function the value is the input itself, not a round trip through both
        // transfers.
        return function != nullptr ? linearToSrgb(function->apply(srgbToLinear(in))) : in;
    case ColorMapHandling::decodeInput:
        // The conversion stays even without a function, as input and output differ in encoding
        // here.
        return apply(function, srgbToLinear(in));
    }
    return in;
}

// Turns the run-time handling into a template argument before the loop. out must have room for all
// texels: a 3D map of size 16 in four channels takes 4096 * 4 = 16384 floats.
void fillColorMap(float* out, const ColorMapSettings& settings, bool luminance,
                  ColorMapHandling handling, ColorFuncSource* function) {
    switch (handling) {
    case ColorMapHandling::plain:
        return fillWith<ColorMapHandling::plain>(out, settings, luminance, function);
    case ColorMapHandling::encodeOutput:
        return fillWith<ColorMapHandling::encodeOutput>(out, settings, luminance, function);
    case ColorMapHandling::convertBoth:
        return fillWith<ColorMapHandling::convertBoth>(out, settings, luminance, function);
    case ColorMapHandling::decodeInput:
        return fillWith<ColorMapHandling::decodeInput>(out, settings, luminance, function);
    }
}

bool ColorMapTexture::bake(const ColorMapSettings& settings, ColorFuncSource* function) {
    const std::uint32_t format = colorMapFormat(settings.format);
    // A kept texture needs its filter and wrap modes set again, since they may have changed while
    // size and format did not. Its texels are replaced below in either case.
    if (keepsTexture(format, settings.size)) {
        ActiveTextureBindingGuard binding(texture_);
        glTexParameteri(settings.target, GL_TEXTURE_MIN_FILTER, GLint(settings.filter));
        glTexParameteri(settings.target, GL_TEXTURE_MAG_FILTER, GLint(settings.filter));
        glTexParameteri(settings.target, GL_TEXTURE_WRAP_S, GLint(settings.wrap[0]));
        // A 1D texture has the S coordinate alone.
        if (settings.target == GL_TEXTURE_3D) {
            glTexParameteri(settings.target, GL_TEXTURE_WRAP_T, GLint(settings.wrap[1]));
            glTexParameteri(settings.target, GL_TEXTURE_WRAP_R, GLint(settings.wrap[2]));
        }
    } else {
        makeTexture(settings, format);
    }
    // Happens when makeTexture was refused; samples_ is then left as it was.
    if (!texture_)
        return false;
    const bool luminance = isLuminanceFormat(format);
    // Each factor is widened before multiplying: 2048 cubed is 8589934592, too large for 32 bits.
    const std::size_t texels =
        settings.target == GL_TEXTURE_3D
            ? std::size_t(settings.size) * std::size_t(settings.size) * std::size_t(settings.size)
            : std::size_t(settings.size);
    samples_.resize(texels * (luminance ? 1 : 4));
    fillColorMap(samples_.data(), settings, luminance,
                 colorMapHandling(hasSrgbTextures(), isSrgbFormat(format), settings.linearInput,
                                  settings.linearOutput),
                 function);
    upload(settings, luminance);
    return true;
}

// Swapping with a fresh container gives the storage up, which bake otherwise keeps for the next
// fill.
void ColorMapTexture::release() {
    texture_.reset();
    decltype(samples_)().swap(samples_);
}

// format has to be the result of colorMapFormat, as that is what the texture was created with.
// Width is enough for the size because 3D maps are cubes.
bool ColorMapTexture::keepsTexture(std::uint32_t format, std::int32_t size) const {
    return texture_ && texture_->id() != 0 && texture_->width() == size &&
           texture_->internalFormat() == format;
}

void ColorMapTexture::makeTexture(const ColorMapSettings& settings, std::uint32_t format) {
    const std::int32_t n = settings.size;
    const bool is3d = settings.target == GL_TEXTURE_3D;
    GLint width = 0;
    {
        TextureCalls::UnpackAlignmentGuard alignment(n);
        if (is3d) {
            // The proxy target checks whether GL would accept this size and format without
            // allocating it; a width of 0 read back means no.
            glTexImage3D(GL_PROXY_TEXTURE_3D, 0, GLint(format), n, n, n, 0, GL_RGB,
                         GL_UNSIGNED_BYTE, nullptr);
            glGetTexLevelParameteriv(GL_PROXY_TEXTURE_3D, 0, GL_TEXTURE_WIDTH, &width);
        } else {
            glTexImage1D(GL_PROXY_TEXTURE_1D, 0, GLint(format), n, 0, GL_RGB, GL_UNSIGNED_BYTE,
                         nullptr);
            glGetTexLevelParameteriv(GL_PROXY_TEXTURE_1D, 0, GL_TEXTURE_WIDTH, &width);
        }
    }
    // The old texture goes too, so a failed bake leaves no outdated map behind.
    if (width == 0) {
        texture_.reset();
        return;
    }
    Ky::TextureParams params = Ky::TextureParams::defaults;
    params.minFilter = params.magFilter = settings.filter;
    params.wrapS = settings.wrap[0];
    params.wrapT = settings.wrap[1];
    params.wrapR = settings.wrap[2];
    // Made before the old texture goes, so the new one never takes the old name.
    texture_ = is3d ? Ky::Texture::create3d(format, n, n, n, params, false)
                    : Ky::Texture::create1d(format, n, params, false);
}

void ColorMapTexture::upload(const ColorMapSettings& settings, bool luminance) {
    const std::int32_t n = settings.size;
    // Must match the number of floats per texel that fillWith wrote, or GL would read past the
    // samples or misplace them.
    const GLenum pixelFormat = luminance ? GL_LUMINANCE : GL_RGBA;
    ActiveTextureBindingGuard binding(texture_);
    // With an unpack buffer bound, GL would take the sample pointer for an offset into that
    // buffer.
    BufferBindingGuard noUnpackBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    TextureCalls::UnpackAlignmentGuard alignment(n);
    if (settings.target == GL_TEXTURE_3D)
        glTexSubImage3D(GL_TEXTURE_3D, 0, 0, 0, 0, n, n, n, pixelFormat, GL_FLOAT, samples_.data());
    else
        glTexSubImage1D(GL_TEXTURE_1D, 0, 0, n, pixelFormat, GL_FLOAT, samples_.data());
}

} // namespace Kyed::Effect
