/*
 * Forwards each stream call to the matching auxiliary call of the connected source, with the index
 * read at that moment.
 */
#include "effect/nodes/flow/aux_nodes.h"

#include "effect/core/graph/node_registration.h"

namespace Kyed::Effect {

void DrawAuxNode::render() {
    if (Node* source = connected())
        source->renderAux(auxIndex());
}

std::uint16_t Texture2dAuxNode::formatVersion() const {
    return indexStoredVersion;
}

// Reading an index from a version 0 record would consume bytes that belong to whatever follows it.
void Texture2dAuxNode::readProps(DemoReader& reader, std::uint16_t version) {
    if (version >= indexStoredVersion)
        AuxNodeBase::readProps(reader, version);
}

std::shared_ptr<Ky::Texture> Texture2dAuxNode::texture() {
    Texture2dSource* source = connected();
    return source != nullptr ? source->auxTexture(auxIndex()) : nullptr;
}

// Without a source the matrix stays as it came in, as if multiplied by the identity.
void MatrixAuxNode::transform(float matrix[16]) {
    if (MatrixSource* source = connected())
        source->matrixHook(auxIndex(), matrix);
}

void registerAuxNodes(NodeRegistry& registry) {
    registerOlderNodeKeys<Texture2dAuxNode>(registry);
    registerNodeKeys<Texture2dAuxNode, MatrixAuxNode, DrawAuxNode>(registry);
}

} // namespace Kyed::Effect
