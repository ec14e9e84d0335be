#include "effect/nodes/flow/note_node.h"

#include "effect/core/node_factory.h"
#include "effect/core/node_registry.h"

#include <string>

namespace Kyed::Effect {

NoteNode::NoteNode() {
    typedStaticProp<0>()->init("", "");
}

const char* NoteNode::label() const {
    const std::string& text = typedStaticProp<0>()->value();
    return text.empty() ? "note" : text.c_str();
}

void registerNoteNode(NodeRegistry& registry) {
    registry.registerNode("note", Kyen::Factory<NoteNode>());
}

} // namespace Kyed::Effect
