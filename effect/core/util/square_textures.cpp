/*
 * Makes empty square textures whose side is first cut to the driver's limit and a power of two, so
 * a size of 1000 gives 512 texels where the limit allows.
 */
#include "effect/core/util/square_textures.h"

#include "effect/core/util/target_size.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/texture.h"

namespace Kyed::Effect::Util {

namespace {

Ky::TextureParams linearClampedParams() {
    Ky::TextureParams params = Ky::TextureParams::defaults;
    // GL treats a texture without mipmaps as incomplete under a mipmap filter, so minification has
    // to be plain linear here.
    params.minFilter = GL_LINEAR;
    params.magFilter = GL_LINEAR;
    params.wrapS = GL_CLAMP_TO_EDGE;
    params.wrapT = GL_CLAMP_TO_EDGE;
    return params;
}

} // namespace

std::shared_ptr<Ky::Texture> makeSquareTexture2d(std::int32_t size, std::uint32_t internalFormat) {
    const std::int32_t side = textureSide(size);
    return Ky::Texture::create2d(internalFormat, side, side, linearClampedParams(), false);
}

std::shared_ptr<Ky::Texture> makeSquareTextureCube(std::int32_t size,
                                                   std::uint32_t internalFormat) {
    const std::int32_t side = cubeMapSide(size);
    return Ky::Texture::createCube(internalFormat, side, side, linearClampedParams(), false);
}

} // namespace Kyed::Effect::Util
