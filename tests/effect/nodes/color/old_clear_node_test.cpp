// The old clear node without a context: its shape, its colour input, its switches and its record.

#include "color_test_support.h"

#include "effect/core/properties/bool_property.h"
#include "effect/nodes/color/old_clear_node.h"
#include "tests/effect/core/node_test_support.h"

#include <gtest/gtest.h>

namespace old_clear_node_test {

using namespace ColorTest;

namespace {

// Checks the old clear node through the generic node interface, without rendering anything. Every
// node comes from a fresh registry holding only the key "clear", and making it also checks that
// the key is listed in no category. The tests look at a new node's shape, at connecting and
// emptying its colour input, and at saving and loading its four switches. The switches have no
// names, so they are told apart by index alone.
std::unique_ptr<Node> makeClear() {
    NodeRegistry registry;
    registerOldClearNode(registry);
    EXPECT_EQ(registry.size(), 1u);
    EXPECT_TRUE(registry.categories().empty());
    return registry.create("clear");
}

// The cast to a reference throws when the property is no bool, so a wrong type fails the test
// instead of reading through a null pointer.
bool switchOf(Node& node, std::uint32_t i) {
    return dynamic_cast<BoolPropBase&>(*node.dynamicProp(i)).value();
}

TEST(OldClearNode, ANewNodeClearsColourAndDepthWithAnEmptyColourInput) {
    auto node = makeClear();
    ASSERT_NE(dynamic_cast<OldClearNode*>(node.get()), nullptr);
    EXPECT_STREQ(node->label(), "clear");
    EXPECT_STREQ(node->typeKey(), "clear");
    EXPECT_STREQ(node->name(), "clear");
    EXPECT_EQ(node->streamType(), streamTypeOf<StreamType_draw>());
    EXPECT_EQ(node->formatVersion(), 0);
    EXPECT_EQ(node->staticPropCount(), 0u);

    // Asserted, not merely expected, because the next line dereferences the first input.
    ASSERT_EQ(node->inputCount(), 1u);
    Input& input = *node->input(OldClearNodeSlots::colorInput);
    EXPECT_STREQ(input.name(), "");
    EXPECT_EQ(input.streamType(), streamTypeOf<StreamType_color>());
    EXPECT_EQ(input.minSinks(), 0);
    EXPECT_EQ(input.maxSinks(), 1);
    EXPECT_EQ(input.sinkCount(), 0u);

    ASSERT_EQ(node->dynamicPropCount(), 4u);
    const bool initial[4] = {true, true, false, false}; // colour, depth, accumulation, stencil
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_STREQ(node->dynamicProp(i)->name(), "") << i;
        EXPECT_EQ(switchOf(*node, i), initial[i]) << i;
    }
}

TEST(OldClearNode, TheColourInputTakesOneColourSource) {
    auto node = makeClear();
    Input& input = *node->input(OldClearNodeSlots::colorInput);
    ASSERT_TRUE(input.addSink());
    // The input takes one sink at most, so a second is refused and the first stays usable.
    EXPECT_FALSE(input.addSink());

    auto other = makeClear();
    EXPECT_FALSE(other->connect(input.sink(0))); // a drawing node is no colour source
    auto colour = makeSource("rgba");
    EXPECT_TRUE(colour->connect(input.sink(0)));
    EXPECT_EQ(input.sink(0)->source(), colour.get());
    // Asks only whether a connection would be possible; the source connected above stays in place.
    EXPECT_FALSE(makeSource("rgb")->canConnect(input.sink(0))); // occupied

    // The input may be emptied again.
    input.sink(0)->detach();
    // Going back to no sinks is allowed because the input's minimum is 0.
    EXPECT_TRUE(input.removeSink(0));
    EXPECT_EQ(input.sinkCount(), 0u);
}

TEST(OldClearNode, TheSwitchesLoadWhatTheySaved) {
    for (Encoding encoding : {Encoding::Text, Encoding::Binary}) {
        SCOPED_TRACE(encodingName(encoding));
        auto saved = makeClear();
        // Switches 0, 2 and 3 differ from a new node's true, true, false, false, so the loaded
        // node can't match by its defaults alone.
        const bool values[4] = {false, true, true, true};
        for (std::uint32_t i = 0; i < 4; ++i)
            dynamic_cast<BoolPropBase&>(*saved->dynamicProp(i)).setValue(values[i]);
        const std::string record = NodeTest::nodeRecord(*saved, encoding);
        auto loaded = makeClear();
        NodeTest::readNodeRecord(*loaded, record, encoding, 1);
        for (std::uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(switchOf(*loaded, i), values[i]) << i;
        EXPECT_EQ(NodeTest::nodeRecord(*loaded, encoding), record);
    }
}

} // namespace

} // namespace old_clear_node_test
