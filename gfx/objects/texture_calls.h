#pragma once
// The GL calls of the texture creators and uploads on one texture, by either of the two paths:
// with GL_EXT_direct_state_access the glTexture...EXT calls on the name, which bind nothing;
// without it the texture is bound to its target on the active unit through glStateCache for the
// lifetime of this object, and the plain calls are made. Either way the active unit's binding of
// the target is bound again when the object ends. Also the small decisions that every creator
// shares: filters, mipmap generation, internal formats and the unpack alignment.

#include "gfx/objects/texture.h"
#include "gfx/state/gl_state_savers.h"

#include <cstdint>

namespace TextureCalls {

bool hasDirectStateAccess();
// OpenGL 1.4 or GL_SGIS_generate_mipmap.
bool hasMipmapGeneration();
// glGenerateMipmapEXT (GL_EXT_framebuffer_object) or its direct state access form.
bool hasMipmapGenerationCall();
bool isMipmapFilter(std::uint32_t filter);
// GL_NEAREST for the two NEAREST_MIPMAP filters, GL_LINEAR for the two LINEAR_MIPMAP ones; any
// other filter unchanged.
std::uint32_t baseFilter(std::uint32_t filter);
// The internal format given to GL for pixel data: a channel count becomes its unsized format,
// then the compressed counterpart with params.compress, then the sRGB one with params.srgb when
// sRGB textures are usable.
std::uint32_t workingInternalFormat(std::uint32_t requested, const Ky::TextureParams& params);
// The pixel format and type that go with storage allocated without data in internalFormat.
struct PixelFormat {
    std::uint32_t format;
    std::uint32_t type;
};
PixelFormat storageFormatOf(std::uint32_t internalFormat);
// floor(log2(largest side)) + 1.
int mipLevelCount(std::int32_t largestSide);

// Sets the cached unpack alignment to 1 while a row width in pixels is not a multiple of it.
class UnpackAlignmentGuard {
public:
    explicit UnpackAlignmentGuard(std::int32_t width);
    ~UnpackAlignmentGuard();
    UnpackAlignmentGuard(const UnpackAlignmentGuard&) = delete;
    UnpackAlignmentGuard& operator=(const UnpackAlignmentGuard&) = delete;

private:
    std::uint8_t saved_;
};

class Calls {
public:
    Calls(std::uint32_t target, std::uint32_t id);
    Calls(const Calls&) = delete;
    Calls& operator=(const Calls&) = delete;

    // imageTarget is the target for the image calls: the texture's own, or a cube face.
    void image1d(std::int32_t level, std::uint32_t internalFormat, std::int32_t width,
                 std::uint32_t format, std::uint32_t type, const void* data);
    void image2d(std::uint32_t imageTarget, std::int32_t level, std::uint32_t internalFormat,
                 std::int32_t width, std::int32_t height, std::uint32_t format, std::uint32_t type,
                 const void* data);
    void image3d(std::int32_t level, std::uint32_t internalFormat, std::int32_t width,
                 std::int32_t height, std::int32_t depth, std::uint32_t format, std::uint32_t type,
                 const void* data);
    void subImage1d(std::int32_t level, std::int32_t width, std::uint32_t format,
                    std::uint32_t type, const void* data);
    void subImage2d(std::uint32_t imageTarget, std::int32_t level, std::int32_t width,
                    std::int32_t height, std::uint32_t format, std::uint32_t type,
                    const void* data);
    void subImage3d(std::int32_t level, std::int32_t width, std::int32_t height, std::int32_t depth,
                    std::uint32_t format, std::uint32_t type, const void* data);
    void parameteri(std::uint32_t name, std::int32_t value);
    void parameterf(std::uint32_t name, float value);
    // glGenerateMipmap: the levels above the base level, up to the maximum level, each from the
    // one below it. Needs hasMipmapGenerationCall().
    void generateMipmap();

    // GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, the three wraps, GL_TEXTURE_PRIORITY and,
    // when the extension is present, GL_TEXTURE_MAX_ANISOTROPY_EXT.
    void setSampling(std::uint32_t minFilter, std::uint32_t magFilter, std::uint32_t wrapS,
                     std::uint32_t wrapT, std::uint32_t wrapR, float priority, float maxAnisotropy,
                     bool setAnisotropy);

private:
    std::uint32_t target_;
    std::uint32_t id_;
    bool dsa_;
    ActiveTextureBindingGuard binding_;
};

} // namespace TextureCalls
