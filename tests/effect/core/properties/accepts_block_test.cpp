// Which blocks each property kind accepts: the block's class, and for enumerations, colours and
// bounded vectors also its domain or curve ranges.

#include "effect/core/blocks/bezier_float_block.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/properties/bounded_vector_property.h"
#include "effect/core/properties/color_alpha_property.h"
#include "effect/core/properties/color_property.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/properties/prop_filter.h"
#include "effect/core/properties/string_property.h"
#include "effect/core/properties/vector_property.h"
#include "tests/effect/core/property_test_blocks.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace accepts_block_test {

namespace {

using namespace Kyed::Effect;

struct Tag {};
// Gives each row of the table its own property type by number. Rows that share a number also share
// their init arguments, and the enumeration without a domain has a number of its own, so a setting
// kept per type could not leak into a row that expects another.
template <int N> using U = Kyen::Unique<N, Tag>;

// The entry with a null name ends the list, not the value 0, which is the real choice "off". The
// values are out of order, so nothing may rely on sorting.
const EnumChoice propertyDomain[] = {
    {0, "off"}, {2, "two"}, {1, "one"}, {3, "three"}, {0, nullptr}};
// Listed in a different order from the property's domain: choices have to be matched by value and
// name, not by position.
const EnumChoice subset[] = {{3, "three"}, {0, "off"}, {0, nullptr}};
// The 3 matches, but 4 is absent from the property's domain, and one such choice is enough for
// refusal.
const EnumChoice extraValue[] = {{3, "three"}, {4, "four"}, {0, nullptr}};
// The value 2 exists in the property's domain, but there it is called "two".
const EnumChoice otherName[] = {{2, "deux"}, {0, nullptr}};
// Only the end marker: with no choice to compare, nothing can contradict the property's domain.
const EnumChoice noChoices[] = {{0, nullptr}};

using MakeProperty = std::function<std::unique_ptr<DynamicProperty>()>;
using MakeBlock = std::function<std::unique_ptr<TimeBlock>()>;

// Returns a factory, not a property, so each test builds a fresh object. The arguments are
// captured by value because the factory runs after this call has returned; an array of choices
// arrives as a pointer, which stays valid since the domains are namespace-scope constants.
template <class P, class... Args> MakeProperty property(Args... args) {
    return [args...] {
        auto p = std::make_unique<P>();
        p->init("", args...);
        return std::unique_ptr<DynamicProperty>(std::move(p));
    };
}

// Skips init, for kinds that need no range here and for the enumeration that must have no domain.
template <class P> MakeProperty plain() {
    return [] { return std::unique_ptr<DynamicProperty>(std::make_unique<P>()); };
}

// Blocks of every kind.
const MakeBlock boolBlock = [] { return std::make_unique<EventBlock<BoolAdapter::Point>>(0, 1); };
// Bare events, not wrapped in an IntBlock. The integer property refuses them although the values
// are integers, so the block's class decides.
const MakeBlock intEvents = [] { return std::make_unique<EventBlock<IntAdapter::Point>>(0, 1); };
const MakeBlock stringBlock = [] { return std::make_unique<EventBlock<StringPoint>>(0, 1); };
const MakeBlock plainEnumEvents = [] { return std::make_unique<EventBlock<EnumPoint>>(0, 1); };
// The last argument separates the two integer blocks: 0 is used for events and 1 for a curve. An
// integer property has to accept both.
const MakeBlock intBlock = [] { return std::make_unique<IntBlock>(0, 1, -100, 100, 0); };
const MakeBlock intCurveBlock = [] { return std::make_unique<IntBlock>(0, 1, -7, 1000, 1); };
const MakeBlock floatBlock = [] { return std::make_unique<FloatBlock>(0, 1, -100, 100); };
// The Bezier block is handed to a FloatBlock that owns it, so the property still sees a FloatBlock
// outside, whatever curve is within.
const MakeBlock bezierBlock = [] {
    return std::make_unique<FloatBlock>(std::make_unique<BezierFloatBlock>(0, 1, -1e6f, 1e6f));
};
// Only the pointer is captured; it may be null, which stands for a block without a domain.
MakeBlock enumBlock(const EnumChoice* domain) {
    return [domain] { return std::make_unique<EnumBlock>(0, 1, domain); };
}
template <std::uint32_t N>
MakeBlock vectorBlock(std::array<float, N> minimums, std::array<float, N> maximums) {
    // Copies both arrays into the factory, as the parameters are gone when it runs. Callers must
    // write the size, as in vectorBlock<3>, because it cannot be deduced from a braced list.
    return [=] { return vectorBlockWithRanges<N>(minimums, maximums); };
}
const MakeBlock unitVector3 = vectorBlock<3>({0, 0, 0}, {1, 1, 1});
const MakeBlock unitVector4 = vectorBlock<4>({0, 0, 0, 0}, {1, 1, 1, 1});
const MakeBlock wideVector2 = vectorBlock<2>({-1000, -1000}, {1000, 1000});

// One row pairs a property with a block and the expected answer. Both are factories, which keeps
// the rows copyable although the objects they make have a single owner.
struct Case {
    const char* name;
    MakeProperty property;
    MakeBlock block; // null: a null block
    bool accepted;
};

std::vector<Case> cases() {
    // Comparisons with NaN are false, so a check that refuses only when a minimum is below 0 would
    // let this range through. The row demands that a range be accepted only if it is shown to lie
    // inside.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // For single numbers the range plays no part: a bounded float of [0, 10] takes a block of
    // [-100, 100]. Vectors are judged curve by curve: with bounds [-1, 1], a curve 1 reaching 1.25
    // refuses the whole block even though curve 0 fits. The limits themselves are allowed, as the
    // rows with curves from 0 to 1 show for colours.
    return {
        {"bool, bool events", plain<BoolPropImpl<U<1>>>(), boolBlock, true},
        {"bool, integer events", plain<BoolPropImpl<U<1>>>(), intEvents, false},
        {"bool, int block", plain<BoolPropImpl<U<1>>>(), intBlock, false},
        {"bool, null", plain<BoolPropImpl<U<1>>>(), nullptr, false},
        {"int, int block of events", plain<IntPropImpl<U<2>>>(), intBlock, true},
        {"int, int block of a curve with another range", plain<IntPropImpl<U<2>>>(), intCurveBlock,
         true},
        {"int, bare integer events", plain<IntPropImpl<U<2>>>(), intEvents, false},
        {"int, float block", plain<IntPropImpl<U<2>>>(), floatBlock, false},
        {"int, null", plain<IntPropImpl<U<2>>>(), nullptr, false},
        {"bounded int, int block of another range", property<BoundedIntPropImpl<U<3>>>(1, 8),
         intBlock, true},
        {"bounded int, float block", property<BoundedIntPropImpl<U<3>>>(1, 8), floatBlock, false},
        {"filtered int, int block",
         plain<PropFilter<IntPropImpl<U<4>>, Util::Filter::SignedMod<4>>>(), intBlock, true},
        {"float, float block", plain<FloatPropImpl<U<5>>>(), floatBlock, true},
        {"float, Bezier float block", plain<FloatPropImpl<U<5>>>(), bezierBlock, true},
        {"float, int block", plain<FloatPropImpl<U<5>>>(), intBlock, false},
        {"float, vector block", plain<FloatPropImpl<U<5>>>(), wideVector2, false},
        {"float, null", plain<FloatPropImpl<U<5>>>(), nullptr, false},
        {"bounded float [0, 10], float block [-100, 100]",
         property<BoundedFloatPropImpl<U<6>>>(0.0f, 10.0f), floatBlock, true},
        {"bounded float, int block", property<BoundedFloatPropImpl<U<6>>>(0.0f, 10.0f), intBlock,
         false},
        {"enumeration, the same domain", property<EnumPropImpl<U<7>>>(propertyDomain),
         enumBlock(propertyDomain), true},
        {"enumeration, a subset with equal names", property<EnumPropImpl<U<7>>>(propertyDomain),
         enumBlock(subset), true},
        {"enumeration, an extra value", property<EnumPropImpl<U<7>>>(propertyDomain),
         enumBlock(extraValue), false},
        {"enumeration, a value with another name", property<EnumPropImpl<U<7>>>(propertyDomain),
         enumBlock(otherName), false},
        {"enumeration, a domain without choices", property<EnumPropImpl<U<7>>>(propertyDomain),
         enumBlock(noChoices), true},
        {"enumeration, a null domain", property<EnumPropImpl<U<7>>>(propertyDomain),
         enumBlock(nullptr), true},
        {"enumeration without domain, a block with choices", plain<EnumPropImpl<U<8>>>(),
         enumBlock(subset), false},
        {"enumeration, plain enumeration events", property<EnumPropImpl<U<7>>>(propertyDomain),
         plainEnumEvents, false},
        {"enumeration, null", property<EnumPropImpl<U<7>>>(propertyDomain), nullptr, false},
        {"string, text events", plain<StringPropImpl<U<9>>>(), stringBlock, true},
        {"string, bool events", plain<StringPropImpl<U<9>>>(), boolBlock, false},
        {"string, null", plain<StringPropImpl<U<9>>>(), nullptr, false},
        {"colour, curves in [0, 1]", plain<ColorPropImpl<U<10>>>(), unitVector3, true},
        {"colour, narrower curves", plain<ColorPropImpl<U<10>>>(),
         vectorBlock<3>({0.25f, 0, 0}, {1, 0.5f, 1}), true},
        {"colour, curve 1 up to 2", plain<ColorPropImpl<U<10>>>(),
         vectorBlock<3>({0, 0, 0}, {1, 2, 1}), false},
        {"colour, curve 2 from -0.5", plain<ColorPropImpl<U<10>>>(),
         vectorBlock<3>({0, 0, -0.5f}, {1, 1, 1}), false},
        {"colour, a NaN curve range", plain<ColorPropImpl<U<10>>>(),
         vectorBlock<3>({0, nan, 0}, {1, 1, 1}), false},
        {"colour, four curves", plain<ColorPropImpl<U<10>>>(), unitVector4, false},
        {"colour, float block", plain<ColorPropImpl<U<10>>>(), floatBlock, false},
        {"colour, null", plain<ColorPropImpl<U<10>>>(), nullptr, false},
        {"colour with alpha, curves in [0, 1]", plain<ColorAlphaPropImpl<U<11>>>(), unitVector4,
         true},
        {"colour with alpha, alpha curve up to 1.5", plain<ColorAlphaPropImpl<U<11>>>(),
         vectorBlock<4>({0, 0, 0, 0}, {1, 1, 1, 1.5f}), false},
        {"colour with alpha, three curves", plain<ColorAlphaPropImpl<U<11>>>(), unitVector3, false},
        {"vector of 2, any curve ranges", plain<VectorPropImpl<U<12>, 2>>(), wideVector2, true},
        {"vector of 2, three curves", plain<VectorPropImpl<U<12>, 2>>(), unitVector3, false},
        {"vector of 3, three curves", plain<VectorProp<3>>(), unitVector3, true},
        {"vector of 4, four curves", plain<VectorPropImpl<U<13>, 4>>(), unitVector4, true},
        {"vector of 2, null", plain<VectorPropImpl<U<12>, 2>>(), nullptr, false},
        {"bounded vector of 2, curves inside",
         property<BoundedVectorPropImpl<U<14>, 2>>(-1.0f, 1.0f, 0.0f),
         vectorBlock<2>({-1, 0}, {0.5f, 1}), true},
        {"bounded vector of 2, curve 1 above",
         property<BoundedVectorPropImpl<U<14>, 2>>(-1.0f, 1.0f, 0.0f),
         vectorBlock<2>({-1, 0}, {1, 1.25f}), false},
        {"bounded vector of 2, curve 0 below",
         property<BoundedVectorPropImpl<U<14>, 2>>(-1.0f, 1.0f, 0.0f),
         vectorBlock<2>({-2, 0}, {1, 1}), false},
        {"bounded vector of 2, three curves",
         property<BoundedVectorPropImpl<U<14>, 2>>(-1.0f, 1.0f, 0.0f), unitVector3, false},
    };
}

TEST(AcceptsBlock, Table) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<DynamicProperty> p = c.property();
        // An empty factory tests false and gives a null block, so acceptsBlock is also called with
        // null and has to answer false.
        std::unique_ptr<TimeBlock> block = c.block ? c.block() : nullptr;
        EXPECT_EQ(p->acceptsBlock(block.get()), c.accepted);
    }
}

// Takes just the properties from the table; the rows' blocks and expected answers are not used. A
// new block must suit its own property, so a bounded vector of [-1, 1] has to make curves within
// that range, and an enumeration a block whose choices it knows.
TEST(AcceptsBlock, EveryKindAcceptsTheBlocksItMakes) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<DynamicProperty> p = c.property();
        std::unique_ptr<TimeBlock> block = p->newBlock(0, 100);
        // Ends the test on null, since the lines below dereference the block.
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(p->acceptsBlock(block.get()));
        EXPECT_EQ(block->start(), 0u);
        EXPECT_EQ(block->length(), 100u);
    }
}

// Both objects have the same type, so a range stored per type would be overwritten by the second
// init, and narrow would then accept the block. The curves of [-5, 5] lie outside [0, 1] but
// inside [-10, 10], so the same block must get two different answers.
TEST(AcceptsBlock, PerObjectBoundedVectorUsesItsOwnRange) {
    BoundedVectorProp<2> narrow;
    BoundedVectorProp<2> wide;
    narrow.init("", 0, 1, 0);
    wide.init("", -10, 10, 0);
    auto block = vectorBlockWithRanges<2>({-5, -5}, {5, 5});
    EXPECT_FALSE(narrow.acceptsBlock(block.get()));
    EXPECT_TRUE(wide.acceptsBlock(block.get()));
}

} // namespace

} // namespace accepts_block_test
