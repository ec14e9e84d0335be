// The knot node without a context: its class shape and defaults, the record it saves and loads,
// and how it mends props it cannot draw with (the ring count, non-finite values).

#include "tests/effect/core/node_test_support.h"

#include "effect/core/graph/node_registry.h"
#include "effect/nodes/generators/knot_node.h"
#include "gfx/binding/reference_driver.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace knot_node_test {

using namespace Kyed::Effect;
using NodeTest::nodeRecord;
using NodeTest::readNodeRecord;
using Slots = KnotNodeSlots;

namespace {

// The registry is local to the test, so its key list must hold this one node and nothing else.
TEST(KnotNode, ClassShapeAndDefaults) {
    const Ky::ReferenceDriverPose pose;
    NodeRegistry registry;
    registerKnotNode(registry);
    EXPECT_EQ(registry.keys(), std::vector<std::string>{"knot"});
    const auto made = registry.create("knot");
    ASSERT_NE(made, nullptr);
    // A cast to a reference throws std::bad_cast if the registry made another type, so the test
    // stops here instead of reading through a wrong type.
    auto& node = dynamic_cast<KnotNode&>(*made);
    EXPECT_STREQ(node.typeKey(), "knot");
    EXPECT_STREQ(node.label(), "knot");
    EXPECT_EQ(node.formatVersion(), 0);
    EXPECT_EQ(node.inputCount(), 1u);
    EXPECT_EQ(node.staticPropCount(), 3u);
    EXPECT_EQ(node.dynamicPropCount(), 10u);
    EXPECT_EQ(node.staticSetting<Slots::rings>().value(), 250);
    // The prop itself admits the largest 32-bit integer; the limit that drawing needs is applied
    // by rings().
    EXPECT_EQ(node.staticSetting<Slots::rings>().maximum(), 2147483647);
    EXPECT_FALSE(node.staticSetting<Slots::mirrorFirst>().value());
    EXPECT_FLOAT_EQ(node.drawn<Slots::windingP>(), 3);
    EXPECT_FLOAT_EQ(node.drawn<Slots::sectionRadius>(), 0.2f);
    EXPECT_FLOAT_EQ(node.drawn<Slots::pulseAmplitude>(), 0.65f);
    EXPECT_FLOAT_EQ(node.drawn<Slots::pulseFrequency>(), 7);
    EXPECT_EQ(node.setting<Slots::sequencePosition>().maximum(), FLT_MAX);
    for (std::uint32_t i = 0; i < node.dynamicPropCount(); ++i)
        EXPECT_STREQ(node.dynamicProp(i)->name(), "") << i;
}

// A ring has 16 vertices, so 4096 rings make 65536 vertices with indices 0 to 65535, the whole
// range of 16 bits. One ring more would need indices up to 65551. The cases take the largest
// storable count, the first count beyond the limit and the smallest useful one.
TEST(KnotNode, RingCountsBeyondSixteenBitIndicesGive4096) {
    KnotNode node;
    const std::pair<std::int32_t, std::size_t> cases[] = {{2147483647, 4096}, {4097, 4096}, {1, 1}};
    for (const auto& [stored, used] : cases) {
        node.staticSetting<Slots::rings>().setValue(stored);
        EXPECT_EQ(node.rings(), used) << stored;
    }
}

TEST(KnotNode, NonFinitePropsCountAsTheirDefaults) {
    KnotNode node;
    const float inf = std::numeric_limits<float>::infinity();
    // One prop each for NaN, negative and positive infinity, since a test for NaN alone would let
    // the infinities through.
    node.setting<Slots::ridgeAmplitude>().setValue(std::nanf(""));
    node.setting<Slots::pulseAmplitude>().setValue(-inf);
    node.setting<Slots::pulsePhase>().setValue(inf);
    EXPECT_FLOAT_EQ(node.drawn<Slots::ridgeAmplitude>(), 0.05f);
    EXPECT_FLOAT_EQ(node.drawn<Slots::pulseAmplitude>(), 0.65f);
    EXPECT_FLOAT_EQ(node.drawn<Slots::pulsePhase>(), 0);
    // A finite negative phase is drawn as it stands: only non-finite values are replaced, and the
    // sign is not clamped.
    node.setting<Slots::pulsePhase>().setValue(-2);
    EXPECT_FLOAT_EQ(node.drawn<Slots::pulsePhase>(), -2);
}

TEST(KnotNode, LoadsWhatItSaved) {
    for (Encoding encoding : {Encoding::Binary, Encoding::Text}) {
        KnotNode saved;
        saved.setName("tube");
        saved.staticSetting<Slots::rings>().setValue(77);
        saved.staticSetting<Slots::mirrorSecond>().setValue(true);
        saved.setting<Slots::windingQ>().setValue(5);
        saved.setting<Slots::pulsePhase>().setValue(-1.5f);
        saved.setting<Slots::sequencePosition>().setValue(2.5f);
        // The values set above differ from the defaults, so a prop that was not loaded is noticed.
        // Fractions such as -1.5 and 2.5 are exact in binary, so the text encoding has no rounding
        // to hide behind.
        const std::string record = nodeRecord(saved, encoding);
        KnotNode loaded;
        readNodeRecord(loaded, record, encoding, 1);
        EXPECT_STREQ(loaded.name(), "tube");
        // 77 lies below the limit of 4096, so rings() returns the stored count unchanged.
        EXPECT_EQ(loaded.rings(), 77u);
        EXPECT_TRUE(loaded.staticSetting<Slots::mirrorSecond>().value());
        EXPECT_FLOAT_EQ(loaded.drawn<Slots::windingQ>(), 5);
        EXPECT_FLOAT_EQ(loaded.drawn<Slots::pulsePhase>(), -1.5f);
        EXPECT_FLOAT_EQ(loaded.drawn<Slots::sequencePosition>(), 2.5f);
        // Comparing the records also covers the props not checked one by one above, such as the
        // first winding and the first mirror switch.
        EXPECT_EQ(nodeRecord(loaded, encoding), record);
    }
}

} // namespace

} // namespace knot_node_test
