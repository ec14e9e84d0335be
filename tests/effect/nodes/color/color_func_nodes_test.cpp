// The colour-function nodes: what each key makes (label, inputs, properties), the results of
// apply for the cases their behaviour is defined by, connections refused, and the sink shapes.

#include "color_func_test_support.h"

#include "effect/core/graph/node_impl.h"
#include "effect/nodes/color/color_source_nodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

namespace color_func_nodes_test {

using namespace ColorFuncTest;

namespace {

// An expected NaN can't be compared with ==, because NaN equals nothing, itself included.
// expectColour therefore asks isnan for it, so a nan in a table row demands NaN in exactly that
// channel.
const float nan = std::numeric_limits<float>::quiet_NaN();
// Infinite channels must match exactly: expectColour skips the tolerance check when both values
// are equal, since inf - inf is NaN and could never lie within a tolerance.
const float inf = std::numeric_limits<float>::infinity();

// An input's sink bounds and the sinks it starts with.
struct InputShape {
    // A maxSinks of 0 means no upper bound, not no sinks: InputsKeepTheirSinkBounds expects
    // addSink to succeed for exactly those inputs.
    std::uint8_t minSinks, maxSinks;
    // Kept apart from minSinks because it is checked on a new node, whereas the minimum is only
    // reached by removing sinks.
    std::uint32_t sinks;
};

// list may shrink to nothing and grow without limit, open grows too but keeps at least one sink,
// while single and pair are fixed, with their minimum, maximum and starting count all equal.
const InputShape list{0, 0, 0}, single{1, 1, 1}, pair{2, 2, 2}, open{1, 0, 1};

// What a freshly made node of one key must report. The inputs are listed in index order, so the
// first InputShape belongs to input 0.
struct Shape {
    const char* key;
    const char* label;
    std::vector<InputShape> inputs;
    std::uint32_t propCount;
    // Null demands that infoText() returns a null pointer, while "" demands a real but empty
    // string. The balance rows need the second, so the two values are not interchangeable here.
    const char* info = nullptr;
};

// Together with the keys isRampKey accepts, this table must cover colorFunctionKeys() exactly. A
// newly registered key needs a row here or EachKeyMakesItsShape fails. Labels need not be unique:
// the three constant keys all show "const".
const Shape shapes[] = {
    {"colorfn.add.in", "add", {list}, 0},
    {"colorfn.add.4", "add.4", {single}, 1},
    {"colorfn.add.1", "add.1", {single}, 5},
    {"colorfn.mul.in", "mul", {list}, 0},
    {"colorfn.mul.4", "mul.4", {single}, 1},
    {"colorfn.mul.1", "mul.1", {single}, 5},
    {"colorfn.blend.4", "blend.4", {single, single}, 1},
    {"colorfn.blend.1", "blend.1", {single, single}, 5},
    {"colorfn.invert", "invert", {single}, 4},
    {"colorfn.lerp", "lerp", {pair}, 1},
    {"colorfn.clamp.4", "clamp.4", {single}, 2},
    {"colorfn.clamp.1", "clamp.1", {single}, 6},
    {"colorfn.const", "const", {}, 1},
    {"colorfn.const.4", "const", {}, 1},
    {"colorfn.const.1", "const", {}, 1},
    {"colorfn.pow", "pow", {single}, 5},
    {"colorfn.select.1", "select", {single}, 4},
    {"colorfn.select.m", "select", {open}, 8},
    {"colorfn.squeeze", "squeeze", {single}, 6},
    {"colorfn.squeeze.s", "squeeze.s", {single}, 6},
    {"colorfn.expose", "expose", {single}, 5},
    {"colorfn.balance", "balance", {single}, 1, ""},
    {"colorfn.balance.2", "balance.2", {single}, 2, ""},
    {"colorfn.balance.3", "balance.3", {single}, 3, ""},
    {"colorfn.balance.4", "balance.4", {single}, 4, ""},
    {"colorfn.xyz.lab", "xyz>lab", {single}, 0},
    {"colorfn.lab.xyz", "lab>xyz", {single}, 0},
    {"colorfn.rgb.lab", "rgb>lab", {single}, 0},
    {"colorfn.lab.rgb", "lab>rgb", {single}, 0},
    {"colorfn.xyz", "rgb>xyz", {single}, 0},
    {"colorfn.xyz.rgb", "xyz>rgb", {single}, 0},
    {"colorfn.hsl", "rgb>hsl", {single}, 0},
    {"colorfn.hsl.rgb", "hsl>rgb", {single}, 0},
    {"colorfn.hsv", "rgb>hsv", {single}, 0},
    {"colorfn.hsv.rgb", "hsv>rgb", {single}, 0},
};

// The curve and gradient keys: their shapes depend on their point counts (ramp tests).
bool isRampKey(const std::string& key) {
    // rfind with position 0 can match only at the very start, so this is a prefix test. The prefix
    // "colorfn.gradient" takes in the "colorfn.gradient.hdr" keys as well.
    return key.rfind("colorfn.curve", 0) == 0 || key.rfind("colorfn.gradient", 0) == 0;
}

TEST(ColorFuncNodes, EachKeyMakesItsShape) {
    NodeRegistry registry;
    registerColorFunctionNodes(registry);
    // The whole lists are compared, so a key registered twice or in a different order fails just
    // as a forgotten one does.
    EXPECT_EQ(registry.keys(), colorFunctionKeys());
    for (const std::string& key : colorFunctionKeys()) {
        const bool shaped = std::any_of(std::begin(shapes), std::end(shapes),
                                        [&](const Shape& shape) { return key == shape.key; });
        // Two bools that differ mean exactly one is true: a key has a row in the table or is a
        // ramp key, never both and never neither.
        EXPECT_NE(shaped, isRampKey(key)) << key;
    }
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.key);
        auto node = makeFunc(shape.key);
        // An ASSERT rather than an EXPECT, because the following lines dereference the node.
        ASSERT_NE(node, nullptr);
        EXPECT_STREQ(node->typeKey(), shape.key);
        EXPECT_STREQ(node->label(), shape.label);
        EXPECT_STREQ(node->name(), shape.label);
        // An empty name must fall back to the label instead of showing as empty, so the same check
        // is made before and after clearing it.
        node->setName("");
        EXPECT_STREQ(node->name(), shape.label);
        EXPECT_EQ(node->formatVersion(), 0);
        if (shape.info == nullptr)
            EXPECT_EQ(node->infoText(), nullptr);
        else
            EXPECT_STREQ(node->infoText(), shape.info);
        EXPECT_EQ(node->staticPropCount(), 0u);
        // The count is checked before the properties are visited by index, and the loop below runs
        // to the table's count, not the node's.
        EXPECT_EQ(node->dynamicPropCount(), shape.propCount);
        for (std::uint32_t i = 0; i < shape.propCount; ++i)
            EXPECT_STREQ(node->dynamicProp(i)->name(), "") << i;
        // This has to stop the test on a mismatch, since the loop below uses one index for both
        // the node's inputs and the table's.
        ASSERT_EQ(node->inputCount(), shape.inputs.size());
        for (std::uint32_t i = 0; i < shape.inputs.size(); ++i) {
            Input* input = node->input(i);
            EXPECT_STREQ(input->name(), "");
            EXPECT_EQ(input->streamType(), streamTypeOf<StreamType_color_func>());
            EXPECT_EQ(input->minSinks(), shape.inputs[i].minSinks);
            EXPECT_EQ(input->maxSinks(), shape.inputs[i].maxSinks);
            EXPECT_EQ(input->sinkCount(), shape.inputs[i].sinks);
        }
    }
}

// Tries to push each input past both of its limits. The order matters: growing comes first, so
// that an unbounded input has an extra sink to lose when the removal loop runs.
TEST(ColorFuncNodes, InputsKeepTheirSinkBounds) {
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.key);
        auto node = makeFunc(shape.key);
        for (std::uint32_t i = 0; i < node->inputCount(); ++i) {
            Input* input = node->input(i);
            const InputShape& bounds = shape.inputs[i];
            // Fixed inputs already start at their maximum, so a further sink is refused. The
            // unbounded ones accept it: list goes from 0 sinks to 1, open from 1 to 2.
            EXPECT_EQ(input->addSink(), bounds.maxSinks == 0);
            // The sink count is itself the first index past the end, so removing there must be
            // refused and leave the sinks as they are.
            EXPECT_FALSE(input->removeSink(input->sinkCount()));
            // Removes from the front until the input refuses, which has to happen at the minimum:
            // list ends with 0 sinks, open with 1, and pair refuses the very first removal and
            // stays at 2.
            while (input->removeSink(0)) {
            }
            EXPECT_EQ(input->sinkCount(), bounds.minSinks);
        }
    }
}

// One row of the apply table. setUp runs on a newly made node, then apply(given) is compared with
// expected. The Graph passed to setUp owns any helper nodes it makes, so they outlive the apply
// calls.
struct ApplyCase {
    const char* what;
    const char* key;
    std::function<void(Graph&, ColorFuncSource&)> setUp;
    Kyen::Rgba given;
    Kyen::Rgba expected;
    // Enough for plain arithmetic. Rows that go through exponentials or Lab conversions, or whose
    // expected values are rounded to a few digits, give a wider one.
    float tolerance = 1e-6f;
};

// Leaves the node untouched, so rows using it pin down the initial property values as well as the
// arithmetic.
const auto asMade = [](Graph&, ColorFuncSource&) {};

// Property i set to values.
auto with(std::uint32_t i, std::vector<float> values) {
    // Captures by value because the lambda is stored in the table and runs long after this
    // function's parameters are gone. A reference capture would dangle.
    return [=](Graph&, ColorFuncSource& node) { setProp(node, i, values); };
}

// Sinks 0, 1, ... of input 0 connected to constants; a null entry leaves its sink empty.
auto constants(std::vector<std::vector<float>> colours, std::uint32_t input = 0) {
    // The position in the list is the sink index. For example {{2, 3, 4, 5}, {}} connects sink 0
    // to a constant and leaves sink 1 present but empty, so that sink stands for the given colour.
    return [=](Graph& graph, ColorFuncSource& node) {
        for (std::uint32_t i = 0; i < colours.size(); ++i) {
            if (colours[i].empty()) {
                // An empty sink has to exist to count, so it is added without a connection. On a
                // fixed input such as lerp's pair the sink is already there and nothing is added.
                // The loop ends only when sink i exists, so the input must be able to hold it.
                Input* in = node.input(input);
                while (in->sinkCount() <= i)
                    in->addSink();
            } else {
                // Entries that are not empty need four values, because the components are read by
                // index without a range check.
                const auto& c = colours[i];
                Graph::connect(&node, input, i, graph.constant({c[0], c[1], c[2], c[3]}));
            }
        }
    };
}

// Each of the steps in turn.
auto all(std::vector<std::function<void(Graph&, ColorFuncSource&)>> steps) {
    // The steps run in list order, so a later one overrides an earlier one that sets the same
    // property. Holding them as std::function lets lambdas of different types, from with,
    // constants and fromConstant, share one list.
    return [=](Graph& graph, ColorFuncSource& node) {
        for (const auto& step : steps)
            step(graph, node);
    };
}

// Input i's one sink connected to a constant.
auto fromConstant(std::uint32_t input, std::vector<float> c) {
    // On the blend nodes input 0 is the from value and input 1 the to value. An input left out of
    // the steps stays unconnected and yields the given colour.
    return [=](Graph& graph, ColorFuncSource& node) {
        Graph::connect(&node, input, 0, graph.constant({c[0], c[1], c[2], c[3]}));
    };
}

// All four channels are equal, so when a node changes red, green and blue only, the untouched
// alpha stands out at 0.5.
const Kyen::Rgba grey{0.5f, 0.5f, 0.5f, 0.5f};
// Alpha differs from the other channels here, which shows whether alpha is summed or squared along
// with them.
const Kyen::Rgba opaqueGrey{0.5f, 0.5f, 0.5f, 1};
// Four different channels, so that a swapped or repeated channel can't go unnoticed.
const Kyen::Rgba ramp{0.1f, 0.2f, 0.3f, 0.4f};
// One channel below 0, one inside [0, 1] and two above 1. An identity row with this colour proves
// that nothing is clamped on the way.
const Kyen::Rgba wide{-0.5f, 0.5f, 1.5f, 2};

// A table: one case per line.
// clang-format off
const ApplyCase applyCases[] = {
    // add
    {"no sink passes the colour", "colorfn.add.in", asMade, ramp, ramp},
    {"two empty sinks double it", "colorfn.add.in", constants({{}, {}}), ramp, {0.2f, 0.4f, 0.6f, 0.8f}},
    {"three empty sinks triple it", "colorfn.add.in", constants({{}, {}, {}}), grey, {1.5f, 1.5f, 1.5f, 1.5f}},
    {"each branch adds to the given colour, then the branches sum", "colorfn.add.in",
     [](Graph& graph, ColorFuncSource& node) {
         // The red branch turns the given colour into (0.6, 0.5, 0.5, 1) and the green one into
         // (0.5, 0.7, 0.5, 1). Their sum is (1.1, 1.2, 1, 2): the given colour is counted once per
         // branch, not once overall.
         ColorFuncSource* red = graph.make("colorfn.add.4");
         setProp(*red, 0, {0.1f, 0, 0, 0});
         ColorFuncSource* green = graph.make("colorfn.add.4");
         setProp(*green, 0, {0, 0.2f, 0, 0});
         Graph::connect(&node, 0, 0, red);
         Graph::connect(&node, 0, 1, green);
     },
     opaqueGrey, {1.1f, 1.2f, 1, 2}},
    {"new: identity", "colorfn.add.4", asMade, wide, wide},
    {"the addend adds, unclamped", "colorfn.add.4", with(0, {0.25f, -1, 2, 0}), ramp, {0.35f, -0.8f, 2.3f, 0.4f}},
    {"new: identity", "colorfn.add.1", asMade, wide, wide},
    {"alpha is not switched at first", "colorfn.add.1", with(0, {0.25f}), grey, {0.75f, 0.75f, 0.75f, 0.5f}},
    {"the input's value is added to", "colorfn.add.1", all({with(0, {1}), fromConstant(0, {1, 1, 1, 1})}), grey, {2, 2, 2, 1}},
    // multiply
    {"no sink passes the colour", "colorfn.mul.in", asMade, ramp, ramp},
    {"two empty sinks square it", "colorfn.mul.in", constants({{}, {}}), opaqueGrey, {0.25f, 0.25f, 0.25f, 1}},
    {"sinks multiply, empty ones by the colour", "colorfn.mul.in", constants({{2, 3, 4, 5}, {}}), grey, {1, 1.5f, 2, 2.5f}},
    {"new: identity", "colorfn.mul.4", asMade, wide, wide},
    {"a zero factor removes green", "colorfn.mul.4", with(0, {1, 0, 1, 1}), ramp, {0.1f, 0, 0.3f, 0.4f}},
    {"new: identity", "colorfn.mul.1", asMade, wide, wide},
    {"factor 2 leaves alpha", "colorfn.mul.1", with(0, {2}), grey, {1, 1, 1, 0.5f}},
    // blend
    {"new: the to value", "colorfn.blend.4", fromConstant(1, {0.5f, 0.5f, 0.5f, 0.5f}), ramp, grey},
    {"new, nothing connected: the colour", "colorfn.blend.4", asMade, ramp, ramp},
    {"weight 0: the from value", "colorfn.blend.4", all({with(0, {0, 0, 0, 0}), fromConstant(0, {1, 2, 3, 4})}), ramp, {1, 2, 3, 4}},
    {"half way", "colorfn.blend.4", all({with(0, {0.5f, 0.5f, 0.5f, 0.5f}), fromConstant(0, {0, 0, 0, 0}), fromConstant(1, {1, 1, 1, 1})}), ramp, grey},
    {"a weight per channel", "colorfn.blend.4", all({with(0, {0, 0.25f, 0.5f, 1}), fromConstant(0, {0, 0, 0, 0}), fromConstant(1, {1, 1, 1, 1})}), ramp, {0, 0.25f, 0.5f, 1}},
    {"unconnected: the colour for any weight", "colorfn.blend.1", with(0, {0.3f}), ramp, ramp},
    {"weight 0: from in red, green, blue; to in alpha", "colorfn.blend.1", all({with(0, {0}), fromConstant(0, {0, 0, 0, 0}), fromConstant(1, {1, 1, 1, 1})}), ramp, {0, 0, 0, 1}},
    {"an unswitched channel takes the to value", "colorfn.blend.1", all({with(0, {0.5f}), with(2, {0}), with(4, {1}), fromConstant(0, {0, 0, 0, 0}), fromConstant(1, {1, 1, 1, 1})}), ramp, {0.5f, 1, 0.5f, 0.5f}},
    // invert
    {"new: red, green and blue", "colorfn.invert", asMade, {0.2f, 0.4f, 0.6f, 0.8f}, {0.8f, 0.6f, 0.4f, 0.8f}},
    {"all four, unclamped", "colorfn.invert", with(3, {1}), {1.5f, -1, 0, 1}, {-0.5f, 2, 1, 0}},
    {"infinities stay infinite", "colorfn.invert", asMade, {inf, -inf, nan, inf}, {-inf, inf, nan, inf}},
    // lerp
    {"new, both connected: the first", "colorfn.lerp", constants({{1, 1, 1, 1}, {0, 0, 0, 0}}), ramp, {1, 1, 1, 1}},
    {"factor 1: the second", "colorfn.lerp", all({with(0, {1}), constants({{1, 1, 1, 1}, {0, 0, 0, 0}})}), ramp, {0, 0, 0, 0}},
    {"factor 0.25", "colorfn.lerp", all({with(0, {0.25f}), constants({{1, 1, 1, 1}, {0, 0, 0, 0}})}), ramp, {0.75f, 0.75f, 0.75f, 0.75f}},
    {"factor 2 acts as 1", "colorfn.lerp", all({with(0, {2}), constants({{1, 1, 1, 1}, {0, 0, 0, 0}})}), ramp, {0, 0, 0, 0}},
    {"factor -1 acts as 0", "colorfn.lerp", all({with(0, {-1}), constants({{1, 1, 1, 1}, {0, 0, 0, 0}})}), ramp, {1, 1, 1, 1}},
    {"only the second connected: its value", "colorfn.lerp", all({with(0, {0.5f}), constants({{}, {0.5f, 0, 0, 1}})}), ramp, {0.5f, 0, 0, 1}},
    {"nothing connected: the colour", "colorfn.lerp", with(0, {0.5f}), ramp, ramp},
    // clamp
    {"new: every channel into [0, 1]", "colorfn.clamp.4", asMade, wide, {0, 0.5f, 1, 1}},
    {"bounds per channel", "colorfn.clamp.4", all({with(0, {0.2f, 0.2f, 0, 0}), with(1, {1, 0.1f, 0.25f, 2})}), ramp, {0.2f, 0.2f, 0.25f, 0.4f}},
    {"a NaN channel stays NaN", "colorfn.clamp.4", asMade, {nan, inf, -inf, 0.5f}, {nan, 1, 0, 0.5f}},
    {"new: alpha not clamped", "colorfn.clamp.1", asMade, wide, {0, 0.5f, 1, 2}},
    {"a minimum above the maximum wins", "colorfn.clamp.1", all({with(0, {0.8f}), with(1, {0.2f})}), wide, {0.8f, 0.8f, 0.8f, 2}},
    {"a NaN channel stays NaN", "colorfn.clamp.1", asMade, {nan, 0.5f, nan, nan}, {nan, 0.5f, nan, nan}},
    // constant
    {"new: transparent black", "colorfn.const", asMade, ramp, {0, 0, 0, 0}},
    {"the colour as stored", "colorfn.const", with(0, {1, 0.5f, 0, 1}), ramp, {1, 0.5f, 0, 1}},
    {"new: transparent black", "colorfn.const.4", asMade, ramp, {0, 0, 0, 0}},
    {"the vector", "colorfn.const.4", with(0, {-1, 2, 0.5f, 7}), ramp, {-1, 2, 0.5f, 7}},
    {"new: transparent black", "colorfn.const.1", asMade, ramp, {0, 0, 0, 0}},
    {"one value, unclamped", "colorfn.const.1", with(0, {2.5f}), ramp, {2.5f, 2.5f, 2.5f, 2.5f}},
    // power
    {"new: identity", "colorfn.pow", asMade, wide, wide},
    {"squares leave alpha", "colorfn.pow", with(0, {2}), grey, {0.25f, 0.25f, 0.25f, 0.5f}},
    {"square roots", "colorfn.pow", with(0, {0.5f}), {-0.25f, 0, 1, 1}, {nan, 0, 1, 1}},
    {"0 to a negative exponent", "colorfn.pow", with(0, {-1}), {0, 2, 4, 0}, {inf, 0.5f, 0.25f, 0}},
    {"exponent 0", "colorfn.pow", with(0, {0}), {0, 2, nan, 3}, {1, 1, 1, 3}},
    // select
    {"new: identity", "colorfn.select.1", asMade, ramp, ramp},
    {"reversed", "colorfn.select.1", all({with(0, {3}), with(1, {2}), with(2, {1}), with(3, {0})}), ramp, {0.4f, 0.3f, 0.2f, 0.1f}},
    {"channels modulo 4", "colorfn.select.1", all({with(0, {-1}), with(1, {4}), with(2, {6}), with(3, {0})}), ramp, {0.4f, 0.1f, 0.3f, 0.1f}},
    {"new: identity", "colorfn.select.m", asMade, ramp, ramp},
    {"sinks modulo the sink count", "colorfn.select.m",
     [](Graph& graph, ColorFuncSource& node) {
         // A constant serves as the second source so that its 0.5 can be told apart from every
         // channel of ramp, which the empty sink passes through.
         ColorFuncSource* half = graph.make("colorfn.const.1");
         setProp(*half, 0, {0.5f});
         // Connecting to sink 1 makes Graph::connect add it first. The input then has two sinks,
         // with sink 0 empty, and two becomes the modulus for the sink numbers below.
         Graph::connect(&node, 0, 1, half);
         // Pairs of sink and channel, one pair per output channel. Sink -1 wraps to 1 and sink 2
         // wraps to 0, so the outputs read sink 1 red, sink 0 green, sink 1 blue and sink 0 alpha:
         // 0.5, 0.2, 0.5, 0.4.
         const float pairs[8] = {1, 0, 0, 1, -1, 2, 2, 3};
         for (std::uint32_t i = 0; i < 8; ++i)
             setProp(node, i, {pairs[i]});
     },
     ramp, {0.5f, 0.2f, 0.5f, 0.4f}},
    // squeeze
    {"new", "colorfn.squeeze", asMade, {-0.5f, 0.25f, 1.5f, 2}, {0, 0.25f, 1, 2}},
    {"new", "colorfn.squeeze.s", asMade, {-0.5f, 0.25f, 1.5f, 2}, {0, 0.15625f, 1, 2}},
    {"a range in the middle", "colorfn.squeeze", all({with(0, {0.25f}), with(1, {0.75f})}), {0.5f, 0.375f, 1, 0}, {0.5f, 0.25f, 1, 0}},
    {"a range in the middle", "colorfn.squeeze.s", all({with(0, {0.25f}), with(1, {0.75f})}), {0.5f, 0.375f, 0, 0}, {0.5f, 0.15625f, 0, 0}},
    {"lower above upper: 0", "colorfn.squeeze", all({with(0, {0.75f}), with(1, {0.25f})}), wide, {0, 0, 0, 2}},
    {"equal bounds: NaN", "colorfn.squeeze.s", all({with(0, {0.5f}), with(1, {0.5f})}), ramp, {nan, nan, nan, 0.4f}},
    {"a NaN channel stays NaN", "colorfn.squeeze", asMade, {nan, 0.5f, 0, 0}, {nan, 0.5f, 0, 0}},
    // exposure
    {"new: 1 - e^-x, alpha left alone", "colorfn.expose", asMade, {0, 1, 2, 0.5f}, {0, 0.63212f, 0.86466f, 0.5f}, 1e-5f},
    {"factor -4", "colorfn.expose", with(0, {-4}), grey, {0.86466f, 0.86466f, 0.86466f, 0.5f}, 1e-5f},
    {"factor 0: switched channels 0", "colorfn.expose", with(0, {0}), wide, {0, 0, 0, 2}},
    {"factor 1 leaves [0, 1]", "colorfn.expose", with(0, {1}), grey, {-0.64872f, -0.64872f, -0.64872f, 0.5f}, 1e-5f},
    {"no switch on: the input", "colorfn.expose", all({with(1, {0}), with(2, {0}), with(3, {0})}), wide, wide},
    // balance
    {"new: the input", "colorfn.balance", asMade, ramp, ramp, 1e-5f},
    {"new: the input", "colorfn.balance.2", asMade, ramp, ramp, 1e-5f},
    {"new: the input", "colorfn.balance.3", asMade, ramp, ramp, 1e-5f},
    {"new: the input", "colorfn.balance.4", asMade, ramp, ramp, 1e-5f},
    {"a doubled grey keeps its lightness, only its chroma remains", "colorfn.balance", with(0, {2, 2, 2, 1}), opaqueGrey, {0.5066f, 0.5f, 0.4889f, 1}, 2e-4f},
    {"the input's value is balanced", "colorfn.balance", fromConstant(0, {0.5f, 0.5f, 0.5f, 1}), ramp, {0.5f, 0.5f, 0.5f, 1}, 1e-5f},
    {"black takes the dark gain", "colorfn.balance.2", with(0, {1, 1, 1, 0}), {0, 0, 0, 1}, {0, 0, 0, 0}},
    {"white takes the light gain", "colorfn.balance.2", with(0, {1, 1, 1, 0}), {0.95047f, 1, 1.08883f, 1}, {0.95047f, 1, 1.08883f, 1}, 1e-5f},
    {"L = 0.5 weights the first gain 0.25", "colorfn.balance.3", all({with(1, {1, 1, 1, 0}), with(2, {1, 1, 1, 0})}), {0.2f, 0.1841865f, 0.2f, 1}, {0.2f, 0.1841865f, 0.2f, 0.25f}, 1e-5f},
    {"L = 0.5 weights the second gain 0.5", "colorfn.balance.3", all({with(0, {1, 1, 1, 0}), with(2, {1, 1, 1, 0})}), {0.2f, 0.1841865f, 0.2f, 1}, {0.2f, 0.1841865f, 0.2f, 0.5f}, 1e-5f},
    {"L = 1 takes the last gain alone", "colorfn.balance.4", all({with(0, {1, 1, 1, 0}), with(1, {1, 1, 1, 0}), with(2, {1, 1, 1, 0})}), {0.95047f, 1, 1.08883f, 0.5f}, {0.95047f, 1, 1.08883f, 0.5f}, 1e-5f},
    // colour-space conversions
    {"white", "colorfn.rgb.lab", asMade, {1, 1, 1, 0.5f}, {1, 0, 0, 0.5f}, 1e-5f},
    {"red", "colorfn.rgb.lab", asMade, {1, 0, 0, 1}, {0.5324f, 0.8009f, 0.6720f, 1}, 1e-4f},
    {"white", "colorfn.lab.rgb", asMade, {1, 0, 0, 0.5f}, {1, 1, 1, 0.5f}, 1e-5f},
    {"white", "colorfn.xyz.lab", asMade, {0.95047f, 1, 1.08883f, 0.3f}, {1, 0, 0, 0.3f}, 1e-5f},
    {"black", "colorfn.xyz.lab", asMade, {0, 0, 0, 1}, {0, 0, 0, 1}},
    {"white", "colorfn.lab.xyz", asMade, {1, 0, 0, 0.3f}, {0.95047f, 1, 1.08883f, 0.3f}, 1e-5f},
    {"white", "colorfn.xyz", asMade, {1, 1, 1, 1}, {0.95047f, 1, 1.08883f, 1}},
    {"white", "colorfn.xyz.rgb", asMade, {0.95047f, 1, 1.08883f, 0.2f}, {1, 1, 1, 0.2f}, 1e-5f},
    {"of its input's XYZ: the colour", "colorfn.xyz.rgb", [](Graph& graph, ColorFuncSource& node) { Graph::connect(&node, 0, 0, graph.make("colorfn.xyz")); }, ramp, ramp, 1e-6f},
    {"red", "colorfn.hsv", asMade, {1, 0, 0, 0.25f}, {0, 1, 1, 0.25f}},
    {"grey", "colorfn.hsv", asMade, grey, {0, 0, 0.5f, 0.5f}},
    {"red", "colorfn.hsv.rgb", asMade, {0, 1, 1, 0.25f}, {1, 0, 0, 0.25f}},
    {"red", "colorfn.hsl", asMade, {1, 0, 0, 1}, {0, 1, 0.5f, 1}},
    {"grey", "colorfn.hsl", asMade, grey, {0, 0, 0.5f, 0.5f}},
    {"red", "colorfn.hsl.rgb", asMade, {0, 1, 0.5f, 1}, {1, 0, 0, 1}},
};
// clang-format on

TEST(ColorFuncNodes, ApplyGivesTheResultOfEachCase) {
    for (const ApplyCase& c : applyCases) {
        SCOPED_TRACE(std::string(c.key) + ": " + c.what);
        // A new graph for each row keeps property values and connections from leaking into the
        // next one. It also owns the node under test, so the node must not be used after this
        // iteration.
        Graph graph;
        ColorFuncSource* node = graph.make(c.key);
        // A null node has to end the test here, because setUp receives it by reference.
        ASSERT_NE(node, nullptr);
        c.setUp(graph, *node);
        expectColour(node->apply(c.given), c.expected, c.tolerance);
        // apply changes nothing: a second call gives the same.
        expectColour(node->apply(c.given), c.expected, c.tolerance);
    }
}

TEST(ColorFuncNodes, AChainIsOneFunctionEvaluatedFromTheGivenColour) {
    // pow 2 of (blend.1 at 0.5 between invert and mul.4 (2, 2, 2, 1)): every node evaluates its
    // inputs on the colour it was given.
    Graph graph;
    // The sources are attached from the output backwards: power takes blend before blend has
    // inputs of its own. That works because the chain is only evaluated when apply is called.
    ColorFuncSource* power = graph.make("colorfn.pow");
    setProp(*power, 0, {2});
    ColorFuncSource* blend = graph.make("colorfn.blend.1");
    setProp(*blend, 0, {0.5f});
    ColorFuncSource* doubled = graph.make("colorfn.mul.4");
    // The alpha factor of 1 matters: blend.1 does not switch alpha at first, so alpha is taken
    // whole from this node, and 0.25 has to come through unchanged.
    setProp(*doubled, 0, {2, 2, 2, 1});
    Graph::connect(power, 0, 0, blend);
    Graph::connect(blend, 0, 0, graph.make("colorfn.invert"));
    // Green 0.5 gives 0.5 inverted and 1 doubled, mixed 0.75, squared 0.5625. Blue 1 gives 0 and
    // 2, mixed 1, squared 1. If blend passed one input's result on to the other, these values
    // would not come out.
    Graph::connect(blend, 1, 0, doubled);
    // red 0.2: invert 0.8, doubled 0.4, mixed 0.6, squared 0.36; alpha takes the to value.
    expectColour(power->apply({0.2f, 0.5f, 1, 0.25f}), {0.36f, 0.5625f, 1, 0.25f}, 1e-6f);
}

TEST(ColorFuncNodes, BalanceKeepsTheLightnessForAnyGains) {
    // Uneven gains, with zeros among them, shift the colour strongly, so a lightness that merely
    // happened to survive mild gains would not pass.
    const std::vector<float> gains[] = {{2, 0.5f, 1, 1}, {0, 3, 0.25f, 2}, {1.5f, 1.5f, 0, 1}};
    // The green channel holds Y here. The values cover a mid tone, a very dark 0.005, which
    // standard CIE Lab treats with its linear segment instead of the cube root, a bright 0.8 and a
    // negative Y.
    const Kyen::Rgba colours[] = {{0.3f, 0.2f, 0.5f, 1},
                                  {0.02f, 0.005f, 0.01f, 1},
                                  {0.9f, 0.8f, 0.7f, 0.5f},
                                  {0.1f, -0.05f, 0.2f, 1}};
    // The variants with one gain and with four, so the rule is checked both with and without gains
    // that depend on lightness.
    for (const char* key : {"colorfn.balance", "colorfn.balance.4"}) {
        auto node = makeFunc(key);
        for (const auto& gain : gains) {
            // Each gain property gets the same value, whichever of them a colour's lightness
            // selects. The node is reused, so every round must overwrite all of them.
            for (std::uint32_t i = 0; i < node->dynamicPropCount(); ++i)
                setProp(*node, i, gain);
            // Only Y is compared, since red and blue, which hold X and Z, are meant to move with
            // the gains.
            for (const Kyen::Rgba& c : colours)
                EXPECT_NEAR(node->apply(c).g, c.g, 1e-6f) << key << " Y " << c.g;
        }
    }
}

// Only conversions that start from RGB are paired here. Each pair runs as one chain, so an error
// in either direction shows up as a changed colour.
TEST(ColorFuncNodes, EachConversionBackToRgbRestoresTheColour) {
    const std::pair<const char*, const char*> pairs[] = {{"colorfn.xyz", "colorfn.xyz.rgb"},
                                                         {"colorfn.rgb.lab", "colorfn.lab.rgb"},
                                                         {"colorfn.hsl", "colorfn.hsl.rgb"},
                                                         {"colorfn.hsv", "colorfn.hsv.rgb"}};
    for (const auto& [there, back] : pairs) {
        Graph graph;
        ColorFuncSource* last = graph.make(back);
        // The forward conversion becomes the input of the backward one, so applying last to an RGB
        // colour computes back(there(colour)).
        Graph::connect(last, 0, 0, graph.make(there));
        // The 27 combinations include black and white, where hue has no defined value, and the
        // pure primaries and secondaries, where channels tie for the largest or smallest.
        for (float r : {0.0f, 0.3f, 1.0f}) {
            for (float g : {0.0f, 0.55f, 1.0f}) {
                for (float b : {0.0f, 0.8f, 1.0f}) {
                    SCOPED_TRACE(std::string(there) + " " + std::to_string(r) + " " +
                                 std::to_string(g) + " " + std::to_string(b));
                    // Alpha 0.6 appears in no other channel, so it must have been carried through
                    // both conversions. The wide tolerance leaves room for rounding in the two
                    // conversions.
                    expectColour(last->apply({r, g, b, 0.6f}), {r, g, b, 0.6f}, 1e-3f);
                }
            }
        }
    }
}

// A colour function that counts its calls and answers its input unchanged.
class CountingFunc : public NodeImpl<ColorFuncSource, Detail::EmptyTypes<void>,
                                     Detail::EmptyTypes<void>, Detail::EmptyTypes<void>> {
public:
    const char* label() const override { return "counting"; }
    Kyen::Rgba apply(const Kyen::Rgba& c) override {
        // Counts every evaluation over the object's whole life. Nothing resets it, so a test that
        // needs an exact number uses a fresh instance.
        ++calls;
        return c;
    }
    int calls = 0;
};

TEST(ColorFuncNodes, SelectEvaluatesItsSinkOncePerOutputChannel) {
    auto select = makeFunc("colorfn.select.m");
    CountingFunc counting;
    // Sink 0 can be used at once because this input starts with one sink, unlike the list inputs,
    // which start empty.
    ASSERT_TRUE(counting.connect(select->input(0)->sink(0)));
    expectColour(select->apply(ramp), ramp);
    // All four output channels read the same sink, yet each one evaluates it again. This pins the
    // number of calls, so caching the sink's colour inside select would fail here even though the
    // result stayed the same.
    EXPECT_EQ(counting.calls, 4);
}

TEST(ColorFuncNodes, SinksTakeColourFunctionsOnlyAndOneEach) {
    auto invert = makeFunc("colorfn.invert");
    auto first = makeFunc("colorfn.const.1");
    auto second = makeFunc("colorfn.const.1");
    CountingFunc counting;
    Sink* sink = invert->input(0)->sink(0);
    // Null is refused from both sides: by the sink asked for a source, and by the source asked for
    // a sink.
    EXPECT_FALSE(sink->canAttach(nullptr));
    EXPECT_FALSE(first->canConnect(nullptr));
    EXPECT_TRUE(first->connect(sink));
    EXPECT_FALSE(second->connect(sink));
    // counting is of the right stream type, so it is refused only because the sink is taken.
    // Together with the line before, this shows that occupancy decides, not which kind of colour
    // function asks.
    EXPECT_FALSE(counting.connect(sink));
    // The refused attempts must leave the first connection in place rather than replace or clear
    // it.
    EXPECT_EQ(sink->source(), first.get());
    EXPECT_EQ(invert->streamType(), streamTypeOf<StreamType_color_func>());

    // A node of another stream is refused; the sink, once empty, takes a colour function again.
    sink->detach();
    NodeRegistry sources;
    registerColorSourceNodes(sources);
    const std::unique_ptr<Node> colour = sources.create("rgb");
    // The sink is empty at this point, so the stream type is the only ground for refusal. Asking,
    // connecting from the node and attaching from the sink are all tried, since each is a separate
    // way in.
    EXPECT_FALSE(sink->canAttach(colour.get()));
    EXPECT_FALSE(colour->connect(sink));
    EXPECT_FALSE(sink->attach(colour.get()));
    // The same node was refused above while the sink was occupied. Its success now shows that the
    // failed attempts left nothing behind in the sink.
    EXPECT_TRUE(second->connect(sink));
}

} // namespace

} // namespace color_func_nodes_test
