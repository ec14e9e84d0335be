// Nodes that must not touch GL at all when drawn: the no-op and note placeholders, and sequences
// that hold only such nodes.

#include "effect/core/graph/input.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/properties/string_property.h"
#include "effect/nodes/flow/no_op_node.h"
#include "effect/nodes/flow/note_node.h"
#include "effect/nodes/flow/seq_nodes.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_fixture.h"

#include <gtest/gtest.h>

using namespace Kyed::Effect;

namespace {

class QuietNodes : public KyTest::GlTest {};

TEST_F(QuietNodes, PlaceholdersAndTheirSequencesMakeNoGlCalls) {
    NodeRegistry registry;
    registerNoOpNode(registry);
    registerNoteNode(registry);
    registerSeqNodes(registry);
    const auto noOp = registry.create("no-op");
    const auto note = registry.create("note");
    dynamic_cast<StringProp&>(*note->staticProp(NoteNodeSlots::text)).setValue("a comment");
    const auto seq = registry.create("draw-seq");
    Input& sequence = *seq->input(SeqNodeSlots::sequence);
    for (Node* source : {noOp.get(), note.get()}) {
        ASSERT_TRUE(sequence.addSink());
        ASSERT_TRUE(source->connect(sequence.sink(sequence.sinkCount() - 1)));
    }
    for (Node* node : {noOp.get(), note.get(), seq.get()}) {
        SCOPED_TRACE(node->typeKey());
        KyTest::GlCallCounter counter;
        node->render();
        node->renderAux(0);
        EXPECT_EQ(counter.total(), 0u) << KyTest::toString(counter.calls().front());
    }
}

} // namespace
