/*
 * Clears a variance map and sets up the drawing into it; the constructor only fills the scope
 * members, whose declaration order puts the clear after the viewport and before the matrices.
 */
#include "effect/core/scene/variance_map_pass.h"

#include "gfx/binding/gl_api.h"
#include "gfx/state/color_mask_guard.h"
#include "gfx/state/gl_state_cache.h"

#include <algorithm>
#include <iterator>

namespace Kyed::Effect {

// A clear value of 0.5 gives (0.5, 0.5, 0.5, 0.25).
std::array<float, 4> varianceClearTexel(float clearValue) {
    return {clearValue, clearValue, clearValue, clearValue * clearValue};
}

void clearVarianceMap(float clearValue) {
    const std::uint8_t masks = glStateCache.writeMasks;
    const bool depthWrites = glStateCache.isDepthMaskEnabled();
    float saved[4];
    std::copy(std::begin(glStateCache.clearColor), std::end(glStateCache.clearColor), saved);
    // glClear obeys the write masks, so a channel left masked would keep its old contents.
    glStateCache.setColorMask(true, true, true, true);
    glStateCache.setDepthMask(true);
    glStateCache.setClearColor(varianceClearTexel(clearValue).data());
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glStateCache.setClearColor(saved);
    glStateCache.setDepthMask(depthWrites);
    setColorMaskBits(masks);
}

// Without counterClockwise the cached winding is passed in again, so the front face stays as it
// was.
VarianceMapDraw::VarianceMapDraw(SceneState& state, const VarianceMapView& view)
    : area_(view.size, view.size), clear_(view.clearValue),
      projection_(GL_PROJECTION, state.projection, view.projection),
      modelview_(GL_MODELVIEW, state.modelview, view.view),
      frontFace_(view.counterClockwise ? GL_CCW : glStateCache.frontFace), mode_(state, view.mode) {
}

} // namespace Kyed::Effect
