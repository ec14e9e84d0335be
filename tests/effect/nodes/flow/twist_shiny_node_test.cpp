// The twist-shiny node without GL: its keys and requirement, defaults and records of both versions.

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/graph/node_registry.h"
#include "effect/nodes/flow/twist_shiny_node.h"
#include "gfx/binding/gl_features.h"
#include "tests/effect/core/block_record_support.h"
#include "tests/effect/core/node_test_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace twist_shiny_node_test {

using namespace Kyed::Effect;
using Slots = TwistShinyNodeSlots;

namespace {

TEST(TwistShinyNode, RegistersBothKeysNeedingOpenGl21AndFrameBufferObjects) {
    NodeRegistry registry;
    registerTwistShinyNode(registry);
    EXPECT_EQ(registry.keys(), (std::vector<std::string>{"twist.shiny", "twist-shiny"}));
    Ky::GlFeatures features;
    features.version = {2, 1, 0};
    {
        // Version 2.1 alone is not enough: without the extension create throws, though registering
        // and listing the keys worked. The block ends this override before the second one is set
        // up.
        const Ky::GlFeatureOverride pose(features);
        EXPECT_THROW(registry.create("twist-shiny"), std::runtime_error);
    }
    features.extensions[Ky::GlExtension::ExtFramebufferObject] = true;
    const Ky::GlFeatureOverride pose(features);
    for (const std::string& key : registry.keys()) {
        const std::unique_ptr<Node> node = registry.create(key);
        ASSERT_NE(node, nullptr);
        // Both keys give a node that names itself twist-shiny, so the node does not tell which key
        // it was made by.
        EXPECT_STREQ(node->typeKey(), "twist-shiny");
        EXPECT_EQ(node->staticPropCount(), 5u);
        EXPECT_EQ(node->dynamicPropCount(), 12u);
        EXPECT_EQ(node->input(Slots::textures)->sinkCount(), 0u);
    }
}

TEST(TwistShinyNode, RecordsOfVersionZeroReadFourStaticPropsAndBlurLinearly) {
    TwistShinyNode written;
    // The values lie within the bounds of the filtered properties, such as 250 where 10000 is the
    // most, so a difference after loading comes from the record and not from a filter.
    written.staticSetting<Slots::count>().setValue(250);
    written.staticSetting<Slots::seed>().setValue(-5);
    written.staticSetting<Slots::levels>().setValue(8);
    written.setting<Slots::angle>().setValue(45);
    written.setting<Slots::focusRange>().setValue(2);
    for (const Encoding encoding : {Encoding::Binary, Encoding::Text}) {
        TwistShinyNode read;
        NodeTest::readNodeRecord(read, NodeTest::nodeRecord(written, encoding), encoding, 1);
        EXPECT_EQ(read.staticSetting<Slots::count>().value(), 250);
        EXPECT_EQ(read.staticSetting<Slots::seed>().value(), -5);
        EXPECT_FALSE(read.staticSetting<Slots::linearLevels>().value());
        EXPECT_EQ(read.setting<Slots::angle>().value(), 45.0f);
    }
    std::ostringstream out;
    {
        // Writes the properties of a version 0 record by hand: the first four static ones, then
        // the dynamic ones. The fifth static one, linearLevels, is left out. The block destroys
        // the writer before out.str() is taken.
        Kyed::DemoWriter writer(out, "");
        for (std::uint32_t i = 0; i < 4; ++i)
            written.staticProp(i)->write(writer);
        for (std::uint32_t i = 0; i < written.dynamicPropCount(); ++i)
            written.dynamicProp(i)->write(writer);
    }
    std::istringstream in(out.str());
    Kyed::DemoReader reader(in, "", 1);
    TwistShinyNode old;
    // Read as version 0, linearLevels becomes true although it is false in written. focusRange
    // coming out as 2 shows that four static values were taken and not five, which would shift all
    // that follow.
    old.readProps(reader, 0);
    EXPECT_EQ(old.staticSetting<Slots::levels>().value(), 8);
    EXPECT_TRUE(old.staticSetting<Slots::linearLevels>().value());
    EXPECT_EQ(old.setting<Slots::focusRange>().value(), 2.0f);
}

TEST(TwistShinyNode, FilteredPropsTakeTheirBoundsAndAbsoluteValues) {
    TwistShinyNode node;
    // A value out of range takes the nearest bound: 20000 becomes 10000, levels 0 becomes 1,
    // pushAmount 3 becomes 1. size loses its sign instead of stopping at 0, so -0.25 becomes 0.25.
    node.staticSetting<Slots::count>().setValue(20000);
    node.staticSetting<Slots::levels>().setValue(0);
    node.setting<Slots::size>().setValue(-0.25f);
    node.setting<Slots::pushAmount>().setValue(3);
    EXPECT_EQ(node.staticSetting<Slots::count>().value(), 10000);
    EXPECT_EQ(node.staticSetting<Slots::levels>().value(), 1);
    EXPECT_EQ(node.setting<Slots::size>().value(), 0.25f);
    EXPECT_EQ(node.setting<Slots::pushAmount>().value(), 1.0f);
}

} // namespace

} // namespace twist_shiny_node_test
