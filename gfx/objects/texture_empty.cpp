// Textures with uninitialised storage: render targets and textures that are filled later.

#include "gfx/objects/texture.h"

#include "gfx/binding/gl_api.h"
#include "gfx/objects/texture_calls.h"
#include "gfx/state/gl_state_cache.h"
#include "gfx/state/gl_state_savers.h"

namespace Ky {

namespace {

// A result of 0 means that no name was generated; both users return an empty description then.
std::uint32_t newTextureName() {
    GLuint id = 0;
    glGenTextures(1, &id);
    return id;
}

// Level 0 only. Without mipmaps both filters are reduced to their base filters; with them the
// caller fills the other levels later.
TextureDesc createEmpty(std::uint32_t target, std::uint32_t internalFormat, std::int32_t width,
                        std::int32_t height, std::int32_t depth, const TextureParams& params,
                        bool mipmaps) {
    // Comes before the name is generated, so a rejected size creates nothing in GL. Unused sides
    // arrive as 1.
    if (width < 1 || height < 1 || depth < 1)
        return {};
    const std::uint32_t id = newTextureName();
    if (id == 0)
        return {};
    // GL checks the pixel format and type even when the data pointer is null, and they must suit
    // the internal format: a depth format, for example, is refused with a colour pixel format.
    const TextureCalls::PixelFormat storage = TextureCalls::storageFormatOf(internalFormat);
    TextureCalls::Calls calls(target, id);
    // With mipmaps false, GL_LINEAR_MIPMAP_LINEAR becomes GL_LINEAR and the texture is complete
    // with level 0 alone. With mipmaps true the filter is kept, so the texture cannot be sampled
    // properly until the other levels exist.
    const std::uint32_t minFilter =
        mipmaps ? params.minFilter : TextureCalls::baseFilter(params.minFilter);
    const std::uint32_t magFilter =
        mipmaps ? params.magFilter : TextureCalls::baseFilter(params.magFilter);
    calls.setSampling(minFilter, magFilter, params.wrapS, params.wrapT, params.wrapR,
                      params.priority, params.maxAnisotropy, true);
    // Storage without data: nothing may be read from a bound unpack buffer.
    BufferBindingGuard noUnpackBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    // internalFormat goes to GL exactly as the caller gave it: the compress and srgb settings in
    // params have no effect here, unlike in the creators from data. The contents of the new
    // storage are undefined until something is drawn or uploaded.
    if (target == GL_TEXTURE_1D)
        calls.image1d(0, internalFormat, width, storage.format, storage.type, nullptr);
    else if (target == GL_TEXTURE_2D)
        calls.image2d(target, 0, internalFormat, width, height, storage.format, storage.type,
                      nullptr);
    else
        calls.image3d(0, internalFormat, width, height, depth, storage.format, storage.type,
                      nullptr);
    return {target, id, internalFormat, width, height, depth};
}

} // namespace

// Height and depth are passed as 1, which satisfies the size check in createEmpty and is what the
// description reports.
TextureDesc TextureDesc::empty1d(std::uint32_t internalFormat, std::int32_t width,
                                 const TextureParams& params, bool mipmaps) {
    return createEmpty(GL_TEXTURE_1D, internalFormat, width, 1, 1, params, mipmaps);
}

TextureDesc TextureDesc::empty2d(std::uint32_t internalFormat, std::int32_t width,
                                 std::int32_t height, const TextureParams& params, bool mipmaps) {
    return createEmpty(GL_TEXTURE_2D, internalFormat, width, height, 1, params, mipmaps);
}

TextureDesc TextureDesc::empty3d(std::uint32_t internalFormat, std::int32_t width,
                                 std::int32_t height, std::int32_t depth,
                                 const TextureParams& params, bool mipmaps) {
    return createEmpty(GL_TEXTURE_3D, internalFormat, width, height, depth, params, mipmaps);
}

// Follows the same steps as createEmpty, but needs storage for six faces and ignores the wraps in
// params in favour of clamping to the edge.
TextureDesc TextureDesc::emptyCube(std::uint32_t internalFormat, std::int32_t width,
                                   std::int32_t height, const TextureParams& params, bool mipmaps) {
    // GL accepts only square cube faces. Testing width alone against 1 is enough, because height
    // must equal it.
    if (width < 1 || width != height)
        return {};
    const std::uint32_t id = newTextureName();
    if (id == 0)
        return {};
    const TextureCalls::PixelFormat storage = TextureCalls::storageFormatOf(internalFormat);
    TextureCalls::Calls calls(GL_TEXTURE_CUBE_MAP, id);
    const std::uint32_t minFilter =
        mipmaps ? params.minFilter : TextureCalls::baseFilter(params.minFilter);
    const std::uint32_t magFilter =
        mipmaps ? params.magFilter : TextureCalls::baseFilter(params.magFilter);
    // The last argument, setAnisotropy, is false here, whereas createEmpty passes true.
    calls.setSampling(minFilter, magFilter, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE,
                      params.priority, params.maxAnisotropy, false);
    // With an unpack buffer bound, the null pointers below would mean offset 0 and GL would read
    // texels from that buffer.
    BufferBindingGuard noUnpackBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    // All six faces get the same size and internal format, which a complete cube map requires.
    // Only level 0 is allocated.
    for (std::uint32_t face = 0; face < 6; ++face)
        calls.image2d(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, internalFormat, width, height,
                      storage.format, storage.type, nullptr);
    // Width and height are those of one face, and the depth is 1, as in cubeFromImages.
    return {GL_TEXTURE_CUBE_MAP, id, internalFormat, width, height, 1};
}

} // namespace Ky
