#pragma once
// Helpers of the texture, image-buffer and image-queue tests: reading a texture back, querying
// its parameters, posing the current driver without some feature, and the pixels a texture made
// from a fixture must hold.

#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"
#include "gfx/objects/texture.h"
#include "gfx/state/gl_state_cache.h"
#include "gfx/state/gl_state_savers.h"
#include "tests/support/gl_state_test_support.h"
#include "tests/support/image_fixtures.h"

#include <array>
#include <cstdint>
#include <vector>

namespace TextureTests {

using Rgba = std::array<std::uint8_t, 4>;

// Level `level` of a texture (or of one cube face) as R, G, B, A bytes, rows in stored order.
inline std::vector<Rgba> readBack(const Ky::Texture& texture, std::uint32_t imageTarget = 0,
                                  int level = 0) {
    ActiveTextureBindingGuard binding(texture.target(), texture.id());
    BufferBindingGuard noPackBuffer(GL_PIXEL_PACK_BUFFER, 0);
    const GLenum target = imageTarget != 0 ? imageTarget : texture.target();
    GLint width = 0;
    GLint height = 0;
    glGetTexLevelParameteriv(target, level, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(target, level, GL_TEXTURE_HEIGHT, &height);
    std::vector<Rgba> pixels(std::size_t(width) * std::size_t(height));
    if (!pixels.empty())
        glGetTexImage(target, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

inline GLint levelParameter(const Ky::Texture& texture, GLenum name, int level = 0,
                            std::uint32_t imageTarget = 0) {
    ActiveTextureBindingGuard binding(texture.target(), texture.id());
    GLint value = 0;
    glGetTexLevelParameteriv(imageTarget != 0 ? imageTarget : texture.target(), level, name,
                             &value);
    return value;
}

inline GLint parameter(const Ky::Texture& texture, GLenum name) {
    ActiveTextureBindingGuard binding(texture.target(), texture.id());
    GLint value = 0;
    glGetTexParameteriv(texture.target(), name, &value);
    return value;
}

// What a texture from the picture holds when read back as RGBA: rows in the decoder's stored
// order, a luminance in R (G and B 0, as GL reads luminance back), an opaque alpha where the kind
// has none.
inline std::vector<Rgba> expectedTexels(const ImageFixtures::Picture& picture,
                                        ImageFixtures::Kind kind, bool mirror, bool flip) {
    std::vector<Rgba> texels;
    for (int row = 0; row < picture.height; ++row) {
        const int y = flip ? picture.height - 1 - row : row;
        for (int column = 0; column < picture.width; ++column) {
            const int x = mirror ? picture.width - 1 - column : column;
            Rgba p = picture.at(x, y);
            if (kind == ImageFixtures::Kind::Grey || kind == ImageFixtures::Kind::GreyAlpha)
                p[1] = p[2] = 0;
            if (kind == ImageFixtures::Kind::Grey || kind == ImageFixtures::Kind::Rgb)
                p[3] = 255;
            texels.push_back(p);
        }
    }
    return texels;
}

inline int largestDifference(const std::vector<Rgba>& a, const std::vector<Rgba>& b) {
    int largest = a.size() == b.size() ? 0 : 256;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        for (int c = 0; c < 4; ++c)
            largest =
                std::max(largest, std::abs(int(a[i][std::size_t(c)]) - int(b[i][std::size_t(c)])));
    }
    return largest;
}

// The current driver, less what the test turns off, for as long as the object lives.
class DriverPose {
public:
    DriverPose() : override_(KyTest::currentGlFeatures()) {}
    DriverPose& withoutPixelBufferObjects() {
        // hasPixelBufferObjects: OpenGL 2.1 or GL_ARB_pixel_buffer_object.
        features().version = {2, 0, 0};
        features().extensions[Ky::GlExtension::ArbPixelBufferObject] = false;
        return *this;
    }
    DriverPose& withoutDirectStateAccess() {
        features().extensions[Ky::GlExtension::ExtDirectStateAccess] = false;
        return *this;
    }
    DriverPose& withoutMipmapGeneration() {
        features().version = {1, 3, 0};
        features().extensions[Ky::GlExtension::SgisGenerateMipmap] = false;
        return *this;
    }
    DriverPose& withoutSrgbTextures() {
        features().extensions[Ky::GlExtension::ExtTextureSrgb] = false;
        return *this;
    }
    Ky::GlFeatures& features() { return override_.features(); }

private:
    Ky::GlFeatureOverride override_;
};

// Default parameters without sRGB, so that read-back bytes are the decoded bytes.
inline Ky::TextureParams linearParams(std::uint32_t minFilter = GL_NEAREST) {
    Ky::TextureParams params = Ky::TextureParams::defaults;
    params.srgb = false;
    params.minFilter = minFilter;
    params.magFilter = GL_NEAREST;
    return params;
}

} // namespace TextureTests
