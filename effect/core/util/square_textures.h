#pragma once
// Empty square textures for render targets: linear filtering, edges clamped, no mipmaps.

#include <cstdint>
#include <memory>

namespace Ky {
class Texture;
}

namespace Kyed::Effect::Util {

// A 2D texture of textureSide(size) texels a side in the internal format; empty when GL gives
// none.
std::shared_ptr<Ky::Texture> makeSquareTexture2d(std::int32_t size, std::uint32_t internalFormat);
// A cube map of cubeMapSide(size) texels a side.
std::shared_ptr<Ky::Texture> makeSquareTextureCube(std::int32_t size, std::uint32_t internalFormat);

} // namespace Kyed::Effect::Util
