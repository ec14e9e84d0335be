/*
 * Lists the selectable blend modes and turns a stored mode into blend state through the state
 * cache.
 */
#include "effect/nodes/post/post_blend_mode.h"

#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_cache.h"

namespace Kyed::Effect {

// The null name ends the list; empty names are real entries.
const EnumChoice postBlendModes[] = {{0, ""}, {1, ""}, {2, ""}, {0, nullptr}};

void applyPostBlendMode(std::int32_t mode) {
    if (mode == 1)
        glStateCache.setBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    else if (mode == 2)
        glStateCache.setBlendFunc(GL_ONE, GL_ONE);
    else
        return;
    glStateCache.setBlendEnabled(true);
}

} // namespace Kyed::Effect
