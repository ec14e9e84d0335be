/*
 * Finds a multisample count that the driver honours exactly, by creating render buffers with ever
 * fewer samples.
 */
#include "effect/core/util/multisampled_buffer.h"

#include "gfx/binding/gl_errors.h"
#include "gfx/binding/gl_features.h"
#include "gfx/objects/render_buffer.h"

namespace Kyed::Effect::Util {

bool canResolveMultisampledTargets() {
    return hasGlExtension(Ky::GlExtension::ExtFramebufferMultisample) &&
           hasGlExtension(Ky::GlExtension::ExtFramebufferBlit);
}

std::shared_ptr<Ky::RenderBuffer> multisampledRenderBuffer(std::uint32_t internalFormat,
                                                           std::int32_t width, std::int32_t height,
                                                           std::int32_t samples) {
    if (samples < 1 || !canResolveMultisampledTargets())
        return {};
    // If 8 is requested and the driver grants exactly 4 but none of 5 to 8, four buffers are
    // dropped and the fifth is returned.
    for (std::int32_t n = samples; n >= 1; --n) {
        auto buffer = Ky::RenderBuffer::create(internalFormat, width, height, n);
        if (buffer && buffer->samples() == n)
            return buffer;
        checkGlError();
    }
    return {};
}

} // namespace Kyed::Effect::Util
