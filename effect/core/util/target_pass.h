#pragma once
// The GL state in which nodes render into targets of their own (frame-buffer targets, scene frame
// buffers, environment-map faces, variance shadow maps), as scope-bound changes through
// glStateCache that put back what they found, also when the drawing in between throws; and the
// two steps that follow a render: resolving a multisampled colour buffer into the target's texture
// and refreshing its mipmaps. Main thread only.

#include "gfx/state/gl_state_cache.h"

#include <cstdint>

namespace Ky {
class FrameBuffer;
class Texture;
} // namespace Ky

namespace Kyed::Effect {

// Output into a frame buffer: the scissor test off, all four colour writes on and polygon-offset
// fill off (a render first asked for inside a depth pass still draws colour), then the frame
// buffer bound with GL_FRAMEBUFFER_SRGB set for a colour texture of the given internal format:
// for an sRGB format it is switched on after binding when the frame buffer does the sRGB transfer
// (hasSrgbFramebuffer) and left as it is otherwise; for any other format it is switched off before
// binding. At the end the scissor test, the frame-buffer bindings (for drawing, then for reading)
// and GL_FRAMEBUFFER_SRGB come back in that order, then the colour mask and polygon-offset fill.
class TargetOutput {
public:
    TargetOutput(std::uint32_t frameBuffer, std::uint32_t colourFormat);
    ~TargetOutput();
    TargetOutput(const TargetOutput&) = delete;
    TargetOutput& operator=(const TargetOutput&) = delete;

private:
    bool scissorTest_;
    std::uint32_t frameBuffer_;
    std::uint32_t readFrameBuffer_;
    bool framebufferSrgb_;
    std::uint8_t writeMasks_;
    bool polygonOffsetFill_;
};

// The viewport {0, 0, width, height}, pushed as a scissor box that replaces the one below it; the
// box is popped and the viewport found comes back at the end.
class TargetViewport {
public:
    TargetViewport(std::int32_t width, std::int32_t height);
    ~TargetViewport();
    TargetViewport(const TargetViewport&) = delete;
    TargetViewport& operator=(const TargetViewport&) = delete;

private:
    GlStateCache::Box viewport_;
};

// A flag set for the scope's lifetime (a node that is rendering) and cleared at its end, also
// when an exception passes.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};

// What a target holds while it renders: its rendering flag set (FlagScope) and its output state
// (TargetOutput) for the frame buffer drawn into and the colour texture's internal format.
class TargetRendering {
public:
    TargetRendering(bool& rendering, std::uint32_t frameBuffer, std::uint32_t colourFormat)
        : rendering_(rendering), output_(frameBuffer, colourFormat) {}

private:
    FlagScope rendering_;
    TargetOutput output_;
};

// Copies colour {0, 0, width, height} of the frame buffer `from` to {x, y, width, height} of the
// bound draw frame buffer with one glBlitFramebufferEXT (nearest filtering); the read binding
// comes back.
void blitColour(const Ky::FrameBuffer& from, std::int32_t width, std::int32_t height,
                std::int32_t x = 0, std::int32_t y = 0);

// Copies colour from the multisampled frame buffer into the single-sampled one with blitColour of
// {0, 0, width, height}. Leaves `into` bound through glStateCache (the caller's TargetOutput binds
// back).
void resolveColour(const Ky::FrameBuffer& from, const Ky::FrameBuffer& into, std::int32_t width,
                   std::int32_t height);

// Whether a minification filter samples mipmaps that a render must refresh: GL_LINEAR_MIPMAP_NEAREST
// and GL_LINEAR_MIPMAP_LINEAR.
bool refreshesMipmaps(std::uint32_t minFilter);

// glGenerateMipmapEXT of the texture's target with the texture bound on the active unit (the
// binding found comes back).
void generateMipmaps(const Ky::Texture& texture);

} // namespace Kyed::Effect
