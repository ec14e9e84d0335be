#pragma once
// An off-screen RGBA8 colour texture (optionally with a packed depth and stencil buffer) that GL
// draws into while the target lives: it binds its frame buffer and sets the viewport to its size,
// and puts back the caller's frame buffer and viewport when it ends.

#include "gfx/binding/gl_api.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/render_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/state/gl_state_cache.h"

#include <cstdint>
#include <memory>

namespace KyTest {

// Nearest filtering, clamped at the edges, no sRGB decoding: texels read back as stored.
inline Ky::TextureParams nearestTextureParams() {
    Ky::TextureParams params = Ky::TextureParams::defaults;
    params.minFilter = GL_NEAREST;
    params.magFilter = GL_NEAREST;
    params.wrapS = params.wrapT = params.wrapR = GL_CLAMP_TO_EDGE;
    params.srgb = false;
    return params;
}

class TextureTarget {
public:
    TextureTarget(int width, int height, bool depthStencil = false)
        : previousViewport_(glStateCache.viewport),
          previousFramebuffer_(glStateCache.drawFramebuffer),
          colour_(Ky::Texture::create2d(GL_RGBA8, width, height, nearestTextureParams(), false)),
          fbo_(Ky::FrameBuffer::create()) {
        fbo_->attachColorTexture(0, colour_, 0, 0);
        if (depthStencil) {
            depthStencil_ = Ky::RenderBuffer::create(GL_DEPTH24_STENCIL8_EXT, width, height, 0);
            fbo_->attachDepthRenderBuffer(depthStencil_);
            fbo_->attachStencilRenderBuffer(depthStencil_);
        }
        glStateCache.bindFramebuffer(fbo_->id());
        glStateCache.setViewport(0, 0, width, height);
    }
    ~TextureTarget() {
        glStateCache.bindFramebuffer(previousFramebuffer_);
        glStateCache.setViewport(previousViewport_);
    }
    TextureTarget(const TextureTarget&) = delete;
    TextureTarget& operator=(const TextureTarget&) = delete;

    bool complete() const { return fbo_->isComplete(); }

private:
    GlStateCache::Box previousViewport_;
    std::uint32_t previousFramebuffer_;
    std::shared_ptr<Ky::Texture> colour_;
    std::shared_ptr<Ky::RenderBuffer> depthStencil_;
    std::shared_ptr<Ky::FrameBuffer> fbo_;
};

} // namespace KyTest
