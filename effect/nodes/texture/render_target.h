#pragma once
// The off-screen 2D render target of the frame-buffer nodes: a colour texture that drawing reaches
// through a frame buffer, directly or through a multisampled colour buffer that is resolved into
// the texture after each render, with a depth and stencil buffer (or a depth texture) beside it.
// The target never clears itself: what is drawn into it decides its content.
//
// A target that could not be made complete is kept but never rendered into, and hands out no
// texture and no frame buffer. Main thread only.

#include "base/log.h"
#include "effect/core/util/target_pass.h"

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace Ky {
class FrameBuffer;
class Texture;
} // namespace Ky

namespace Kyed::Effect {

// What a target is made of.
struct RenderTargetSettings {
    // The format asked for; the texture gets Util::chooseTextureFormat of it.
    std::uint32_t format = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // The sample count asked for (Util::sampleCount already applied); 0 for none.
    std::int32_t samples = 0;
    bool depthBuffer = true;
    bool stencilBuffer = true;
    // The depth buffer as a texture (depthTexture), which rules out multisampling.
    bool depthInTexture = false;
    std::uint32_t minFilter = 0;
    std::uint32_t magFilter = 0;
    std::uint32_t wrapS = 0;
    std::uint32_t wrapT = 0;
    // Of the colour texture; the depth texture keeps 1.
    float anisotropy = 1;
};

class RenderTarget {
public:
    // Drops the old target, then makes one after the settings:
    // 1. the colour texture: Ky::Texture::create2d of the chosen format and the size, with the
    //    settings' filters and wraps (the rest of Ky::TextureParams::defaults) and room for
    //    mipmaps;
    // 2. unless depthInTexture, the multisampled colour buffer with the most samples up to the
    //    settings' sample count that the driver grants exactly
    //    (Util::multisampledRenderBuffer);
    // 3. a frame buffer with that buffer, or else the texture, at colour point 0;
    // 4. with depthBuffer or stencilBuffer and GL_EXT_packed_depth_stencil, one GL_DEPTH_STENCIL
    //    buffer of the colour buffer's sample count at the depth and stencil points (a texture
    //    with depthInTexture); without the extension a GL_DEPTH_COMPONENT one at the depth point,
    //    and only for depthBuffer;
    // 5. when complete: the depth texture's comparison off, and with multisampling a second frame
    //    buffer with the texture at colour point 0 to resolve into.
    // Without a colour texture (a side below 1) nothing is attached. When the frame buffer (or
    // the one to resolve into) is not complete, a luminance format is tried once more as its
    // colour counterpart; then std::runtime_error "fbo: " and the status text, the target
    // staying unusable.
    void create(const RenderTargetSettings& settings);
    // Drops the frame buffers and textures.
    void release();

    // Complete and ready for rendering.
    bool usable() const { return usable_; }
    // Inside render.
    bool rendering() const { return rendering_; }
    // The settings of the last create (also a failed one).
    const RenderTargetSettings& settings() const { return settings_; }
    // The sample count of the colour buffer in use; 0 without multisampling.
    std::int32_t samples() const { return samples_; }

    // The colour texture, the depth texture (depthInTexture), the frame buffer rendered into; all
    // empty while the target is not usable.
    std::shared_ptr<Ky::Texture> texture() const;
    std::shared_ptr<Ky::Texture> depthTexture() const;
    std::shared_ptr<Ky::FrameBuffer> frameBuffer() const;

    // Calls draw with the target bound (TargetOutput, TargetViewport over the whole texture),
    // then resolves the multisampled buffer and refreshes the mipmaps that the minification
    // filter samples. Nothing while the target is not usable or is already rendering (a cycle of
    // nodes asking each other): the caller gets the texture as it is. An exception of draw passes
    // after the state has come back, without resolve or mipmaps.
    template <class Draw> void render(Draw&& draw) {
        if (!usable_ || rendering_)
            return;
        TargetRendering pass(rendering_, drawnFrameBuffer(), colourFormat());
        {
            TargetViewport area(settings_.width, settings_.height);
            draw();
        }
        finishRender();
    }

    // For targets that follow the viewport: when width or height differs from the size the
    // target was last made with (also by a failed attempt), make() makes it again; a failure is
    // passed to Kyed::logMessage, so that a resized or minimised window never ends the show.
    // Whether the target is usable then.
    template <class Make> bool followSize(std::int32_t width, std::int32_t height, Make&& make) {
        if (width != settings_.width || height != settings_.height) {
            try {
                make();
            } catch (const std::runtime_error& failure) {
                logMessage(failure.what());
            }
        }
        return usable_;
    }

    // Depth testing against another target's depth buffer: the depth buffer at the depth point
    // of `from` (a render buffer, else a texture) takes the place of this target's when it has
    // this target's size and sample count (a texture only without multisampling); a packed
    // depth-stencil buffer that replaces this target's own packed one takes its stencil point as
    // well, since drivers refuse depth and stencil from different buffers. When the frame buffer
    // is then incomplete, "fbo-full: external depth attachment invalid: " and the status text go
    // to Kyed::logMessage and the points changed get back what they held. Nothing when either
    // target is not usable or `from` has no GL name.
    void borrowDepth(const std::shared_ptr<Ky::FrameBuffer>& from);

private:
    // One attempt with the requested format; the status.
    std::uint32_t attempt(std::uint32_t requested);
    void attachDepth(std::int32_t samples);
    std::uint32_t drawnFrameBuffer() const;
    std::uint32_t colourFormat() const;
    void finishRender();

    RenderTargetSettings settings_;
    std::shared_ptr<Ky::Texture> colour_;
    std::shared_ptr<Ky::Texture> depth_;
    std::shared_ptr<Ky::FrameBuffer> target_;
    std::shared_ptr<Ky::FrameBuffer> resolve_;
    std::int32_t samples_ = 0;
    bool usable_ = false;
    bool rendering_ = false;
};

} // namespace Kyed::Effect
