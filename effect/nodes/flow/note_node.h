#pragma once
// The note node: a drawing node that draws nothing and carries a text, so that a project can hold
// comments among its nodes. The text is the node's label, and so the name of a note that has no
// name of its own.

#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/string_property.h"
#include "effect/core/streams/draw_source.h"

#include <cstdint>

namespace Kyed::Effect {

class NodeRegistry;

struct NoteNodeSlots {
    enum StaticProps : std::uint32_t { text };
};

class NoteNode : public NodeImpl<DrawSource, Detail::EmptyTypes<void>,
                                 StaticPropTypes<StringPropImpl<SlotTag<NoteNodeSlots::text>>>,
                                 Detail::EmptyTypes<void>> {
public:
    static constexpr const char* key = "note";

    // An empty text.
    NoteNode();

    // The text itself while it is not empty (a pointer into the text property, valid until the
    // text changes), else the key.
    const char* label() const override;
    // Saved under its registered key, not its label: a note named by its text must load back.
    const char* typeKey() const override { return key; }
};

// Registers NoteNode under its key, listed in no category.
void registerNoteNode(NodeRegistry& registry);

} // namespace Kyed::Effect
