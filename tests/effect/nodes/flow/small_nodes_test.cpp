// The no-op, note and progress nodes without GL: registration, labels and property defaults.

#include "effect/core/graph/node_registry.h"
#include "effect/core/properties/abstract_color_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/string_property.h"
#include "effect/core/properties/vector_property.h"
#include "effect/core/streams/draw_source.h"
#include "effect/nodes/flow/no_op_node.h"
#include "effect/nodes/flow/note_node.h"
#include "effect/nodes/flow/simple_progress_node.h"

#include <gtest/gtest.h>

#include <string>

namespace small_nodes_test {

using namespace Kyed::Effect;

namespace {

// One row of the table below: the key a node is created by and what it must report.
struct SmallNodeCase {
    const char* key;
    const char* label;
    std::uint32_t staticProps;
    std::uint32_t dynamicProps;
};

// For "progress.simple" the label differs from the key, so this row shows whether the type key
// follows the key or the label.
const SmallNodeCase smallNodes[] = {
    {"no-op", "no-op", 0, 0},
    {"note", "note", 1, 0},
    {"progress.simple", "progress", 0, 6},
};

TEST(SmallNodes, RegisterUnlistedDrawingNodesWithoutInputs) {
    NodeRegistry registry;
    registerNoOpNode(registry);
    registerNoteNode(registry);
    registerSimpleProgressNode(registry);
    // Together with the loop, which creates every key of the table, this shows that the three
    // functions register no further keys.
    EXPECT_EQ(registry.size(), std::size(smallNodes));
    EXPECT_TRUE(registry.categories().empty());
    for (const SmallNodeCase& c : smallNodes) {
        SCOPED_TRACE(c.key);
        const auto node = registry.create(c.key);
        ASSERT_NE(node, nullptr);
        // The cast to a pointer gives null for a node of another stream, so a mismatch is reported
        // as a failed check and not as an exception.
        EXPECT_NE(dynamic_cast<DrawSource*>(node.get()), nullptr);
        EXPECT_STREQ(node->label(), c.label);
        // No name has been set, so the name falls back to the label.
        EXPECT_STREQ(node->name(), c.label);
        // Saved under the key it is created by, so that it loads back.
        EXPECT_STREQ(node->typeKey(), c.key);
        EXPECT_EQ(node->formatVersion(), 0);
        EXPECT_EQ(node->inputCount(), 0u);
        EXPECT_EQ(node->staticPropCount(), c.staticProps);
        EXPECT_EQ(node->dynamicPropCount(), c.dynamicProps);
        for (std::uint32_t i = 0; i < c.staticProps; ++i)
            EXPECT_STREQ(node->staticProp(i)->name(), "");
        for (std::uint32_t i = 0; i < c.dynamicProps; ++i)
            EXPECT_STREQ(node->dynamicProp(i)->name(), "");
    }
}

TEST(NoteNode, IsLabelledByItsText) {
    NoteNode note;
    // A reference to the property inside the node, so each setValue below acts on the label at
    // once.
    auto& text = dynamic_cast<StringProp&>(*note.staticProp(NoteNodeSlots::text));
    EXPECT_EQ(text.value(), "");
    // A single space counts as text, and line breaks and multi-byte characters come through
    // unchanged. Only the empty text, tested after the loop, falls back to "note".
    for (const char* value : {"mind the gap", " ", "note", "x", "two\nlines \xc3\xa9"}) {
        text.setValue(value);
        EXPECT_STREQ(note.label(), value);
        EXPECT_STREQ(note.name(), value); // no name of its own: named by its label
    }
    text.setValue("");
    EXPECT_STREQ(note.label(), "note");
    // A name of its own takes precedence over the text for name(), while the label goes on
    // following the text. The type key depends on neither.
    note.setName("own name");
    text.setValue("text");
    EXPECT_STREQ(note.name(), "own name");
    EXPECT_STREQ(note.label(), "text");
    EXPECT_STREQ(note.typeKey(), "note");
}

TEST(SimpleProgressNode, HasTheDefaultBar) {
    SimpleProgressNode node;
    // Reads a two-component property by slot. A property of another type throws std::bad_cast, so
    // the slot order is checked along with the values.
    const auto vector = [&](std::uint32_t i) {
        return dynamic_cast<VectorPropBase<2>&>(*node.dynamicProp(i)).value();
    };
    const auto scalar = [&](std::uint32_t i) {
        return dynamic_cast<FloatPropBase&>(*node.dynamicProp(i)).value();
    };
    EXPECT_EQ(vector(0), (VectorPropBase<2>::Vector{0.8f, 0.1f}));
    EXPECT_FLOAT_EQ(scalar(1), 0.2f);
    EXPECT_EQ(vector(2), (VectorPropBase<2>::Vector{0, 0}));
    EXPECT_FLOAT_EQ(scalar(5), 0);
    // Slots 3 and 4 are both colours and start white. With a saturation of 0 and a value of 1 the
    // hue has no influence, so it is not checked; all three RGB channels come out as 1.
    for (std::uint32_t i : {3u, 4u}) {
        const auto& color = dynamic_cast<AbstractColorProp&>(*node.dynamicProp(i));
        EXPECT_EQ(color.colorModel(), 1); // stored as HSV
        EXPECT_FALSE(color.hasAlpha());
        const Hsva hsva = color.hsva();
        EXPECT_EQ(hsva.s, 0);
        EXPECT_EQ(hsva.v, 1);
        const Kyen::Rgba rgba = color.rgba();
        EXPECT_EQ(rgba.r, 1);
        EXPECT_EQ(rgba.g, 1);
        EXPECT_EQ(rgba.b, 1);
    }
}

} // namespace

} // namespace small_nodes_test
