#include "effect/core/streams/color_source.h"

#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_cache.h"

namespace Kyed::Effect {

void ColorSource::render() {
    const Kyen::Rgba c = color();
    // The colour's alpha is not used: the cleared buffer is opaque.
    glStateCache.setClearColor4f(c.r, c.g, c.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

} // namespace Kyed::Effect
