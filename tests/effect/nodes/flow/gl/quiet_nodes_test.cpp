// Nodes that must not touch GL at all when drawn: the no-op and note placeholders, and the
// sequences, switches, toggles and auxiliary outputs that hold only such nodes.

#include "effect/core/graph/input.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/properties/string_property.h"
#include "effect/nodes/flow/aux_nodes.h"
#include "effect/nodes/flow/no_op_node.h"
#include "effect/nodes/flow/note_node.h"
#include "effect/nodes/flow/seq_nodes.h"
#include "effect/nodes/flow/switch_nodes.h"
#include "effect/nodes/flow/toggle_nodes.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_fixture.h"

#include <gtest/gtest.h>

namespace quiet_nodes_test {

using namespace Kyed::Effect;

namespace {

class QuietNodes : public KyTest::GlTest {};

// Connects both placeholders to nodes that pass drawing on, then draws each node under its own
// call counter. The holders matter as much as the placeholders: state set up around a silent
// source would also count as a call.
TEST_F(QuietNodes, PlaceholdersAndTheNodesThatPassThemOnMakeNoGlCalls) {
    NodeRegistry registry;
    registerNoOpNode(registry);
    registerNoteNode(registry);
    registerSeqNodes(registry);
    registerSwitchNodes(registry);
    registerToggleNodes(registry);
    registerAuxNodes(registry);
    const auto noOp = registry.create("no-op");
    const auto note = registry.create("note");
    dynamic_cast<StringProp&>(*note->staticProp(NoteNodeSlots::text)).setValue("a comment");
    const auto seq = registry.create("draw-seq");
    const auto choice = registry.create("switch");
    for (Node* holder : {seq.get(), choice.get()}) {
        Input& in = *holder->input(0);
        for (Node* source : {noOp.get(), note.get()}) {
            // Appends a sink and connects to the last one, so this works however many sinks the
            // input starts with.
            ASSERT_TRUE(in.addSink());
            ASSERT_TRUE(source->connect(in.sink(in.sinkCount() - 1)));
        }
    }
    const auto toggle = registry.create("toggle.draw");
    ASSERT_TRUE(noOp->connect(toggle->input(ToggleNodeSlots::toggled)->sink(0)));
    const auto aux = registry.create("aux.draw");
    ASSERT_TRUE(note->connect(aux->input(AuxNodeSlots::source)->sink(0)));
    for (Node* node : {noOp.get(), note.get(), seq.get(), choice.get(), toggle.get(), aux.get()}) {
        SCOPED_TRACE(node->typeKey());
        // Created after all the wiring, so it sees only the calls of the two draws below.
        KyTest::GlCallCounter counter;
        // Both entry points are tried on each node, including the auxiliary output that aux.draw
        // forwards.
        node->render();
        node->renderAux(0);
        // The message is evaluated only when the check fails. With no calls recorded the list
        // would be empty and front() invalid.
        EXPECT_EQ(counter.total(), 0u) << KyTest::toString(counter.calls().front());
    }
}

} // namespace

} // namespace quiet_nodes_test
