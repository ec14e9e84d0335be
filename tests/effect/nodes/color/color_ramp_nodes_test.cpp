// The curve and gradient nodes: what each point count makes, their place in the category tree,
// the values of their ramps by mode, the re-sorting of points that animation moves past each
// other, and the sorted list's validity before activation and after release.

#include "color_func_test_support.h"

#include "base/allocation.h"
#include "effect/core/properties/enum_property.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace color_ramp_nodes_test {

using namespace ColorFuncTest;

namespace {

// Expected figures for one family of ramp nodes. With n points a node holds leadingProps +
// propsPerPoint * n dynamic properties: a curve of 5 points has 4 + 5 = 9, an HDR gradient of 3
// points has 0 + 6 = 6.
struct RampShape {
    const char* plain;
    const char* label;
    std::uint32_t propsPerPoint;
    std::uint32_t leadingProps; // the switches of the curve
    std::int32_t mode;
    std::uint16_t version;
};

const RampShape rampShapes[] = {
    {"colorfn.curve", "curve", 1, 4, rampSmooth, 0},
    {"colorfn.gradient", "gradient", 1, 0, rampLinear, 1},
    {"colorfn.gradient.hdr", "gradient", 2, 0, rampLinear, 0},
};

EnumProp& modeOf(Node& node) {
    return dynamic_cast<EnumProp&>(*node.staticProp(ColorRampNodeSlots::mode));
}

TEST(ColorRampNodes, EachPointCountMakesItsPointsOnTheDiagonal) {
    for (const RampShape& shape : rampShapes) {
        for (unsigned n : {0u, 2u, 3u, 5u, 9u}) {
            const std::string key = n == 0 ? shape.plain : shape.plain + ("." + std::to_string(n));
            SCOPED_TRACE(key);
            auto node = makeFunc(key);
            ASSERT_NE(node, nullptr);
            // The type key drops the count, so curves of different sizes share one key and a
            // record has to carry the count itself.
            EXPECT_STREQ(node->typeKey(), shape.plain);
            EXPECT_STREQ(node->label(), shape.label);
            EXPECT_EQ(node->formatVersion(), shape.version);
            EXPECT_EQ(node->infoText(), nullptr);
            ASSERT_EQ(node->staticPropCount(), 1u);
            EXPECT_STREQ(node->staticProp(0)->name(), "");
            EXPECT_EQ(modeOf(*node).value(), shape.mode);
            ASSERT_EQ(node->dynamicPropCount(), shape.leadingProps + shape.propsPerPoint * n);
            for (std::uint32_t i = 0; i < shape.leadingProps; ++i)
                EXPECT_STREQ(node->dynamicProp(i)->name(), "");
            for (std::uint32_t i = 0; i < n; ++i) {
                // The places run evenly from 0 to 1: three points give 0, 0.5 and 1. For the
                // counts used here n - 1 is a power of two, so t is exact and EXPECT_EQ can
                // compare it. With n = 0 the division is not reached.
                const float t = static_cast<float>(i) * (1.0f / static_cast<float>(n - 1));
                DynamicProperty* point = node->dynamicProp(shape.leadingProps + i);
                EXPECT_EQ(point->name(), "Point " + std::to_string(i));
                // The class of the property tells curve from gradient: a curve point is a bounded
                // pair, and anything else has to be a colour with alpha or the reference cast
                // below throws.
                if (auto* xy = dynamic_cast<BoundedVectorPropBase<2>*>(point)) {
                    EXPECT_EQ(xy->value(), (std::array<float, 2>{t, t}));
                    EXPECT_EQ(xy->minimum(1), 0.0f);
                    EXPECT_EQ(xy->maximum(0), 1.0f);
                } else {
                    auto& colour = dynamic_cast<ColorAlphaPropBase&>(*point);
                    EXPECT_EQ(colour.colorModel(), 1);
                    EXPECT_EQ(colour.hsva().v, t);
                    EXPECT_EQ(colour.alpha(), t);
                }
                if (shape.propsPerPoint == 2) {
                    // The energies stand in a block after the colours, not beside them: for n = 3
                    // the colours are properties 0 to 2 and the energies 3 to 5. No leading count
                    // is added, as the one family with energies has no switches.
                    auto& energy = dynamic_cast<FloatPropBase&>(*node->dynamicProp(n + i));
                    EXPECT_EQ(std::string(energy.name()), "Point " + std::to_string(i) + " energy");
                    EXPECT_EQ(energy.value(), 1.0f);
                }
            }
        }
    }
}

TEST(ColorRampNodes, TheVariantsAreFiledByPointCount) {
    NodeRegistry registry;
    registerColorCurveNodes(registry);
    registerColorGradientNodes(registry);
    registerColorGradientHdrNodes(registry);
    const auto& color = registry.categories().at("Color").children;
    const auto& gradient = color.at("Gradient").children;
    const std::pair<const std::map<std::string, NodeRegistry::Category>*, std::string> folders[] = {
        {&color.at("Curve").children, "colorfn.curve."},
        {&gradient.at("Normal").children, "colorfn.gradient."},
        {&gradient.at("HDR").children, "colorfn.gradient.hdr."}};
    for (const auto& [folder, keyStart] : folders) {
        // Eight entries, with 2 to 9 each found below, leave no room for another: the plain key
        // takes no place in the folder.
        ASSERT_EQ(folder->size(), 8u) << keyStart;
        for (int n = 2; n <= 9; ++n)
            EXPECT_EQ(folder->at(std::to_string(n) + " Points").key, keyStart + std::to_string(n));
    }
    EXPECT_EQ(registry.categories().size(), 1u);
    EXPECT_EQ(color.size(), 2u);
    EXPECT_EQ(gradient.size(), 2u);
}

// A ramp node made by key, with its mode and point properties set.
struct Ramp {
    const char* key;
    std::int32_t mode;
    // Curve: (x, y) per point; gradient: RGBA per point, its alpha the place; energies by index.
    std::vector<std::vector<float>> points;
    // Each colour is scaled by its energy before mixing: black at 1 and white at 4 give (0 + 4) /
    // 2 = 2 half way, where mixing colour and energy apart would give 0.5 * 2.5 = 1.25.
    std::vector<float> energies;
};

// Points left out keep the values the node was made with, so an empty list leaves the diagonal.
// The key must name at least as many points as are given, and a gradient point needs four floats.
std::unique_ptr<ColorFuncSource> makeRamp(const Ramp& ramp) {
    auto node = makeFunc(ramp.key);
    modeOf(*node).setValue(ramp.mode);
    const bool curve = dynamic_cast<ColorCurveNode*>(node.get()) != nullptr;
    const std::uint32_t first = curve ? std::uint32_t(ColorCurveNodeSlots::firstPoint) : 0u;
    for (std::uint32_t i = 0; i < ramp.points.size(); ++i) {
        const std::vector<float>& p = ramp.points[i];
        if (curve)
            setProp(*node, first + i, p);
        else
            dynamic_cast<AbstractColorProp&>(*node->dynamicProp(i))
                .setRgba({p[0], p[1], p[2], p[3]});
    }
    // The energies are the last properties.
    const auto energies = static_cast<std::uint32_t>(ramp.energies.size());
    // Counting from the end works without knowing the number of points: a 2-point HDR node has 4
    // properties, so two energies go to 4 - 2 = 2 and to 3.
    for (std::uint32_t i = 0; i < energies; ++i)
        setProp(*node, node->dynamicPropCount() - energies + i, {ramp.energies[i]});
    // Values set by hand, as an edit would: the node takes the change at its next apply.
    node->setPropsChanged(true);
    return node;
}

// The expected smooth values follow s * s * (3 - 2 * s), with s the way between two neighbouring
// points. For 0.0625 among five points s is 0.25 and the eased share 0.15625, which over a span of
// 0.25 makes 0.0390625.
struct RampCase {
    const char* what;
    Ramp ramp;
    Kyen::Rgba given;
    // A gradient gives alpha 1 where it maps, since a point's alpha is its place; where it passes
    // the input on, the input's alpha stays.
    Kyen::Rgba expected;
};

const Kyen::Rgba level(float v) {
    return {v, v, v, v};
}

// The levels lie off the diagonal, so a step cannot be mistaken for the input: 0.49 gives 0.1, and
// 0.5, lying on a point, already gives that point's 0.6.
const std::vector<std::vector<float>> steps = {{0, 0.1f}, {0.5f, 0.6f}, {1, 0.9f}};

// clang-format off
const RampCase rampCases[] = {
    // curve
    {"new, 5 points, smooth: the points' levels stay", {"colorfn.curve.5", rampSmooth, {}, {}}, {0.25f, 0.125f, 0.5f, 0.2f}, {0.25f, 0.125f, 0.5f, 0.2f}},
    {"new, 5 points, smooth: eased between them", {"colorfn.curve.5", rampSmooth, {}, {}}, level(0.0625f), {0.0390625f, 0.0390625f, 0.0390625f, 0.0625f}},
    {"new, 5 points, linear: the identity", {"colorfn.curve.5", rampLinear, {}, {}}, {0.0625f, 0.3f, 0.9f, 0.4f}, {0.0625f, 0.3f, 0.9f, 0.4f}},
    {"linear to half: alpha not switched", {"colorfn.curve.2", rampLinear, {{0, 0}, {1, 0.5f}}, {}}, level(0.5f), {0.25f, 0.25f, 0.25f, 0.5f}},
    {"two points, smooth", {"colorfn.curve.2", rampSmooth, {}, {}}, {0.25f, 0.5f, 0.75f, 0.25f}, {0.15625f, 0.5f, 0.84375f, 0.25f}},
    {"steps below, on and beyond points", {"colorfn.curve.3", rampStep, steps, {}}, {0.49f, 0.5f, 1.5f, 0}, {0.1f, 0.6f, 0.9f, 0}},
    {"a step below the first point", {"colorfn.curve.3", rampStep, steps, {}}, level(-1), {0.1f, 0.1f, 0.1f, -1}},
    {"mode 3: the input", {"colorfn.curve.3", 3, steps, {}}, level(0.25f), level(0.25f)},
    {"no points: the input", {"colorfn.curve", rampLinear, {}, {}}, level(0.25f), level(0.25f)},
    // gradient
    {"new, 3 points: the grey of the red level", {"colorfn.gradient.3", rampLinear, {}, {}}, {0.3f, 0.9f, 0.1f, 0.2f}, {0.3f, 0.3f, 0.3f, 1}},
    {"new, below the ramp", {"colorfn.gradient.3", rampLinear, {}, {}}, {-0.5f, 1, 1, 1}, {0, 0, 0, 1}},
    {"new, beyond the ramp", {"colorfn.gradient.3", rampLinear, {}, {}}, {2, 0, 0, 0}, {1, 1, 1, 1}},
    {"steps: below the middle point", {"colorfn.gradient.3", rampStep, {}, {}}, level(0.49f), {0, 0, 0, 1}},
    {"steps: on the middle point", {"colorfn.gradient.3", rampStep, {}, {}}, level(0.5f), {0.5f, 0.5f, 0.5f, 1}},
    {"smooth", {"colorfn.gradient.3", rampSmooth, {}, {}}, level(0.125f), {0.078125f, 0.078125f, 0.078125f, 1}},
    {"colours by place, all channels mixed", {"colorfn.gradient.2", rampLinear, {{1, 0, 0, 0.2f}, {1, 1, 1, 0.6f}}, {}}, level(0.5f), {1, 0.75f, 0.75f, 1}},
    {"mode 3: the input, alpha included", {"colorfn.gradient.3", 3, {}, {}}, {0.3f, 0.2f, 0.1f, 0.4f}, {0.3f, 0.2f, 0.1f, 0.4f}},
    {"no points: the input", {"colorfn.gradient", rampLinear, {}, {}}, {0.3f, 0.2f, 0.1f, 0.4f}, {0.3f, 0.2f, 0.1f, 0.4f}},
    // HDR gradient
    {"new, 2 points", {"colorfn.gradient.hdr.2", rampLinear, {}, {}}, level(0.5f), {0.5f, 0.5f, 0.5f, 1}},
    {"energy 4 at the top, half way", {"colorfn.gradient.hdr.2", rampLinear, {}, {1, 4}}, level(0.5f), {2, 2, 2, 1}},
    {"energy 4 at the top", {"colorfn.gradient.hdr.2", rampLinear, {}, {1, 4}}, level(1), {4, 4, 4, 1}},
    {"a negative energy", {"colorfn.gradient.hdr.2", rampStep, {}, {1, -2}}, level(1), {-2, -2, -2, 1}},
    {"no points: the input", {"colorfn.gradient.hdr", rampLinear, {}, {}}, level(0.7f), level(0.7f)},
};
// clang-format on

TEST(ColorRampNodes, ApplyGivesTheRampsValueInEachCase) {
    for (const RampCase& c : rampCases) {
        SCOPED_TRACE(std::string(c.ramp.key) + ": " + c.what);
        auto node = makeRamp(c.ramp);
        // The first apply takes in the changed properties and clears the flag; the second starts
        // with the flag clear and must agree.
        expectColour(node->apply(c.given), c.expected, 1e-6f);
        EXPECT_FALSE(node->propsChanged());
        expectColour(node->apply(c.given), c.expected, 1e-6f);
    }
}

TEST(ColorRampNodes, TheInputsValueIsMapped) {
    Graph graph;
    ColorFuncSource* curve = graph.make("colorfn.curve.2");
    setProp(*curve, ColorCurveNodeSlots::firstPoint + 1, {1, 0.5f});
    modeOf(*curve).setValue(rampLinear);
    // Once connected, the constant replaces the colour passed to apply: red 1 and green 0.5 are
    // halved by the line from (0, 0) to (1, 0.5), while alpha 0.8 passes through.
    Graph::connect(curve, 0, 0, graph.constant({1, 0.5f, 0, 0.8f}));
    expectColour(curve->apply(level(0)), {0.5f, 0.25f, 0, 0.8f});

    ColorFuncSource* gradient = graph.make("colorfn.gradient.hdr.3");
    // The curve is now a source itself. Its red, 0.5, picks the place in the gradient, and its
    // other channels play no part.
    Graph::connect(gradient, 0, 0, curve);
    expectColour(gradient->apply(level(0)), {0.5f, 0.5f, 0.5f, 1});
}

// Point i of a ramp node moved to value, as a property track does.
void animate(Node& node, std::uint32_t i, const std::vector<float>& value) {
    setProp(node, i, value);
    // The notification follows the write. No flag is raised by hand as in makeRamp, so the
    // notification alone has to make the node sort again.
    node.notifyDynamicPropChanged(node.dynamicProp(i));
}

TEST(ColorRampNodes, PointsMovedPastEachOtherAreSortedAgainAtTheNextApply) {
    auto curve = makeFunc("colorfn.curve.3");
    modeOf(*curve).setValue(rampLinear);
    // This apply settles the points in their original order, so the move below meets a ramp that
    // is already in use.
    EXPECT_FLOAT_EQ(curve->apply(level(0.65f)).r, 0.65f);
    animate(*curve, ColorCurveNodeSlots::firstPoint, {0.8f, 0});
    // Between point 1 at (0.5, 0.5) and point 0, now at (0.8, 0).
    EXPECT_FLOAT_EQ(curve->apply(level(0.65f)).r, 0.25f);
    EXPECT_FALSE(curve->propsChanged());

    auto gradient = makeFunc("colorfn.gradient.3");
    auto& first = dynamic_cast<AbstractColorProp&>(*gradient->dynamicProp(0));
    first.setRgba({1, 0, 0, 0.8f});
    gradient->notifyDynamicPropChanged(&first);
    // Red between point 1 (grey 0.5 at 0.5) and point 0 (red at 0.8), then towards point 2.
    expectColour(gradient->apply(level(0.65f)), {0.75f, 0.25f, 0.25f, 1}, 1e-6f);
    expectColour(gradient->apply(level(0.9f)), {1, 0.5f, 0.5f, 1}, 1e-6f);
}

TEST(ColorRampNodes, TheRampHoldsBeforeActivationAndAfterRelease) {
    for (const char* key : {"colorfn.curve.3", "colorfn.gradient.3"}) {
        SCOPED_TRACE(key);
        auto node = makeFunc(key);
        modeOf(*node).setValue(rampStep);
        // A node fresh from its key must already step: 0.75 lies between the points at 0.5 and 1
        // and holds the level 0.5, where linear and smooth would both give 0.75.
        const Kyen::Rgba stepped = node->apply(level(0.75f));
        EXPECT_FLOAT_EQ(stepped.r, 0.5f);
        node->setActive(true);
        expectColour(node->apply(level(0.75f)), stepped);
        node->setActive(false);
        expectColour(node->apply(level(0.75f)), stepped);
    }
}

TEST(ColorRampNodes, ApplyAndItsSortingAllocateNothing) {
    for (const char* key : {"colorfn.curve.9", "colorfn.gradient.9", "colorfn.gradient.hdr.9"}) {
        auto node = makeFunc(key);
        // Counted after the node is made, so its own allocations stay out. Whatever else is put
        // between the two counts must not allocate either.
        const std::uint64_t before = totalAllocationCount();
        for (int k = 0; k < 64; ++k) {
            // Without the flag, rounds after the first could reuse the sorted points and would
            // show nothing about sorting.
            node->setPropsChanged(true);
            node->apply(level(static_cast<float>(k) / 63));
        }
        EXPECT_EQ(totalAllocationCount(), before) << key;
    }
}

} // namespace

} // namespace color_ramp_nodes_test
