/*
 * Holds the two plain steps of makeWithLuminanceRetry, so the template needs to name neither the
 * GL constant nor the frame-buffer class.
 */
#include "effect/nodes/texture/luminance_retry.h"

#include "gfx/binding/gl_api.h"
#include "gfx/objects/frame_buffer.h"

#include <stdexcept>
#include <string>

namespace Kyed::Effect {

bool isCompleteStatus(std::uint32_t status) {
    return status == GL_FRAMEBUFFER_COMPLETE_EXT;
}

void throwIncompleteTarget(const char* prefix, std::uint32_t status) {
    throw std::runtime_error(std::string(prefix) + Ky::FrameBuffer::statusText(status));
}

} // namespace Kyed::Effect
