/*
 * Hands a call to the connected sources in turn through forEachConnectedSource. The lambdas differ
 * in what links one source to the next: scenes share the caller's state, matrices share one array,
 * and pixel sources pass a buffer along.
 */
#include "effect/nodes/flow/seq_nodes.h"

#include "effect/core/graph/node_registration.h"
#include "effect/nodes/flow/connected_sources.h"

#include <utility>

namespace Kyed::Effect {

void DrawSeqNode::render() {
    forEachConnectedSource(sequence(), [](Node& source) { source.render(); });
}

void SgSeqNode::drawScene(SceneState& state) {
    forEachConnectedSource(sequence(), [&state](SceneSource& source) { source.drawScene(state); });
}

void MatrixSeqNode::apply() {
    forEachConnectedSource(sequence(), [](MatrixSource& source) { source.apply(); });
}

// Each source works in place on the same sixteen floats, starting from what the previous one left.
void MatrixSeqNode::transform(float matrix[16]) {
    forEachConnectedSource(sequence(),
                           [matrix](MatrixSource& source) { source.transform(matrix); });
}

std::shared_ptr<PixelSource::PixelBuffer>
PixelSeqNode::pixels(std::shared_ptr<PixelBuffer> buffer) {
    // The buffer is captured by reference, moved into each source and refilled from its result.
    forEachConnectedSource(
        sequence(), [&buffer](PixelSource& source) { buffer = source.pixels(std::move(buffer)); });
    return buffer;
}

void PixelSceneSeqNode::pixels(void* first, void* second) {
    forEachConnectedSource(
        sequence(), [first, second](PixelSceneSource& source) { source.pixels(first, second); });
}

void registerSeqNodes(NodeRegistry& registry) {
    registerNodeClasses<DrawSeqNode, SgSeqNode, MatrixSeqNode, PixelSeqNode, PixelSceneSeqNode>(
        registry);
}

} // namespace Kyed::Effect
