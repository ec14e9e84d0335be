#include "effect/core/util/clear_buffers.h"

#include "gfx/binding/gl_api.h"

namespace Kyed::Effect::Util {

void clearBuffers(const ClearedBuffers& buffers) {
    GLbitfield mask = 0;
    if (buffers.color)
        mask |= GL_COLOR_BUFFER_BIT;
    if (buffers.depth)
        mask |= GL_DEPTH_BUFFER_BIT;
    // Compatibility contexts accept the bit also without an accumulation buffer.
    if (buffers.accumulation)
        mask |= GL_ACCUM_BUFFER_BIT;
    if (buffers.stencil)
        mask |= GL_STENCIL_BUFFER_BIT;
    if (mask != 0)
        glClear(mask);
}

} // namespace Kyed::Effect::Util
