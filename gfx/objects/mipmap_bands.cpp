#include "gfx/objects/mipmap_bands.h"

#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"
#include "gfx/objects/texture_formats.h"
#include "gfx/state/gl_state_cache.h"
#include "gfx/state/gl_state_savers.h"

#include <algorithm>

namespace Ky {

namespace {

std::int32_t levelSide(std::int32_t side, int level) {
    return std::max(side >> level, 1);
}

// Attaches the level as the frame buffer's colour (read and drawn by default) and tells whether
// the frame buffer is complete with it.
bool attachLevel(std::uint32_t framebuffer, std::uint32_t texture, int level) {
    FramebufferBindingGuard binding(framebuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture,
                              level);
    return glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
}

// Whether GL_FRAMEBUFFER_SRGB exists. The window's output may still do without it (a driver quirk,
// or sRGB asked of the shaders: hasSrgbFramebuffer); a blit between two levels of a texture,
// which is no output, only needs the switch, set for the blit and back after it.
bool hasSrgbConversion() {
    return hasGlExtension(GlExtension::ArbFramebufferSrgb) ||
           hasGlExtension(GlExtension::ExtFramebufferSrgb);
}

} // namespace

MipmapBands::MipmapBands(std::uint32_t texture, std::uint32_t internalFormat, std::int32_t width,
                         std::int32_t height)
    : texture_(texture), internalFormat_(internalFormat), width_(width), height_(height) {}

MipmapBands::~MipmapBands() {
    for (const GLuint framebuffer : {source_, target_}) {
        if (framebuffer != 0) {
            glDeleteFramebuffersEXT(1, &framebuffer);
            glStateCache.forgetFramebuffer(framebuffer);
        }
    }
}

bool MipmapBands::prepare(int level) {
    // A band is scissored through the cache's stack, which must have room for its box.
    if (glStateCache.scissorCount >= GlStateCache::scissorStackCapacity)
        return false;
    if (level == level_)
        return complete_;
    level_ = level;
    complete_ = false;
    if (failed_)
        return false;
    if (source_ == 0) {
        failed_ = !hasFramebufferObjects() || !hasGlExtension(GlExtension::ExtFramebufferBlit) ||
                  isCompressedFormat(internalFormat_) ||
                  (isSrgbFormat(internalFormat_) && !hasSrgbConversion());
        if (failed_)
            return false;
        GLuint names[2] = {};
        glGenFramebuffersEXT(2, names);
        source_ = names[0];
        target_ = names[1];
        failed_ = source_ == 0 || target_ == 0;
        if (failed_)
            return false;
    }
    complete_ = attachLevel(source_, texture_, level - 1) && attachLevel(target_, texture_, level);
    return complete_;
}

void MipmapBands::generateRows(std::int32_t first, std::int32_t count) {
    const std::int32_t width = levelSide(width_, level_);
    FramebufferBindingGuard bindings(target_, source_);
    EnableBitsGuard enables;
    glStateCache.setScissorTestEnabled(true);
    // The blit decodes an sRGB source; it encodes into an sRGB target only with this on.
    if (isSrgbFormat(internalFormat_))
        glStateCache.setFramebufferSrgbEnabled(true);
    glStateCache.pushScissor({0, first, width, count}, true);
    glBlitFramebufferEXT(0, 0, levelSide(width_, level_ - 1), levelSide(height_, level_ - 1), 0, 0,
                         width, levelSide(height_, level_), GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glStateCache.popScissor();
}

} // namespace Ky
