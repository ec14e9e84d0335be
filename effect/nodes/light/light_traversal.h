#pragma once
// The traversal of a light node that renders a shadow map of its own scene, shared by the variance
// lights:
//   - preparation traversal (mode bit 0) with prepareBoth: the scene lit and unlit, the variant
//     matching the energy last; nothing else;
//   - energy exactly 0 (a NaN counts as a light): the scene alone, no slot, no map pass;
//   - otherwise: the node's preparation of a lit traversal, then, in a colour pass (mode exactly
//     2) when the node has not done its frame's work yet (Node::isEvaluated, which the frame
//     renderer clears before each frame), the map pass; then the scene with the light.

#include "effect/core/graph/node.h"
#include "effect/core/scene/scene_state.h"

namespace Kyed::Effect {

// drawLit(bool lit), prepare(), mapPass(): the node's steps.
template <class DrawLit, class Prepare, class MapPass>
void drawShadowLightTraversal(Node& node, SceneState& state, bool prepareBoth, float energy,
                              DrawLit&& drawLit, Prepare&& prepare, MapPass&& mapPass) {
    const bool lit = energy != 0.0f;
    if ((state.mode & SceneState::InitPass) != 0 && prepareBoth) {
        drawLit(!lit);
        drawLit(lit);
        return;
    }
    if (!lit) {
        drawLit(false);
        return;
    }
    prepare();
    if (state.mode == SceneState::NormalPass && !node.isEvaluated()) {
        mapPass();
        node.setEvaluated(true);
    }
    drawLit(true);
}

} // namespace Kyed::Effect
