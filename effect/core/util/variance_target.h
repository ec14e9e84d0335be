#pragma once
// The render target of variance shadow maps: a square float colour texture with mipmaps and a
// depth buffer, rendered through a multisampled colour buffer where the driver allows.

#include <cstdint>
#include <memory>

namespace Ky {
class FrameBuffer;
class Texture;
} // namespace Ky

namespace Kyed::Effect::Util {

// GL_LUMINANCE_ALPHA32F, GL_RGBA32F, GL_LUMINANCE_ALPHA16F, GL_RGBA16F, ended by 0.
extern const std::uint32_t defaultVarianceFormats[5];

// Tries the internal formats of the 0-ended list in order until one gives a complete frame buffer.
// For a format f: texture, frameBuffer and second are emptied; texture is a
// renderTargetSide(size) square 2D texture of f with mipmaps (minFilter, linear magnification,
// edges clamped to the border, maxAnisotropy). With samples >= 1 and both
// GL_EXT_framebuffer_multisample and GL_EXT_framebuffer_blit, a colour render buffer of f with
// the largest sample count from samples down to 1 that GL gives exactly goes to colour point 0 of
// frameBuffer in its place; depth is a render buffer of the same sample count (GL_DEPTH_STENCIL at
// the depth and stencil points with GL_EXT_packed_depth_stencil, else GL_DEPTH_COMPONENT). When
// complete, second is a new frame buffer without attachments (for resolving into the texture).
// An empty list does nothing; when the last format fails, std::runtime_error "variance: " and
// the status text.
void createVarianceTarget(std::int32_t size, std::uint32_t minFilter, std::uint32_t samples,
                          std::shared_ptr<Ky::FrameBuffer>& frameBuffer,
                          std::shared_ptr<Ky::FrameBuffer>& second,
                          std::shared_ptr<Ky::Texture>& texture, float maxAnisotropy,
                          const std::uint32_t* formats = defaultVarianceFormats);

} // namespace Kyed::Effect::Util
