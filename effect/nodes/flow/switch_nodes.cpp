/*
 * Forwards each stream call to the source that the index selects at that moment. The selection is
 * made again on every call and nothing is cached, so an animated index takes effect at the next
 * call. Without a selection, calls that return a value give back their input, null or false, and
 * the others do nothing.
 */
#include "effect/nodes/flow/switch_nodes.h"

#include "effect/core/graph/node_registration.h"
#include "effect/core/scene/scene_state.h"

#include <utility>

namespace Kyed::Effect {

// With three sinks, index 4 selects sink 1 and index -1 selects sink 2.
void DrawSwitchNode::render() {
    if (Node* source = selected())
        source->render();
}

void SceneSwitchNode::drawScene(SceneState& state) {
    // The pass is a bit in the mode, and this test comes first so that the index plays no part in
    // initialisation.
    if ((state.mode & SceneState::InitPass) != 0) {
        forEachConnectedSource(choices(),
                               [&state](SceneSource& source) { source.drawScene(state); });
    } else if (SceneSource* source = selected()) {
        source->drawScene(state);
    }
}

void MatrixSwitchNode::apply() {
    if (MatrixSource* source = selected())
        source->apply();
}

void MatrixSwitchNode::transform(float matrix[16]) {
    if (MatrixSource* source = selected())
        source->transform(matrix);
}

void MatrixSwitchNode::matrixHook(std::uint32_t index, float matrix[16]) {
    if (MatrixSource* source = selected())
        source->matrixHook(index, matrix);
}

std::shared_ptr<PixelSource::PixelBuffer>
PixelSwitchNode::pixels(std::shared_ptr<PixelBuffer> buffer) {
    // The buffer is moved only when there is a source to take it, so the return below still has it
    // intact.
    if (PixelSource* source = selected())
        return source->pixels(std::move(buffer));
    return buffer;
}

void PixelSceneSwitchNode::pixels(void* first, void* second) {
    if (PixelSceneSource* source = selected())
        source->pixels(first, second);
}

Kyen::Rgba ColorFuncSwitchNode::apply(const Kyen::Rgba& color) {
    if (ColorFuncSource* source = selected())
        return source->apply(color);
    return color;
}

std::shared_ptr<Ky::Texture> Texture2dSwitchNode::texture() {
    Texture2dSource* source = selected();
    return source != nullptr ? source->texture() : nullptr;
}

std::shared_ptr<Ky::Texture> Texture2dSwitchNode::auxTexture(std::uint32_t index) {
    Texture2dSource* source = selected();
    return source != nullptr ? source->auxTexture(index) : nullptr;
}

bool Texture2dSwitchNode::hasFrameBuffer() {
    Texture2dSource* source = selected();
    // The null test comes first, so that the source is asked only if it exists.
    return source != nullptr && source->hasFrameBuffer();
}

void Texture2dSwitchNode::renderContent() {
    if (Texture2dSource* source = selected())
        source->renderContent();
}

void registerSwitchNodes(NodeRegistry& registry) {
    registerNodeClasses<DrawSwitchNode, SceneSwitchNode, MatrixSwitchNode, PixelSwitchNode,
                        PixelSceneSwitchNode, ColorFuncSwitchNode, Texture2dSwitchNode>(registry);
}

} // namespace Kyed::Effect
