/*
 * Writes pixels into level 0 of existing textures. An image upload binds the image's pixel source
 * and hands its size and transfer format to the texSubImage function of its dimension, which sets
 * the unpack alignment and then either names the texture directly or binds it for the call.
 */
#include "gfx/objects/texture_upload.h"

#include "gfx/binding/gl_api.h"
#include "gfx/objects/hw_buffer.h"
#include "gfx/objects/texture_calls.h"
#include "gfx/pictures/image.h"
#include "gfx/state/gl_state_savers.h"

void texSubImage1d(std::uint32_t texture, std::int32_t offset, std::int32_t width,
                   std::uint32_t format, std::uint32_t type, const void* pixels) {
    TextureCalls::UnpackAlignmentGuard alignment(width);
    if (TextureCalls::hasDirectStateAccess()) {
        glTextureSubImage1DEXT(texture, GL_TEXTURE_1D, 0, offset, width, format, type, pixels);
        return;
    }
    ActiveTextureBindingGuard binding(GL_TEXTURE_1D, texture);
    glTexSubImage1D(GL_TEXTURE_1D, 0, offset, width, format, type, pixels);
}

void texSubImage2d(std::uint32_t texture, std::int32_t x, std::int32_t y, std::int32_t width,
                   std::int32_t height, std::uint32_t format, std::uint32_t type,
                   const void* pixels) {
    // GL starts each row at a multiple of the unpack alignment. With one-byte texels, a width of 3
    // under an alignment of 4 would read 4 bytes a row and skew the picture; 3 is no multiple of
    // 4, so 1 applies until return.
    TextureCalls::UnpackAlignmentGuard alignment(width);
    if (TextureCalls::hasDirectStateAccess()) {
        glTextureSubImage2DEXT(texture, GL_TEXTURE_2D, 0, x, y, width, height, format, type,
                               pixels);
        return;
    }
    ActiveTextureBindingGuard binding(GL_TEXTURE_2D, texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, format, type, pixels);
}

void texSubImage3d(std::uint32_t texture, std::int32_t x, std::int32_t y, std::int32_t z,
                   std::int32_t width, std::int32_t height, std::int32_t depth,
                   std::uint32_t format, std::uint32_t type, const void* pixels) {
    // Alignment pads rows, so the width alone decides it, not the height or depth.
    TextureCalls::UnpackAlignmentGuard alignment(width);
    if (TextureCalls::hasDirectStateAccess()) {
        glTextureSubImage3DEXT(texture, GL_TEXTURE_3D, 0, x, y, z, width, height, depth, format,
                               type, pixels);
        return;
    }
    ActiveTextureBindingGuard binding(GL_TEXTURE_3D, texture);
    glTexSubImage3D(GL_TEXTURE_3D, 0, x, y, z, width, height, depth, format, type, pixels);
}

namespace {

// The unpack source of an image: its buffer bound (offset 0), or no buffer and its memory.
class ImagePixelSource {
public:
    // With an unpack buffer bound, GL takes the pointer as a byte offset, so null means the
    // buffer's start. Without one, 0 must be bound, or a memory address would be read as an offset
    // into a buffer left bound.
    explicit ImagePixelSource(const Ky::Image& image)
        : binding_(GL_PIXEL_UNPACK_BUFFER, image.buffer() ? image.buffer()->id() : 0),
          pixels_(image.buffer() ? nullptr : image.pixels().data()) {}
    const void* pixels() const { return pixels_; }

private:
    BufferBindingGuard binding_;
    const void* pixels_;
};

} // namespace

void uploadImage1d(std::uint32_t texture, const Ky::Image& image) {
    if (!image.isValid())
        return;
    const Ky::TransferFormat transfer = Ky::transferFormat(image);
    ImagePixelSource source(image);
    texSubImage1d(texture, 0, std::int32_t(image.width()), transfer.format, transfer.type,
                  source.pixels());
}

void uploadImage2d(std::uint32_t texture, const Ky::Image& image) {
    // An invalid image leaves the texture and the GL state untouched.
    if (!image.isValid())
        return;
    const Ky::TransferFormat transfer = Ky::transferFormat(image);
    // Must outlive the upload below, which reads through its binding.
    ImagePixelSource source(image);
    texSubImage2d(texture, 0, 0, std::int32_t(image.width()), std::int32_t(image.height()),
                  transfer.format, transfer.type, source.pixels());
}
