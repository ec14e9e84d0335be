/*
 * Hides from callers whether GL offers direct state access, and answers the questions of format,
 * filter and level count that go with making textures. A Calls object decides once, in its
 * constructor: with the extension its methods name the texture by id, without it they act on
 * whatever is bound to the target. On that second path nothing may bind another texture there
 * while the object is in use. The image calls define storage and are counted; the sub-image calls
 * rewrite storage that must already exist, and are not.
 */
#include "gfx/objects/texture_calls.h"

#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"
#include "gfx/objects/storage_count.h"
#include "gfx/objects/texture_formats.h"
#include "gfx/state/gl_state_cache.h"

namespace TextureCalls {

bool hasDirectStateAccess() {
    return hasGlExtension(Ky::GlExtension::ExtDirectStateAccess);
}

// Concerns the automatic generation switched on by a texture parameter, which entered core GL with
// 1.4. The explicit call is a separate feature that came with framebuffer objects, hence the other
// test below.
bool hasMipmapGeneration() {
    return glVersion().atLeast(1, 4) || hasGlExtension(Ky::GlExtension::SgisGenerateMipmap);
}

bool hasMipmapGenerationCall() {
    return hasFramebufferObjects();
}

bool isMipmapFilter(std::uint32_t filter) {
    return filter == GL_NEAREST_MIPMAP_NEAREST || filter == GL_NEAREST_MIPMAP_LINEAR ||
           filter == GL_LINEAR_MIPMAP_NEAREST || filter == GL_LINEAR_MIPMAP_LINEAR;
}

// Keeps the part of the filter that works within a level and drops the part that chooses between
// levels: GL_LINEAR_MIPMAP_NEAREST becomes GL_LINEAR. A texture without mipmap levels is
// incomplete under a mipmap filter.
std::uint32_t baseFilter(std::uint32_t filter) {
    switch (filter) {
    case GL_NEAREST_MIPMAP_NEAREST:
    case GL_NEAREST_MIPMAP_LINEAR:
        return GL_NEAREST;
    case GL_LINEAR_MIPMAP_NEAREST:
    case GL_LINEAR_MIPMAP_LINEAR:
        return GL_LINEAR;
    default:
        return filter;
    }
}

// The order matters: a channel count becomes a real format first, and the sRGB step comes last, so
// it receives the compressed format when both are asked for. Without sRGB support the format stays
// linear.
std::uint32_t workingInternalFormat(std::uint32_t requested, const Ky::TextureParams& params) {
    std::uint32_t format = Ky::formatForChannels(requested);
    if (params.compress)
        format = Ky::compressedFormat(format);
    if (params.srgb && hasSrgbTextures())
        format = Ky::srgbFormat(format);
    return format;
}

// Finds a pixel format and type that GL accepts beside internalFormat when storage is made without
// data. GL checks the pair even for a null pointer, and refuses a colour pixel format with a depth
// format. The nested calls peel off one property at a time, so the switch needs to know just the
// plain formats.
PixelFormat storageFormatOf(std::uint32_t internalFormat) {
    const std::uint32_t format = Ky::unsizedFormat(
        Ky::floatBaseFormat(Ky::linearFormat(Ky::formatForChannels(internalFormat))));
    switch (format) {
    // Depth formats take their own pixel formats; no colour format goes with them.
    case GL_DEPTH_STENCIL_EXT:
    case GL_DEPTH24_STENCIL8_EXT:
        return {GL_DEPTH_STENCIL_EXT, GL_UNSIGNED_INT_24_8_EXT};
    case GL_DEPTH_COMPONENT16:
    case GL_DEPTH_COMPONENT24:
    case GL_DEPTH_COMPONENT32:
    case GL_DEPTH_COMPONENT32F:
        return {GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE};
    default:
        return {format, GL_UNSIGNED_BYTE};
    }
}

// Counts the halvings, rounded down, until the side is 1: 5 goes to 2 and 1, which makes 3 levels,
// and 256 makes 9. A side of 0 or less gives 1.
int mipLevelCount(std::int32_t largestSide) {
    int levels = 1;
    while (largestSide > 1) {
        largestSide >>= 1;
        ++levels;
    }
    return levels;
}

UnpackAlignmentGuard::UnpackAlignmentGuard(std::int32_t width)
    : saved_(glStateCache.unpackAlignment) {
    // Tests the width in pixels, which is enough: if it is a multiple of the alignment, so is a
    // row of whole-byte pixels. With alignment 4, width 8 keeps it, while width 6 sets 1;
    // otherwise GL could expect padding after each row and read tightly packed rows from the wrong
    // places.
    if (saved_ > 1 && width % saved_ != 0)
        glStateCache.setUnpackAlignment(1);
}

UnpackAlignmentGuard::~UnpackAlignmentGuard() {
    glStateCache.setUnpackAlignment(saved_);
}

// With direct state access the binding guard is given the texture that is bound already, so the
// binding stays as it is; without it, the guard is given id. Members are initialised in the order
// of their declaration, so dsa_ has to be declared before binding_, which reads it.
Calls::Calls(std::uint32_t target, std::uint32_t id)
    : target_(target), id_(id), dsa_(hasDirectStateAccess()),
      binding_(target, dsa_ ? glStateCache.textureBinding(target) : id) {
    // A named call makes a new texture of the target it names; the image calls of a cube map
    // name a face, so the cube map is made first by a parameter call on the cube target.
    if (dsa_ && target == GL_TEXTURE_CUBE_MAP)
        glTextureParameteriEXT(id, target, GL_TEXTURE_BASE_LEVEL, 0);
}

void Calls::image1d(std::int32_t level, std::uint32_t internalFormat, std::int32_t width,
                    std::uint32_t format, std::uint32_t type, const void* data) {
    Ky::countStorageAllocation();
    if (dsa_)
        glTextureImage1DEXT(id_, target_, level, GLint(internalFormat), width, 0, format, type,
                            data);
    else
        glTexImage1D(target_, level, GLint(internalFormat), width, 0, format, type, data);
}

void Calls::image2d(std::uint32_t imageTarget, std::int32_t level, std::uint32_t internalFormat,
                    std::int32_t width, std::int32_t height, std::uint32_t format,
                    std::uint32_t type, const void* data) {
    // Counts each call, so the six faces of a cube map add 6 per level. imageTarget is the
    // texture's own target or one of its faces.
    Ky::countStorageAllocation();
    if (dsa_)
        glTextureImage2DEXT(id_, imageTarget, level, GLint(internalFormat), width, height, 0,
                            format, type, data);
    else
        glTexImage2D(imageTarget, level, GLint(internalFormat), width, height, 0, format, type,
                     data);
}

void Calls::image3d(std::int32_t level, std::uint32_t internalFormat, std::int32_t width,
                    std::int32_t height, std::int32_t depth, std::uint32_t format,
                    std::uint32_t type, const void* data) {
    Ky::countStorageAllocation();
    if (dsa_)
        glTextureImage3DEXT(id_, target_, level, GLint(internalFormat), width, height, depth, 0,
                            format, type, data);
    else
        glTexImage3D(target_, level, GLint(internalFormat), width, height, depth, 0, format, type,
                     data);
}

// Writes from texel 0 on, as the offset is fixed; a smaller width leaves the rest of the level
// unchanged.
void Calls::subImage1d(std::int32_t level, std::int32_t width, std::uint32_t format,
                       std::uint32_t type, const void* data) {
    if (dsa_)
        glTextureSubImage1DEXT(id_, target_, level, 0, width, format, type, data);
    else
        glTexSubImage1D(target_, level, 0, width, format, type, data);
}

void Calls::subImage2d(std::uint32_t imageTarget, std::int32_t level, std::int32_t width,
                       std::int32_t height, std::uint32_t format, std::uint32_t type,
                       const void* data) {
    // Mesa refuses glTextureSubImage2DEXT on a cube face (GL_INVALID_OPERATION), so a face is
    // updated through the binding on either path.
    const bool face = imageTarget != target_;
    if (dsa_ && !face) {
        glTextureSubImage2DEXT(id_, imageTarget, level, 0, 0, width, height, format, type, data);
    } else if (dsa_) {
        // Bound for this one upload, since the constructor did not bind id_ when direct state
        // access is in use.
        ActiveTextureBindingGuard binding(target_, id_);
        glTexSubImage2D(imageTarget, level, 0, 0, width, height, format, type, data);
    } else {
        glTexSubImage2D(imageTarget, level, 0, 0, width, height, format, type, data);
    }
}

void Calls::subImage3d(std::int32_t level, std::int32_t width, std::int32_t height,
                       std::int32_t depth, std::uint32_t format, std::uint32_t type,
                       const void* data) {
    if (dsa_)
        glTextureSubImage3DEXT(id_, target_, level, 0, 0, 0, width, height, depth, format, type,
                               data);
    else
        glTexSubImage3D(target_, level, 0, 0, 0, width, height, depth, format, type, data);
}

// Takes target_ even for a cube map, because parameters belong to the whole texture and not to a
// face.
void Calls::parameteri(std::uint32_t name, std::int32_t value) {
    if (dsa_)
        glTextureParameteriEXT(id_, target_, name, value);
    else
        glTexParameteri(target_, name, value);
}

void Calls::parameterf(std::uint32_t name, float value) {
    if (dsa_)
        glTextureParameterfEXT(id_, target_, name, value);
    else
        glTexParameterf(target_, name, value);
}

// Derives the smaller levels from the base level as it is at this moment, so the pixels must be
// uploaded first. Needs a context where hasMipmapGenerationCall() holds.
void Calls::generateMipmap() {
    if (dsa_)
        glGenerateTextureMipmapEXT(id_, target_);
    else
        glGenerateMipmapEXT(target_);
}

void Calls::setSampling(std::uint32_t minFilter, std::uint32_t magFilter, std::uint32_t wrapS,
                        std::uint32_t wrapT, std::uint32_t wrapR, float priority,
                        float maxAnisotropy, bool setAnisotropy) {
    parameteri(GL_TEXTURE_MIN_FILTER, GLint(minFilter));
    parameteri(GL_TEXTURE_MAG_FILTER, GLint(magFilter));
    parameteri(GL_TEXTURE_WRAP_S, GLint(wrapS));
    parameteri(GL_TEXTURE_WRAP_T, GLint(wrapT));
    parameteri(GL_TEXTURE_WRAP_R, GLint(wrapR));
    parameterf(GL_TEXTURE_PRIORITY, priority);
    // Without the extension GL does not know this parameter and would record an error.
    if (setAnisotropy && hasGlExtension(Ky::GlExtension::ExtTextureFilterAnisotropic))
        parameterf(GL_TEXTURE_MAX_ANISOTROPY_EXT, maxAnisotropy);
}

} // namespace TextureCalls
