/*
 * Saves and restores through the state cache without asking GL, so state changed behind the
 * cache's back is not seen.
 */
#include "effect/core/streams/flat_draw_state.h"

#include "gfx/state/gl_state_cache.h"

#include <algorithm>
#include <iterator>

namespace Kyed::Effect {

// The initialisers read both enable bits before the body switches them off.
FlatDrawState::FlatDrawState()
    : depthTest_(glStateCache.isDepthTestEnabled()), cullFace_(glStateCache.isCullFaceEnabled()) {
    std::copy(std::begin(glStateCache.color), std::end(glStateCache.color), color_);
    glStateCache.setCullFaceEnabled(false);
    glStateCache.setDepthTestEnabled(false);
}

FlatDrawState::~FlatDrawState() {
    glStateCache.setColor(color_);
    glStateCache.setDepthTestEnabled(depthTest_);
    glStateCache.setCullFaceEnabled(cullFace_);
}

} // namespace Kyed::Effect
