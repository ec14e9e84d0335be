#pragma once
// The multisampled colour buffer of a render target that is resolved into a texture: the largest
// sample count the driver grants exactly, searched downwards from the count asked for. Drivers
// round a count they cannot give to another one, so each count is tried in turn until the render
// buffer reports the very count it was made with.

#include <cstdint>
#include <memory>

namespace Ky {
class RenderBuffer;
}

namespace Kyed::Effect::Util {

// Whether targets can be multisampled and resolved at all: GL_EXT_framebuffer_multisample and
// GL_EXT_framebuffer_blit.
bool canResolveMultisampledTargets();

// For n = samples down to 1: a render buffer of the format and size with n samples, kept when GL
// reports exactly n samples for it and dropped otherwise. Empty when no count matched, when
// samples is below 1 or when canResolveMultisampledTargets does not hold.
std::shared_ptr<Ky::RenderBuffer> multisampledRenderBuffer(std::uint32_t internalFormat,
                                                           std::int32_t width, std::int32_t height,
                                                           std::int32_t samples);

} // namespace Kyed::Effect::Util
