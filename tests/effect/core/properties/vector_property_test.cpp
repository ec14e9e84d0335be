// Vector properties: initialisation, ranges of the free and the bounded kinds in both naming
// families, and evaluation over vector blocks.

#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bounded_vector_property.h"
#include "effect/core/properties/vector_property.h"
#include "tests/effect/core/property_record_support.h"
#include "tests/effect/core/property_test_blocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vector_property_test {

namespace {

using namespace Kyed::Effect;

// Keeps the U<N> types of this file apart from those of other test files that use the same
// numbers.
struct Tag {};
template <int N> using U = Kyen::Unique<N, Tag>;

TEST(VectorProperty, FreeVectorsReportNoRangeButWriteTheFixedOne) {
    VectorPropImpl<U<1>, 3> vector;
    vector.init("", {1, -200, 3});
    for (std::uint32_t i = 0; i < 3; ++i) {
        // Zero for both bounds stands for "no range" and must not be used for clamping: -200 is
        // accepted by init and 1e9 by setComponent.
        EXPECT_EQ(vector.minimum(i), 0.0f);
        EXPECT_EQ(vector.maximum(i), 0.0f);
    }
    // The curves need a real range, so they get the fixed -100 to 100 and not the 0 to 0 reported
    // above. The blocks made by newBlock below carry the same limits.
    EXPECT_EQ(vector.curveMinimum(), -100.0f);
    EXPECT_EQ(vector.curveMaximum(), 100.0f);
    vector.setComponent(1, 1e9f);
    EXPECT_EQ(vector.component(1), 1e9f) << "no clamping";
    // A single number fills all components.
    vector.init("", 2.5f);
    EXPECT_EQ(vector.value(), (std::array<float, 3>{2.5f, 2.5f, 2.5f}));

    auto block = vector.newBlock(0, 10);
    auto* curves = dynamic_cast<VectorBlockImpl<3>*>(block.get());
    ASSERT_NE(curves, nullptr);
    EXPECT_EQ(curves->component(2)->minimum(), -100.0f);
    EXPECT_EQ(curves->component(2)->maximum(), 100.0f);
}

TEST(VectorProperty, BoundedVectorInitAndClamping) {
    BoundedVectorPropImpl<U<2>, 2> vector;
    vector.init("", 0, 1, 0.25f);
    EXPECT_EQ(vector.value(), (std::array<float, 2>{0.25f, 0.25f}));
    EXPECT_EQ(vector.minimum(1), 0.0f);
    EXPECT_EQ(vector.maximum(1), 1.0f);
    // Each component is stored as value, minimum, maximum. The values 1.5 and -1 are clamped to 1
    // and 0; the record repeats the range given to init, so the result is the same whichever of
    // the two applies.
    readProperty(vector, "1.5\n0\n1\n-1\n0\n1\n", Encoding::Text);
    EXPECT_EQ(vector.value(), (std::array<float, 2>{1, 0}));
    vector.setComponent(1, 2);
    EXPECT_EQ(vector.component(1), 1.0f);
    vector.setValue({-3, 0.5f});
    EXPECT_EQ(vector.value(), (std::array<float, 2>{0, 0.5f}));

    BoundedVectorPropImpl<U<3>, 4> blend;
    blend.init("", 0, 1, 1);
    EXPECT_EQ(blend.value(), (std::array<float, 4>{1, 1, 1, 1}));

    BoundedVectorPropImpl<U<4>, 3> perComponent;
    // The lists are minimums, maximums and values, matched by position: 5 is cut to 1, -5 is
    // raised to -1, and 15 lies within 10 to 20.
    perComponent.init("", {0, -1, 10}, {1, 1, 20}, {5, -5, 15});
    EXPECT_EQ(perComponent.value(), (std::array<float, 3>{1, -1, 15}));
    EXPECT_EQ(perComponent.minimums()[2], 10.0f);
    EXPECT_EQ(perComponent.maximums()[1], 1.0f);

    auto block = perComponent.newBlock(0, 10);
    auto* curves = dynamic_cast<VectorBlockImpl<3>*>(block.get());
    ASSERT_NE(curves, nullptr);
    EXPECT_EQ(curves->component(2)->minimum(), 10.0f);
    EXPECT_EQ(curves->component(2)->maximum(), 20.0f);
}

TEST(VectorProperty, RangesLiveInTheClassOrInTheObject) {
    BoundedVectorPropImpl<U<5>, 2> a;
    BoundedVectorPropImpl<U<5>, 2> b;
    a.init("", 0, 1, 0);
    // The second init rewrites the range both objects use, so a reports 4 although it was given 1.
    // BoundedVectorProp below keeps the range in each object, so c still has 1 after d is set up.
    b.init("", -4, 4, 0);
    EXPECT_EQ(a.maximum(0), 4.0f) << "one descriptor per class";

    BoundedVectorProp<2> c;
    BoundedVectorProp<2> d;
    c.init("c", 0, 1, 0);
    d.init("d", -4, 4, 0);
    EXPECT_EQ(c.maximum(0), 1.0f);
    EXPECT_EQ(d.maximum(0), 4.0f);
    EXPECT_STREQ(c.name(), "c");
}

TEST(VectorProperty, CurvesWithoutKeysLeaveTheirComponents) {
    VectorPropImpl<U<6>, 2> vector;
    vector.init("", {5, 6});
    // Only the first curve has a key, written as time, then value. The second has nothing to
    // offer, so its component keeps 6 and does not fall to zero.
    auto block = vectorBlockWithKeys<2>(0, 100, {-100, -100}, {100, 100}, {{{{0, 1.0f}}, {}}});
    EXPECT_TRUE(vector.evaluate(*block, 50));
    EXPECT_EQ(vector.value(), (std::array<float, 2>{1, 6}));
    EXPECT_FALSE(vector.evaluate(*block, 60));

    auto wrongSize = vectorBlockWithKeys<3>(0, 100, {-1, -1, -1}, {1, 1, 1}, {{{{0, 1}}, {}, {}}});
    EXPECT_FALSE(vector.evaluate(*wrongSize, 0));
}

TEST(VectorProperty, BoundedEvaluationClamps) {
    BoundedVectorProp<2> vector;
    vector.init("", {0, -1}, {1, 1}, {0.5f, 0});
    auto block =
        vectorBlockWithKeys<2>(0, 100, {-100, -100}, {100, 100}, {{{{0, 50.0f}}, {{0, -50.0f}}}});
    EXPECT_TRUE(vector.evaluate(*block, 0));
    EXPECT_EQ(vector.value(), (std::array<float, 2>{1, -1}));
    // The curves still give 50 and -50, but clamped to each component's own range they equal the 1
    // and -1 already held, so no change is reported.
    EXPECT_FALSE(vector.evaluate(*block, 1));
}

TEST(VectorProperty, SaveRestoreAndNaN) {
    VectorProp<4> vector;
    vector.init("", 1);
    vector.save();
    EXPECT_TRUE(vector.unchangedSinceSave());
    // Changing the last of four components is enough, so the comparison with the save must cover
    // the whole vector.
    vector.setComponent(3, 2);
    EXPECT_FALSE(vector.unchangedSinceSave());
    vector.restore();
    EXPECT_EQ(vector.component(3), 1.0f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Only the second component gets a value, and that is NaN. It never equals itself, so this one
    // component makes every evaluation a change and also keeps the vector from matching its save.
    auto block = vectorBlockWithKeys<4>(0, 100, {-100, -100, -100, -100}, {100, 100, 100, 100},
                                        {{{}, {{0, nan}}, {}, {}}});
    EXPECT_TRUE(vector.evaluate(*block, 0));
    EXPECT_TRUE(std::isnan(vector.component(1)));
    EXPECT_TRUE(vector.evaluate(*block, 0)) << "a NaN always counts as a change";
    EXPECT_FALSE(vector.unchangedSinceSave());
}

} // namespace

} // namespace vector_property_test
