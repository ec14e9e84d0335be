/*
 * Gives a note its empty starting text and derives its label from that text.
 */
#include "effect/nodes/flow/note_node.h"

#include "effect/core/graph/node_registration.h"

#include <string>

namespace Kyed::Effect {

NoteNode::NoteNode() {
    typedStaticProp<NoteNodeSlots::text>()->init("", "");
}

const char* NoteNode::label() const {
    // Has to stay a reference: c_str() of a local copy would dangle after the return.
    const std::string& text = typedStaticProp<NoteNodeSlots::text>()->value();
    return text.empty() ? key : text.c_str();
}

void registerNoteNode(NodeRegistry& registry) {
    registerNodeClasses<NoteNode>(registry);
}

} // namespace Kyed::Effect
