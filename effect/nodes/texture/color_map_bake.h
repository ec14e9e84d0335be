#pragma once
// Baking a colour function into a lookup texture: the sample coordinates along the grey axis (1D)
// or over the RGB cube (3D), the sRGB handling of the values, the internal format the driver
// allows, and ColorMapTexture, which keeps the texture and its sample buffer between bakes.
// Main thread only.

#include "base/block_pool.h"
#include "base/vector_types.h"
#include "gfx/objects/texture.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Kyed::Effect {

class ColorFuncSource;

// The internal format to bake into for the requested one: GL_R11F_G11F_B10F needs
// GL_EXT_packed_float (else it is GL_RGB16F), the float formats need GL_ARB_texture_float (else
// GL_RGB or GL_LUMINANCE), GL_SRGB and GL_SLUMINANCE need sRGB textures (else GL_RGB or
// GL_LUMINANCE). Other values pass unchanged.
std::uint32_t colorMapFormat(std::uint32_t requested);
bool isLuminanceFormat(std::uint32_t format);
bool isSrgbFormat(std::uint32_t format);

// How a value is made from the sample colour `in` and the function f.
enum class ColorMapHandling {
    plain,        // f(in)
    encodeOutput, // linearToSrgb(f(in))
    convertBoth,  // linearToSrgb(f(srgbToLinear(in))); in itself without a function
    decodeInput,  // f(srgbToLinear(in))
};

// The first that applies: plain with sRGB textures and a format that is not sRGB, or without them
// when both the input and the output are linear; encodeOutput with sRGB textures (an sRGB format)
// or a linear input; convertBoth when neither is linear; decodeInput for a linear output alone.
ColorMapHandling colorMapHandling(bool srgbTextures, bool srgbFormat, bool linearInput,
                                  bool linearOutput);

// The value of one sample; a null function is the identity.
Kyen::Rgba colorMapValue(ColorMapHandling handling, ColorFuncSource* function,
                         const Kyen::Rgba& in);

// What a bake makes.
struct ColorMapSettings {
    std::uint32_t target = 0; // GL_TEXTURE_1D or GL_TEXTURE_3D
    std::int32_t size = 1;    // samples per side
    std::uint32_t format = 0; // as requested
    std::uint32_t filter = 0; // minification and magnification
    std::uint32_t wrap[3] = {0, 0, 0};
    bool linearInput = false;
    bool linearOutput = false;
};

// Fills out with size (1D) or size³ (3D) samples, each one float (luminance: the red of the
// value) or four (RGBA). Sample i lies at i / (size - 1), a single sample at 0; in 3D red varies
// fastest, then green, then blue.
void fillColorMap(float* out, const ColorMapSettings& settings, bool luminance,
                  ColorMapHandling handling, ColorFuncSource* function);

class ColorMapTexture {
public:
    // Makes or keeps the texture and fills it. The texture is kept while its size and resolved
    // format stay (only its filters and wraps are set again); otherwise a new one replaces it,
    // after a proxy test of the size. False, with no texture, when none could be made.
    bool bake(const ColorMapSettings& settings, ColorFuncSource* function);
    // Drops the texture and gives the sample buffer back to the block pools.
    void release();

    const std::shared_ptr<Ky::Texture>& texture() const { return texture_; }

private:
    bool keepsTexture(std::uint32_t format, std::int32_t size) const;
    // A new texture, or none when the driver refuses the size.
    void makeTexture(const ColorMapSettings& settings, std::uint32_t format);
    void upload(const ColorMapSettings& settings, bool luminance);

    std::shared_ptr<Ky::Texture> texture_;
    Kyen::PooledVector<float> samples_;
};

} // namespace Kyed::Effect
