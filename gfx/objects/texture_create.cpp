// Textures from pixel data, from decoded images and from image files.

#include "gfx/objects/texture.h"

#include "gfx/binding/gl_api.h"
#include "gfx/objects/hw_buffer.h"
#include "gfx/objects/texture_calls.h"
#include "gfx/pictures/image.h"
#include "gfx/state/gl_state_cache.h"
#include "gfx/state/gl_state_savers.h"

#include <algorithm>

namespace Ky {

namespace {

// Returns 0 when GL hands out no name, for example without a current context, and createFromData
// tests for that.
std::uint32_t generateTexture() {
    GLuint id = 0;
    glGenTextures(1, &id);
    return id;
}

// The steps every creator from data shares; dimensions 1, 2 or 3.
TextureDesc createFromData(std::uint32_t target, const void* data, std::uint32_t requestedFormat,
                           std::int32_t width, std::int32_t height, std::int32_t depth,
                           std::uint32_t format, std::uint32_t type, const TextureParams& params) {
    // Rejected before a name is generated, so a bad size leaves no GL object behind. The 1D and 2D
    // creators pass 1 for the sides they do not use.
    if (width < 1 || height < 1 || depth < 1)
        return {};
    // May differ from the request: 3 becomes GL_RGB, with params.compress GL_COMPRESSED_RGB, and
    // with usable sRGB GL_COMPRESSED_SRGB. The returned description holds this result, not the
    // request.
    const std::uint32_t internalFormat =
        TextureCalls::workingInternalFormat(requestedFormat, params);
    // After the check for 0 there is no early return, so a generated name always reaches the
    // caller in the description.
    const std::uint32_t id = generateTexture();
    if (id == 0)
        return {};
    // Rows are taken as tightly packed. Five GL_RGB byte pixels make 15 bytes, but with an
    // alignment of 4 GL would step 16 bytes per row and skew the picture. A width that is a
    // multiple of the alignment gives an aligned row for any whole number of bytes per pixel.
    TextureCalls::UnpackAlignmentGuard alignment(width);
    TextureCalls::Calls calls(target, id);
    std::uint32_t minFilter = params.minFilter;
    // Mipmapped path: allocate every level, switch generation on, then upload level 0 so that GL
    // fills the rest. The inner block ends the buffer guard before the upload, because data may be
    // an offset into the unpack buffer that createFromImage has bound.
    if (TextureCalls::isMipmapFilter(minFilter) && TextureCalls::hasMipmapGeneration()) {
        {
            // The levels are allocated without data, so no unpack buffer may be bound.
            BufferBindingGuard noUnpackBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
            // Counted from the largest side, so the chain runs down to 1x1x1. A 256x64 texture has
            // 9 levels.
            const int levels = TextureCalls::mipLevelCount(std::max({width, height, depth}));
            for (int level = 0; level < levels; ++level) {
                // The shorter sides reach 0 first and are held at 1: for 256x64, level 7 is 2
                // wide, while 64 >> 7 is 0 and becomes 1.
                const std::int32_t w = std::max(width >> level, 1);
                const std::int32_t h = std::max(height >> level, 1);
                const std::int32_t d = std::max(depth >> level, 1);
                if (target == GL_TEXTURE_1D)
                    calls.image1d(level, internalFormat, w, format, type, nullptr);
                else if (target == GL_TEXTURE_2D)
                    calls.image2d(target, level, internalFormat, w, h, format, type, nullptr);
                else
                    calls.image3d(level, internalFormat, w, h, d, format, type, nullptr);
            }
        }
        // Must come before the upload below, since GL builds the other levels when level 0 changes
        // while this is on. It stays on as texture state, so later changes to level 0 rebuild them
        // as well.
        calls.parameteri(GL_GENERATE_MIPMAP, GL_TRUE);
        if (target == GL_TEXTURE_1D)
            calls.subImage1d(0, width, format, type, data);
        else if (target == GL_TEXTURE_2D)
            calls.subImage2d(target, 0, width, height, format, type, data);
        else
            calls.subImage3d(0, width, height, depth, format, type, data);
    } else {
        // Only level 0 will exist here, and a texture with a mipmap filter and missing levels is
        // incomplete. GL_LINEAR_MIPMAP_LINEAR therefore becomes GL_LINEAR; a filter without
        // mipmaps stays as it is.
        minFilter = TextureCalls::baseFilter(minFilter);
        if (target == GL_TEXTURE_1D)
            calls.image1d(0, internalFormat, width, format, type, data);
        else if (target == GL_TEXTURE_2D)
            calls.image2d(target, 0, internalFormat, width, height, format, type, data);
        else
            calls.image3d(0, internalFormat, width, height, depth, format, type, data);
    }
    // Uses the local minFilter, which may have been reduced above, not params.minFilter.
    calls.setSampling(minFilter, params.magFilter, params.wrapS, params.wrapT, params.wrapR,
                      params.priority, params.maxAnisotropy, true);
    return {target, id, internalFormat, width, height, depth};
}

// Picks the source of the pixels, a buffer object or client memory, and binds the unpack buffer to
// match before createFromData runs. The guards live until that call has returned.
TextureDesc createFromImage(std::uint32_t target, const Image& image, const TextureParams& params,
                            std::uint32_t internalFormat) {
    if (!image.isValid() || (image.data() != nullptr && image.buffer()))
        return {}; // no pixels, or a buffer still mapped (GL cannot read from it)
    // An internalFormat of 0 means that the format is derived from the image.
    const std::uint32_t requested =
        internalFormat != 0 ? internalFormat : defaultInternalFormat(image);
    const TransferFormat transfer = transferFormat(image);
    const std::int32_t width = std::int32_t(image.width());
    // A 1D texture takes only the first row of the image, whatever its height.
    const std::int32_t height = target == GL_TEXTURE_1D ? 1 : std::int32_t(image.height());
    if (image.buffer()) {
        // With an unpack buffer bound, GL reads the data pointer as an offset, so nullptr means
        // the start of the buffer.
        BufferBindingGuard unpackBuffer(GL_PIXEL_UNPACK_BUFFER, image.buffer()->id());
        return createFromData(target, nullptr, requested, width, height, 1, transfer.format,
                              transfer.type, params);
    }
    // Without a bound unpack buffer the pointer is read as client memory.
    BufferBindingGuard noUnpackBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    return createFromData(target, image.pixels().data(), requested, width, height, 1,
                          transfer.format, transfer.type, params);
}

} // namespace

// data is passed on unchanged and the unpack binding is left alone, so with an unpack buffer bound
// by the caller data is an offset into it. The same holds for create2d and create3d.
TextureDesc TextureDesc::create1d(const void* data, std::uint32_t internalFormat,
                                  std::int32_t width, std::uint32_t format, std::uint32_t type,
                                  const TextureParams& params) {
    return createFromData(GL_TEXTURE_1D, data, internalFormat, width, 1, 1, format, type, params);
}

TextureDesc TextureDesc::create2d(const void* data, std::uint32_t internalFormat,
                                  std::int32_t width, std::int32_t height, std::uint32_t format,
                                  std::uint32_t type, const TextureParams& params) {
    return createFromData(GL_TEXTURE_2D, data, internalFormat, width, height, 1, format, type,
                          params);
}

TextureDesc TextureDesc::create3d(const void* data, std::uint32_t internalFormat,
                                  std::int32_t width, std::int32_t height, std::int32_t depth,
                                  std::uint32_t format, std::uint32_t type,
                                  const TextureParams& params) {
    return createFromData(GL_TEXTURE_3D, data, internalFormat, width, height, depth, format, type,
                          params);
}

TextureDesc TextureDesc::fromImage1d(const Image& image, const TextureParams& params,
                                     std::uint32_t internalFormat) {
    return createFromImage(GL_TEXTURE_1D, image, params, internalFormat);
}

TextureDesc TextureDesc::fromImage2d(const Image& image, const TextureParams& params,
                                     std::uint32_t internalFormat) {
    return createFromImage(GL_TEXTURE_2D, image, params, internalFormat);
}

TextureDesc TextureDesc::fromFile1d(const char* name, const TextureParams& params,
                                    std::uint32_t internalFormat, Kyen::FileSystem& fileSystem) {
    // The image is needed only until fromImage1d returns, because GL has copied the pixels by
    // then. A failed load returns before any GL name is generated.
    Image image(true);
    if (!loadPictureOrLog(image, name, fileSystem, false, true, true))
        return {};
    return fromImage1d(image, params, internalFormat);
}

TextureDesc TextureDesc::fromFile2d(const char* name, const TextureParams& params,
                                    std::uint32_t internalFormat, Kyen::FileSystem& fileSystem) {
    Image image(true);
    if (!loadPictureOrLog(image, name, fileSystem, false, true, true))
        return {};
    return fromImage2d(image, params, internalFormat);
}

TextureDesc TextureDesc::fromMemory1d(const void* data, std::size_t size,
                                      const TextureParams& params, std::uint32_t internalFormat) {
    // Takes the same three flags as the file loaders, so encoded bytes in memory follow the same
    // route as a file.
    Image image(true);
    if (!image.loadMemory(data, size, false, true, true))
        return {};
    return fromImage1d(image, params, internalFormat);
}

TextureDesc TextureDesc::fromMemory2d(const void* data, std::size_t size,
                                      const TextureParams& params, std::uint32_t internalFormat) {
    Image image(true);
    if (!image.loadMemory(data, size, false, true, true))
        return {};
    return fromImage2d(image, params, internalFormat);
}

} // namespace Ky
