#include "effect/nodes/flow/seq_nodes.h"

#include "effect/core/node_factory.h"
#include "effect/core/node_registry.h"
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

void MatrixSeqNode::transform(float matrix[16]) {
    forEachConnectedSource(sequence(),
                           [matrix](MatrixSource& source) { source.transform(matrix); });
}

std::shared_ptr<PixelSource::PixelBuffer>
PixelSeqNode::pixels(std::shared_ptr<PixelBuffer> buffer) {
    forEachConnectedSource(sequence(), [&buffer](PixelSource& source) {
        buffer = source.pixels(std::move(buffer));
    });
    return buffer;
}

void PixelSceneSeqNode::pixels(void* first, void* second) {
    forEachConnectedSource(sequence(), [first, second](PixelSceneSource& source) {
        source.pixels(first, second);
    });
}

void registerSeqNodes(NodeRegistry& registry) {
    registry.registerNode("draw-seq", Kyen::Factory<DrawSeqNode>());
    registry.registerNode("sg-seq", Kyen::Factory<SgSeqNode>());
    registry.registerNode("matrix-op-seq", Kyen::Factory<MatrixSeqNode>());
    registry.registerNode("seq.pixel", Kyen::Factory<PixelSeqNode>());
    registry.registerNode("seq.pixelscene", Kyen::Factory<PixelSceneSeqNode>());
    for (const char* key : {"draw-seq", "sg-seq", "matrix-op-seq", "seq.pixel", "seq.pixelscene"})
        registry.addToCategory("", key);
}

} // namespace Kyed::Effect
