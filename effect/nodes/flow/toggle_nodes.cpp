/*
 * Forwards each stream operation to the connected source when the switch allows it, and otherwise
 * does nothing or returns what it was given. The source is looked up on each call, so nothing is
 * cached between calls.
 */
#include "effect/nodes/flow/toggle_nodes.h"

#include "effect/core/graph/node_registration.h"
#include "effect/core/scene/scene_state.h"

#include <utility>

namespace Kyed::Effect {

void DrawToggleNode::render() {
    if (Node* source = passed())
        source->render();
}

void SceneToggleNode::drawScene(SceneState& state) {
    // The mode is a set of bits, so a traversal that combines InitPass with other bits also
    // bypasses the switch.
    const bool initialising = (state.mode & SceneState::InitPass) != 0;
    if (SceneSource* source = initialising ? connected() : passed())
        source->drawScene(state);
}

void MatrixToggleNode::apply() {
    if (MatrixSource* source = passed())
        source->apply();
}

void MatrixToggleNode::transform(float matrix[16]) {
    if (MatrixSource* source = passed())
        source->transform(matrix);
}

std::shared_ptr<PixelSource::PixelBuffer>
PixelToggleNode::pixels(std::shared_ptr<PixelBuffer> buffer) {
    if (PixelSource* source = passed())
        return source->pixels(std::move(buffer));
    // Reached only when nothing was moved from, so the caller's buffer comes back unchanged.
    return buffer;
}

void PixelSceneToggleNode::pixels(void* first, void* second) {
    if (PixelSceneSource* source = passed())
        source->pixels(first, second);
}

void registerToggleNodes(NodeRegistry& registry) {
    registerOlderNodeKeys<DrawToggleNode>(registry);
    registerNodeKeys<DrawToggleNode, SceneToggleNode, MatrixToggleNode, PixelToggleNode,
                     PixelSceneToggleNode>(registry);
}

} // namespace Kyed::Effect
