// The scalar property kinds: initialisation and setters, the two naming families, and evaluation,
// saving and restoring over their blocks.

#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/properties/string_property.h"
#include "tests/effect/core/property_test_blocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace scalar_property_test {

namespace {

using namespace Kyed::Effect;

// Unnamed-namespace tag, so that U<N> here is a different type from the U<N> of any other test
// file, even for the same number.
struct Tag {};
// Property classes built on the same U<N> share one descriptor with its name, range or choices,
// and that descriptor outlives the objects. Give each new test numbers that are not used yet, or
// it may start with what an earlier test left behind.
template <int N> using U = Kyen::Unique<N, Tag>;

// The values are deliberately out of step with their positions: index 1 holds 2 and index 2 holds
// 1, so a mix-up of index and value shows. The array is passed as a bare pointer without a length,
// so the entry with the null name has to mark its end.
const EnumChoice domain[] = {{0, "off"}, {2, "two"}, {1, "one"}, {3, "three"}, {0, nullptr}};

TEST(PropertyNames, PerClassDescriptorsAreSharedByTheClassAlone) {
    BoolPropImpl<U<1>> first;
    BoolPropImpl<U<1>> second;
    BoolPropImpl<U<2>> other;
    EXPECT_EQ(first.name(), nullptr);
    // Static because the class descriptor keeps this very pointer after the test has returned; a
    // local array would leave it dangling.
    static const char name[] = "flag";
    first.setName(name);
    EXPECT_EQ(second.name(), name) << "the pointer is stored, not copied";
    EXPECT_EQ(other.name(), nullptr);

    BoundedIntPropImpl<U<3>> a;
    BoundedIntPropImpl<U<3>> b;
    // The second init replaces the range for both objects, so a reports 2 to 5 although it was
    // given 1 to 8. The initial value 4 lies in both ranges and therefore says nothing about
    // clamping.
    a.init("", 1, 8, 4);
    b.init("", 2, 5, 4);
    EXPECT_EQ(a.minimum(), 2);
    EXPECT_EQ(a.maximum(), 5);
    EXPECT_EQ(a.value(), 4);

    EnumPropImpl<U<4>> c;
    EnumPropImpl<U<4>> d;
    c.init("", domain);
    EXPECT_EQ(d.domain(), domain);
}

TEST(PropertyNames, DynamicNameKeepsACopyOfItsOwn) {
    char text[] = "Point 1";
    DynamicName<BoolPropBase> property;
    EXPECT_EQ(property.name(), nullptr);
    property.setName(text);
    // Index 6 is the digit, so the caller's buffer now reads "Point 2" while the property must
    // still say "Point 1".
    text[6] = '2';
    EXPECT_STREQ(property.name(), "Point 1");
    EXPECT_NE(property.name(), text);

    // Both objects have the same type, which is where this family differs from the per-class one:
    // naming one must not rename the other.
    DynamicName<BoolPropBase> other;
    other.setName("Point 3");
    EXPECT_STREQ(property.name(), "Point 1");

    property.setName("a");
    // A null name is ignored and does not clear the name already set.
    property.setName(nullptr);
    EXPECT_STREQ(property.name(), "a");
}

TEST(PropertyNames, PerObjectRangesBelongToTheObject) {
    BoundedIntProp a;
    BoundedIntProp b;
    // Both initial values lie outside their ranges and are clamped by init: 20 becomes 8, and -20
    // becomes -5. The minimum of a is checked only after b has been initialised, because a shared
    // range would then read -5.
    a.init("Ball 1 Magnitude", 1, 8, 20);
    b.init("Ball 2 Magnitude", -5, 5, -20);
    EXPECT_EQ(a.value(), 8);
    EXPECT_EQ(b.value(), -5);
    EXPECT_EQ(a.minimum(), 1);

    BoundedFloatProp f;
    f.init("x", 0, 10, 11);
    EXPECT_EQ(f.value(), 10.0f);
    EXPECT_STREQ(f.name(), "x");
}

TEST(ScalarProperties, BoundedIntSetValue) {
    struct Case {
        std::int32_t value;
        std::int32_t expected;
    };
    // Covers each bound, its neighbours on both sides and the extremes of the type. The extremes
    // would expose a clamp that subtracts, since the difference can overflow.
    const Case cases[] = {{0, 1},
                          {1, 1},
                          {7, 7},
                          {8, 8},
                          {9, 8},
                          {std::numeric_limits<std::int32_t>::min(), 1},
                          {std::numeric_limits<std::int32_t>::max(), 8}};
    BoundedIntPropImpl<U<10>> property;
    // Without an initial value the property starts at its minimum.
    property.init("", 1, 8);
    EXPECT_EQ(property.value(), 1);
    for (const Case& c : cases) {
        property.setValue(c.value);
        EXPECT_EQ(property.value(), c.expected) << c.value;
    }
    // With the bounds given in reverse order the initial value is still the smaller of the two,
    // here 1 and not the first argument 8.
    property.init("", 8, 1);
    EXPECT_EQ(property.value(), 1) << "the smaller of minimum and maximum";
}

TEST(ScalarProperties, BoundedFloatSetValue) {
    BoundedFloatPropImpl<U<11>> property;
    property.init("", 2, 10);
    EXPECT_EQ(property.value(), 2.0f);
    property.setValue(-1);
    EXPECT_EQ(property.value(), 2.0f);
    property.setValue(10.5f);
    EXPECT_EQ(property.value(), 10.0f);
    property.setValue(3.25f);
    EXPECT_EQ(property.value(), 3.25f);
    // A second init on the same object replaces both range and value, so 3.25 from before is gone
    // and 0.75 is taken as given.
    property.init("", 0, 1, 0.75f);
    EXPECT_EQ(property.value(), 0.75f);
}

TEST(ScalarProperties, EnumerationDefaults) {
    EnumPropImpl<U<12>> property;
    property.init("", domain);
    EXPECT_EQ(property.value(), 0);
    // Starting one entry later makes {2, "two"} the first choice. The default is then 2, which
    // neither a fixed zero nor the index of the choice would give.
    property.init("", domain + 1);
    EXPECT_EQ(property.value(), 2) << "the value of the first choice";
    property.init("", domain, 3);
    EXPECT_EQ(property.value(), 3);
    // No choice has the value 99; callers that need a valid choice must check before they set it.
    property.setValue(99);
    EXPECT_EQ(property.value(), 99) << "setValue does not check";
}

TEST(ScalarProperties, NewBlocksHaveTheKindAndRangeOfTheProperty) {
    IntPropImpl<U<13>> integer;
    auto intBlock = integer.newBlock(10, 20);
    // newBlock returns a pointer to a base type, so the cast is what proves the kind. The ASSERT
    // stops the test before a null result is dereferenced.
    auto* ints = dynamic_cast<IntBlock*>(intBlock.get());
    ASSERT_NE(ints, nullptr);
    EXPECT_EQ(ints->kind(), IntBlock::Events);
    // An integer property has no range of its own, so its blocks get the fixed -100 to 100. The
    // bounded kind below hands on the range given to init instead.
    EXPECT_EQ(ints->minimum(), -100);
    EXPECT_EQ(ints->maximum(), 100);
    EXPECT_EQ(ints->start(), 10u);
    EXPECT_EQ(ints->length(), 20u);

    BoundedIntPropImpl<U<14>> boundedInt;
    boundedInt.init("", 1, 8);
    auto boundedIntBlock = boundedInt.newBlock(0, 1);
    auto* boundedInts = dynamic_cast<IntBlock*>(boundedIntBlock.get());
    ASSERT_NE(boundedInts, nullptr);
    EXPECT_EQ(boundedInts->minimum(), 1);
    EXPECT_EQ(boundedInts->maximum(), 8);

    FloatPropImpl<U<15>> real;
    auto floatBlock = real.newBlock(5, 6);
    auto* floats = dynamic_cast<FloatBlock*>(floatBlock.get());
    ASSERT_NE(floats, nullptr);
    EXPECT_EQ(floats->minimum(), -100.0f);
    EXPECT_EQ(floats->maximum(), 100.0f);
    // A new block has no keys yet, so evaluating it leaves the property alone until one is added.
    EXPECT_TRUE(floats->isEmpty());
    auto* curve = dynamic_cast<SimpleFloatBlock*>(&floats->curve());
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->interpolation(), SimpleFloatBlock::Smoothstep);

    BoundedFloatPropImpl<U<16>> boundedReal;
    boundedReal.init("", 0, 10);
    auto boundedBlock = boundedReal.newBlock(0, 1);
    auto* boundedFloats = dynamic_cast<FloatBlock*>(boundedBlock.get());
    ASSERT_NE(boundedFloats, nullptr);
    EXPECT_EQ(boundedFloats->maximum(), 10.0f);

    EnumPropImpl<U<17>> choice;
    choice.init("", domain);
    auto enumBlock = choice.newBlock(0, 1);
    auto* enums = dynamic_cast<EnumBlock*>(enumBlock.get());
    ASSERT_NE(enums, nullptr);
    EXPECT_EQ(enums->domain(), domain);

    BoolPropImpl<U<18>> flag;
    // The block is a temporary that lives until the end of the full expression; the cast pointer
    // may be compared here but must not be kept.
    EXPECT_NE(dynamic_cast<EventBlock<BoolAdapter::Point>*>(flag.newBlock(0, 1).get()), nullptr);
    StringPropImpl<U<19>> text;
    EXPECT_NE(dynamic_cast<EventBlock<StringPoint>*>(text.newBlock(0, 1).get()), nullptr);
}

TEST(ScalarProperties, BoolTakesThePointInForce) {
    BoolPropImpl<U<20>> property;
    property.init("", false);
    // Points are written as value, then time, and the times are on the same scale as the argument
    // of evaluate, not offsets from the block's start at 100. The value is true from 120 and false
    // from 150. The result of evaluate tells whether the value changed, not whether a point was
    // found.
    auto block = withPoints(std::make_unique<EventBlock<BoolAdapter::Point>>(100, 100),
                            std::vector<BoolAdapter::Point>{{1, 120}, {0, 150}});
    EXPECT_FALSE(property.evaluate(*block, 110)) << "no point in force yet";
    EXPECT_FALSE(property.value());
    EXPECT_TRUE(property.evaluate(*block, 120));
    EXPECT_TRUE(property.value());
    EXPECT_FALSE(property.evaluate(*block, 149)) << "the same value";
    EXPECT_TRUE(property.evaluate(*block, 199));
    EXPECT_FALSE(property.value());

    auto empty = std::make_unique<EventBlock<BoolAdapter::Point>>(0, 10);
    // Set to true first, so that an evaluation falling back to false for a block without points
    // would be noticed.
    property.setValue(true);
    EXPECT_FALSE(property.evaluate(*empty, 5));
    EXPECT_TRUE(property.value());
}

TEST(ScalarProperties, IntAndBoundedIntTakeTheBlockValue) {
    // Events are value, then time: -50 from time 10 and 50 from time 20. Time 5 comes before both,
    // so the property keeps its 7.
    auto block = intBlockWithEvents(0, 100, {{-50, 10}, {50, 20}});
    IntPropImpl<U<21>> integer;
    integer.init("", 7);
    EXPECT_FALSE(integer.evaluate(*block, 5));
    EXPECT_EQ(integer.value(), 7);
    EXPECT_TRUE(integer.evaluate(*block, 10));
    EXPECT_EQ(integer.value(), -50);
    EXPECT_FALSE(integer.evaluate(*block, 15));

    BoundedIntPropImpl<U<22>> bounded;
    // The change is judged after clamping. From 20, the event -50 gives 0, a change; at 30 the
    // event 50 gives 20, another change; at 40 the raw 50 still differs from 20, but its clamped
    // value does not.
    bounded.init("", 0, 20, 20);
    EXPECT_TRUE(bounded.evaluate(*block, 10));
    EXPECT_EQ(bounded.value(), 0);
    EXPECT_TRUE(bounded.evaluate(*block, 30));
    EXPECT_EQ(bounded.value(), 20);
    EXPECT_FALSE(bounded.evaluate(*block, 40)) << "clamped to the value it holds";

    // The float-curve kind truncates.
    IntBlock curveBlock(floatBlockWithKeys(0, 100, -100, 100, {{0, 2.75f}}), IntBlock::FloatCurve,
                        -100, 100);
    // The single key at time 0 holds for the whole block, so time 50 sees 2.75 and yields 2, where
    // rounding would yield 3.
    EXPECT_TRUE(integer.evaluate(curveBlock, 50));
    EXPECT_EQ(integer.value(), 2);
}

TEST(ScalarProperties, FloatEvaluation) {
    FloatPropImpl<U<23>> property;
    property.init("", 3);
    auto empty = floatBlockWithKeys(0, 100, -100, 100, {});
    EXPECT_FALSE(property.evaluate(*empty, 50)) << "a curve without keys";
    EXPECT_EQ(property.value(), 3.0f);

    // Keys are time, then value, the reverse of the events above. The result 50 at time 50 needs a
    // straight line between the keys; a smoothstep 3t²-2t³ would give about 50.25.
    auto block = floatBlockWithKeys(0, 100, -100, 100, {{0, 0}, {99, 99}});
    EXPECT_TRUE(property.evaluate(*block, 50));
    EXPECT_FLOAT_EQ(property.value(), 50);
    EXPECT_FALSE(property.evaluate(*block, 50));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto nanBlock = floatBlockWithKeys(0, 100, -100, 100, {{0, nan}});
    EXPECT_TRUE(property.evaluate(*nanBlock, 10));
    EXPECT_TRUE(std::isnan(property.value()));
    // NaN compares unequal even to itself, so a plain comparison of old and new value reports a
    // change on every evaluation.
    EXPECT_TRUE(property.evaluate(*nanBlock, 10)) << "a NaN always counts as a change";
}

TEST(ScalarProperties, BoundedFloatClampsWhatItEvaluates) {
    BoundedFloatPropImpl<U<24>> property;
    property.init("", 0, 10, 5);
    // The curve may run from -100 to 100, wider than the property's 0 to 10. Its -50 at time 0
    // becomes 0 and its 50 at time 60 becomes 10; time 70 gives 10 again and is no change.
    auto block = floatBlockWithKeys(0, 100, -100, 100, {{0, -50}, {50, 50}});
    EXPECT_TRUE(property.evaluate(*block, 0));
    EXPECT_EQ(property.value(), 0.0f);
    EXPECT_TRUE(property.evaluate(*block, 60));
    EXPECT_EQ(property.value(), 10.0f);
    EXPECT_FALSE(property.evaluate(*block, 70));
}

TEST(ScalarProperties, EnumerationAndStringTakeThePointInForce) {
    EnumPropImpl<U<25>> choice;
    choice.init("", domain);
    auto enums = withPoints(std::make_unique<EnumBlock>(0, 100, domain),
                            std::vector<EnumPoint>{{3, 10}, {0, 20}});
    EXPECT_FALSE(choice.evaluate(*enums, 5));
    EXPECT_TRUE(choice.evaluate(*enums, 10));
    EXPECT_EQ(choice.value(), 3);
    EXPECT_TRUE(choice.evaluate(*enums, 20));
    EXPECT_EQ(choice.value(), 0);

    StringPropImpl<U<26>> text;
    text.init("", "a");
    // The second text is built with an explicit length of 3, as a plain literal would end at the
    // zero byte and equal "a". A comparison as C strings would likewise miss the change.
    auto strings = withPoints(std::make_unique<EventBlock<StringPoint>>(0, 100),
                              std::vector<StringPoint>{{"a", 10}, {std::string("a\0b", 3), 20}});
    EXPECT_FALSE(text.evaluate(*strings, 15)) << "the same text";
    EXPECT_TRUE(text.evaluate(*strings, 25)) << "compared byte for byte";
    EXPECT_EQ(text.value(), std::string("a\0b", 3));
}

// A mismatched block is no error: evaluate returns false. An integer property follows a float
// curve only when the curve is wrapped in an IntBlock, as in the truncation case above, and not
// when given the float block itself.
TEST(ScalarProperties, EvaluateIgnoresABlockOfAnotherKind) {
    auto floats = floatBlockWithKeys(0, 100, -100, 100, {{0, 1}});
    IntPropImpl<U<27>> integer;
    BoolPropImpl<U<28>> flag;
    StringPropImpl<U<29>> text;
    EnumPropImpl<U<30>> choice;
    choice.init("", domain);
    EXPECT_FALSE(integer.evaluate(*floats, 0));
    EXPECT_FALSE(flag.evaluate(*floats, 0));
    EXPECT_FALSE(text.evaluate(*floats, 0));
    EXPECT_FALSE(choice.evaluate(*floats, 0));
    auto ints = intBlockWithEvents(0, 100, {{1, 0}});
    FloatPropImpl<U<31>> real;
    EXPECT_FALSE(real.evaluate(*ints, 0));
}

TEST(ScalarProperties, SaveRestoreAndUnchangedSinceSave) {
    FloatPropImpl<U<32>> real;
    real.init("", 1);
    real.save();
    real.setValue(2);
    EXPECT_FALSE(real.unchangedSinceSave());
    // restore brings back the saved 1 and leaves the save in place, so the comparison afterwards
    // still works and succeeds.
    real.restore();
    EXPECT_EQ(real.value(), 1.0f);
    EXPECT_TRUE(real.unchangedSinceSave());
    real.setValue(std::numeric_limits<float>::quiet_NaN());
    real.save();
    EXPECT_FALSE(real.unchangedSinceSave()) << "a NaN is never unchanged";

    BoundedIntPropImpl<U<33>> bounded;
    bounded.init("", 0, 10, 3);
    bounded.save();
    auto block = intBlockWithEvents(0, 100, {{3, 0}});
    // The event sets 3, the value already saved. The check compares values and does not record
    // that an evaluation or a setter ran, as the text set back to "abc" below shows too.
    bounded.evaluate(*block, 0);
    EXPECT_TRUE(bounded.unchangedSinceSave()) << "evaluated to the same value";

    StringPropImpl<U<34>> text;
    text.init("", "abc");
    text.save();
    text.setValue("abd");
    EXPECT_FALSE(text.unchangedSinceSave());
    text.setValue("abc");
    EXPECT_TRUE(text.unchangedSinceSave());

    BoolPropImpl<U<35>> flag;
    flag.init("", true);
    flag.save();
    flag.setValue(false);
    EXPECT_FALSE(flag.unchangedSinceSave());
    flag.restore();
    EXPECT_TRUE(flag.value());

    EnumPropImpl<U<36>> choice;
    choice.init("", domain);
    choice.save();
    choice.setValue(6);
    EXPECT_FALSE(choice.unchangedSinceSave());
}

} // namespace

} // namespace scalar_property_test
