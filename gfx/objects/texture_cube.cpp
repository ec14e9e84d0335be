// Cube maps from six decoded images or six image files, faces in the order +X, -X, +Y, -Y, +Z,
// -Z.

#include "gfx/objects/texture.h"

#include "gfx/binding/gl_api.h"
#include "gfx/objects/hw_buffer.h"
#include "gfx/objects/texture_calls.h"
#include "gfx/pictures/image.h"
#include "gfx/state/gl_state_cache.h"
#include "gfx/state/gl_state_savers.h"

namespace Ky {

namespace {

// Every face holds unmapped pixels of one square size and one channel count: GL reads
// width x height pixels of each face, so a smaller face would be read past its end.
bool facesMatch(const Image* const faces[6]) {
    // Face 0 is checked for null and validity on the first pass, before its size and channel count
    // serve as the reference for the others.
    for (int face = 0; face < 6; ++face) {
        const Image* image = faces[face];
        if (image == nullptr || !image->isValid() || image->width() != image->height() ||
            (image->data() != nullptr && image->buffer()))
            return false;
        if (image->width() != faces[0]->width() || image->channels() != faces[0]->channels())
            return false;
    }
    return true;
}

// Points GL at a face's pixels: its unpack buffer (offset 0), else its memory.
const void* bindFacePixels(const Image& image) {
    // Changes the cached unpack binding and does not put it back; cubeFromImages holds a guard
    // around its calls for that. The returned pointer is meaningful only while this binding lasts,
    // so each face must be uploaded before the next one is bound.
    if (image.buffer()) {
        glStateCache.bindBuffer(GL_PIXEL_UNPACK_BUFFER, image.buffer()->id());
        return nullptr;
    }
    glStateCache.bindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    return image.pixels().data();
}

} // namespace

// Checks all faces before generating a name, then allocates the mipmap levels if GL can generate
// them, and uploads the six faces. The wraps in params are not used: a cube map is clamped to the
// edge in all three directions.
TextureDesc TextureDesc::cubeFromImages(const Image* const faces[6], const TextureParams& params,
                                        std::uint32_t internalFormat) {
    if (faces == nullptr || !facesMatch(faces))
        return {};
    const Image& first = *faces[0];
    const std::int32_t size = std::int32_t(first.width());
    // One internal format, taken from the first face, serves all six, since GL needs matching
    // faces for a complete cube map.
    const std::uint32_t format = TextureCalls::workingInternalFormat(
        internalFormat != 0 ? internalFormat : defaultInternalFormat(first), params);
    GLuint id = 0;
    glGenTextures(1, &id);
    if (id == 0)
        return {};
    TextureCalls::Calls calls(GL_TEXTURE_CUBE_MAP, id);
    TextureCalls::UnpackAlignmentGuard alignment(size);
    // Does two jobs: the allocations below pass nullptr and need no buffer bound, and its scope
    // spans the upload loop, where bindFacePixels rebinds for each face.
    BufferBindingGuard unpackBuffer(GL_PIXEL_UNPACK_BUFFER, 0);

    std::uint32_t minFilter = params.minFilter;
    const bool mipmapped = TextureCalls::isMipmapFilter(minFilter);
    if (mipmapped && TextureCalls::hasMipmapGeneration()) {
        const int levels = TextureCalls::mipLevelCount(size);
        for (int face = 0; face < 6; ++face) {
            // Asked for each face, because facesMatch compares sizes and channel counts but not
            // the pixel type.
            const TransferFormat transfer = transferFormat(*faces[face]);
            for (int level = 0; level < levels; ++level) {
                // Faces are square, so one side is enough: size 4 gives the levels 4, 2 and 1.
                const std::int32_t side = std::max(size >> level, 1);
                calls.image2d(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, level, format, side, side,
                              transfer.format, transfer.type, nullptr);
            }
        }
        // Set after the allocation and before the uploads, so that each upload to level 0 of a
        // face makes GL build the levels of that face.
        calls.parameteri(GL_GENERATE_MIPMAP, GL_TRUE);
    } else if (mipmapped) {
        minFilter = TextureCalls::baseFilter(minFilter);
    }
    // A mipmap filter is still here only if the allocation branch ran; otherwise it was reduced
    // just above. Without generation GL_LINEAR_MIPMAP_LINEAR is now GL_LINEAR, this is false, and
    // the loop creates level 0 itself.
    const bool levelsAllocated = TextureCalls::isMipmapFilter(minFilter);
    for (int face = 0; face < 6; ++face) {
        const Image& image = *faces[face];
        const TransferFormat transfer = transferFormat(image);
        const void* pixels = bindFacePixels(image);
        // The six face targets are consecutive GL constants in the order +X, -X, +Y, -Y, +Z, -Z,
        // so the array index selects the face.
        const std::uint32_t faceTarget = GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
        if (levelsAllocated)
            calls.subImage2d(faceTarget, 0, size, size, transfer.format, transfer.type, pixels);
        else
            calls.image2d(faceTarget, 0, format, size, size, transfer.format, transfer.type,
                          pixels);
    }
    calls.setSampling(minFilter, params.magFilter, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE,
                      GL_CLAMP_TO_EDGE, params.priority, params.maxAnisotropy, true);
    return {GL_TEXTURE_CUBE_MAP, id, format, size, size, 1};
}

TextureDesc TextureDesc::cubeFromFiles(const char* const names[6], const TextureParams& params,
                                       std::uint32_t internalFormat, Kyen::FileSystem& fileSystem) {
    if (names == nullptr)
        return {};
    // These own the pixels and must outlive the call to cubeFromImages, which gets only pointers
    // to them.
    Image images[6] = {Image(true), Image(true), Image(true),
                       Image(true), Image(true), Image(true)};
    for (int face = 0; face < 6; ++face) {
        Image& image = images[face];
        if (!loadPictureOrLog(image, names[face], fileSystem, true, false, true))
            return {};
        // Stops at the first face that does not fit, before the remaining files are loaded.
        // Channel counts are compared later, in facesMatch.
        if (image.width() != image.height() || image.width() != images[0].width())
            return {};
    }
    const Image* const faces[6] = {&images[0], &images[1], &images[2],
                                   &images[3], &images[4], &images[5]};
    return cubeFromImages(faces, params, internalFormat);
}

} // namespace Ky
