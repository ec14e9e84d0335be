#pragma once
// Uploads of float luminance texels into the noise textures, directly or through pixel-unpack
// buffers that are filled while mapped, so that no second copy of the texels is made.

#include "gfx/objects/hw_buffer.h"
#include "gfx/state/gl_state_savers.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Ky {
class Texture;
struct TextureParams;
} // namespace Ky

namespace Kyed::Effect {

// The sampling of the noise textures: linear filters, no mipmaps, no sRGB, GL_REPEAT.
Ky::TextureParams luminanceTextureParams();

// A pixel-unpack buffer with room for floatCount floats (GL_STREAM_DRAW, no data). Empty when GL
// gave no buffer.
std::shared_ptr<Ky::HwBuffer> createUnpackBuffer(std::size_t floatCount);

// Level 0 of a side × side (× side) GL_LUMINANCE texture from float texels at data; a null data
// reads the bound pixel-unpack buffer from offset 0. A current texture with a GL name is updated
// in place (it must have that side) and returned; otherwise a new texture is made with
// luminanceTextureParams and returned (empty when GL refused it).
std::shared_ptr<Ky::Texture> uploadLuminanceTexture2d(std::uint32_t side, const float* data,
                                                      const std::shared_ptr<Ky::Texture>& current);
std::shared_ptr<Ky::Texture> uploadLuminanceTexture3d(std::uint32_t side, const float* data,
                                                      const std::shared_ptr<Ky::Texture>& current);

// A pixel-unpack buffer bound and mapped whole for writing, its old contents invalidated, for the
// lifetime of this object; the previous binding comes back at its end. texels is null when the
// mapping failed. Fill the texels, unmap, then upload with a null data pointer while it lives.
class MappedUnpackBuffer {
public:
    explicit MappedUnpackBuffer(const std::shared_ptr<Ky::HwBuffer>& buffer);
    MappedUnpackBuffer(const MappedUnpackBuffer&) = delete;
    MappedUnpackBuffer& operator=(const MappedUnpackBuffer&) = delete;

    float* texels() const { return static_cast<float*>(mapping_.data()); }
    // Ends the mapping; the buffer stays bound.
    void unmap() { mapping_ = Ky::BufferMapping(); }

private:
    BufferBindingGuard binding_;
    Ky::BufferMapping mapping_;
};

} // namespace Kyed::Effect
