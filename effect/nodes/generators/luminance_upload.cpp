/*
 * Creates and fills the square and cubic float luminance textures, either from memory or from a
 * pixel-unpack buffer. For the buffer path, createUnpackBuffer makes the storage,
 * MappedUnpackBuffer binds and maps it, and after unmap an upload with null data reads from it
 * while it is still bound.
 */
#include "effect/nodes/generators/luminance_upload.h"

#include "gfx/binding/gl_api.h"
#include "gfx/objects/texture.h"
#include "gfx/objects/texture_upload.h"

namespace Kyed::Effect {

namespace {

// A texture object with id 0 counts as absent, so the upload functions make a new one instead of
// writing to it.
bool hasName(const std::shared_ptr<Ky::Texture>& texture) {
    return texture && texture->id() != 0;
}

} // namespace

Ky::TextureParams luminanceTextureParams() {
    Ky::TextureParams params = Ky::TextureParams::defaults;
    params.minFilter = GL_LINEAR;
    params.magFilter = GL_LINEAR;
    params.srgb = false;
    return params;
}

std::shared_ptr<Ky::HwBuffer> createUnpackBuffer(std::size_t floatCount) {
    std::shared_ptr<Ky::HwBuffer> buffer = Ky::HwBuffer::create(GL_PIXEL_UNPACK_BUFFER);
    if (buffer)
        buffer->setData(floatCount * sizeof(float), nullptr, GL_STREAM_DRAW);
    return buffer;
}

std::shared_ptr<Ky::Texture> uploadLuminanceTexture2d(std::uint32_t side, const float* data,
                                                      const std::shared_ptr<Ky::Texture>& current) {
    const auto n = static_cast<std::int32_t>(side);
    if (hasName(current)) {
        texSubImage2d(current->id(), 0, 0, n, n, GL_LUMINANCE, GL_FLOAT, data);
        return current;
    }
    return Ky::Texture::fromDesc(Ky::TextureDesc::create2d(data, GL_LUMINANCE, n, n, GL_LUMINANCE,
                                                           GL_FLOAT, luminanceTextureParams()));
}

std::shared_ptr<Ky::Texture> uploadLuminanceTexture3d(std::uint32_t side, const float* data,
                                                      const std::shared_ptr<Ky::Texture>& current) {
    const auto n = static_cast<std::int32_t>(side);
    if (hasName(current)) {
        texSubImage3d(current->id(), 0, 0, 0, n, n, n, GL_LUMINANCE, GL_FLOAT, data);
        return current;
    }
    return Ky::Texture::fromDesc(Ky::TextureDesc::create3d(
        data, GL_LUMINANCE, n, n, n, GL_LUMINANCE, GL_FLOAT, luminanceTextureParams()));
}

// The binding is declared before the mapping, so the buffer is bound before it is mapped, and on
// destruction the mapping ends before the previous binding returns.
MappedUnpackBuffer::MappedUnpackBuffer(const std::shared_ptr<Ky::HwBuffer>& buffer)
    : binding_(buffer), mapping_(buffer, 0, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT) {}

} // namespace Kyed::Effect
