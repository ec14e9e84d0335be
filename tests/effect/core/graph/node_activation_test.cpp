/*
 * Pins down the state a node keeps about itself: its flag bits, its change stamp, its name and its
 * lists of inputs and properties. A table of call sequences checks that preloading, creating and
 * releasing happen in a fixed order whatever the caller asks for first. The notification tests use
 * a node that records its hooks, with the clock pinned so that each stamp can be predicted. The
 * remaining tests cover the base answers of a plain node and access to inputs and properties by
 * index.
 */
#include "tests/effect/core/node_test_support.h"

#include <gtest/gtest.h>

namespace node_activation_test {

using namespace NodeTest;
using Log = std::vector<std::string>;

namespace {

TEST(NodeActivation, ANewNodeHasNoFlagsAndAStampFromTheClock) {
    PinnedClock clock(1234);
    DrawNode node;
    EXPECT_EQ(node.stateFlags(), 0);
    EXPECT_EQ(node.changeStamp(), 1234u);
}

TEST(NodeActivation, InitOnceRunsInitOnce) {
    Log log;
    DrawNode node("n", &log);
    node.initOnce();
    node.initOnce();
    // The second call adds nothing to the log, because the Initialised bit is already set.
    EXPECT_EQ(log, Log{"n:init"});
    EXPECT_EQ(node.stateFlags(), Node::Initialised);
}

// Each case: the calls made from an idle node, and the log and flags they leave.
struct ActivationCase {
    const char* name;
    std::function<void(Node&)> steps;
    Log log;
    std::uint8_t flags;
};

// Each row runs on a node of its own, so the flags it expects do not depend on the rows before it.
class NodeActivationCases : public ::testing::TestWithParam<ActivationCase> {};

TEST_P(NodeActivationCases, CallsTheHooksInOrder) {
    Log log;
    DrawNode node("n", &log);
    GetParam().steps(node);
    EXPECT_EQ(log, GetParam().log);
    // The whole flag byte is compared, so a stray bit left by a sequence fails the case as well.
    EXPECT_EQ(node.stateFlags(), GetParam().flags);
}

const ActivationCase activationCases[] = {
    {"PreloadTwice",
     [](Node& n) {
         n.setPreloaded(true);
         n.setPreloaded(true);
     },
     {"n:preload"},
     Node::Preloaded},
    {"ActivateTwice",
     [](Node& n) {
         // Activating a node that is not yet preloaded preloads it first, so one call runs two
         // hooks; the second call finds both bits set and runs none.
         n.setActive(true);
         n.setActive(true);
     },
     {"n:preload", "n:create"},
     Node::Preloaded | Node::ResourcesCreated},
    {"ActivateAfterPreload",
     [](Node& n) {
         n.setPreloaded(true);
         n.setActive(true);
     },
     {"n:preload", "n:create"},
     Node::Preloaded | Node::ResourcesCreated},
    {"DeactivateIdle", [](Node& n) { n.setActive(false); }, {}, 0},
    {"UnpreloadIdle", [](Node& n) { n.setPreloaded(false); }, {}, 0},
    {"DeactivatePreloadedCreatesBeforeReleasing",
     [](Node& n) {
         n.setPreloaded(true);
         // The resources were not created yet, so they are created just to be released. The
         // release hook can therefore rely on the create hook having run.
         n.setActive(false);
     },
     {"n:preload", "n:create", "n:release"},
     0},
    {"UnpreloadPreloadedCreatesBeforeReleasing",
     [](Node& n) {
         n.setPreloaded(true);
         n.setPreloaded(false);
     },
     {"n:preload", "n:create", "n:release"},
     0},
    {"DeactivateActive",
     [](Node& n) {
         n.setActive(true);
         n.setActive(false);
         n.setActive(false);
     },
     {"n:preload", "n:create", "n:release"},
     0},
    {"UnpreloadActiveReleasesEverything",
     [](Node& n) {
         n.setActive(true);
         // Preloading is the lower of the two stages, so taking it back also releases the
         // resources and leaves neither bit set.
         n.setPreloaded(false);
     },
     {"n:preload", "n:create", "n:release"},
     0},
    {"ReactivateAfterRelease",
     [](Node& n) {
         n.setActive(true);
         // Releasing clears the preload bit along with the resource bit, which is why the next
         // activation runs the preload hook again.
         n.setActive(false);
         n.setActive(true);
     },
     {"n:preload", "n:create", "n:release", "n:preload", "n:create"},
     Node::Preloaded | Node::ResourcesCreated},
    {"ActivationKeepsTheOtherBits",
     [](Node& n) {
         n.initOnce();
         n.setEvaluated(true);
         n.setActive(true);
         // Only the two activation bits are cleared here; Initialised and Evaluated are still set
         // at the end.
         n.setActive(false);
     },
     {"n:init", "n:preload", "n:create", "n:release"},
     Node::Initialised | Node::Evaluated},
};

INSTANTIATE_TEST_SUITE_P(Cases, NodeActivationCases, ::testing::ValuesIn(activationCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Change flags and notifications ----

class NotifiedNode : public DrawNode {
public:
    void staticPropChanged(StaticProperty* property) override {
        calls.push_back("static");
        lastProperty = property;
    }
    void dynamicPropChanged(DynamicProperty* property) override {
        calls.push_back("dynamic");
        lastProperty = property;
    }
    void inputMoved(Node* source, std::uint32_t oldInput, std::uint32_t oldSink,
                    std::uint32_t newInput, std::uint32_t newSink) override {
        // Written as input.sink for the old place and then the new one: a move from input 0, sink
        // 1 to input 2, sink 3 reads moved 0.1 2.3.
        calls.push_back("moved " + std::to_string(oldInput) + "." + std::to_string(oldSink) + " " +
                        std::to_string(newInput) + "." + std::to_string(newSink));
        lastSource = source;
    }
    void inputDisconnected(Node* source, std::uint32_t input, std::uint32_t sink) override {
        calls.push_back("disconnected " + std::to_string(input) + "." + std::to_string(sink));
        lastSource = source;
    }
    Log calls;
    // A void pointer can hold either kind of property. It is only compared and not followed.
    const void* lastProperty = nullptr;
    Node* lastSource = nullptr;
};

TEST(NodeNotifications, StampSetTheirBitAndCallTheHook) {
    PinnedClock clock(10);
    NotifiedNode node;
    DrawNode source;
    RecordNode owner;
    // Borrowed from another node so that there is a real address to compare; the notified node
    // does not have to own the property.
    StaticProperty* property = owner.staticProp(0);

    PinnedClock::now = 20;
    node.notifyStaticPropChanged(property);
    EXPECT_EQ(node.changeStamp(), 20u);
    EXPECT_TRUE(node.propsChanged());
    EXPECT_FALSE(node.inputsChanged());
    EXPECT_EQ(node.lastProperty, property);

    PinnedClock::now = 30;
    node.notifyDynamicPropEdited(nullptr); // reaches dynamicPropChanged by default
    node.notifyDynamicPropChanged(nullptr);
    EXPECT_EQ(node.changeStamp(), 30u);

    // Clears the property bit so that the checks below can show that input notifications do not
    // set it.
    node.clearChanged();
    EXPECT_FALSE(node.propsChanged());
    PinnedClock::now = 40;
    // By default a new connection reaches inputMoved with the same old and new place, hence the
    // entry moved 1.2 1.2 in the log.
    node.notifyInputConnected(&source, 1, 2);
    node.notifyInputMoved(&source, 0, 1, 2, 3);
    node.notifyInputDisconnected(&source, 4, 5);
    EXPECT_EQ(node.changeStamp(), 40u);
    EXPECT_TRUE(node.inputsChanged());
    EXPECT_FALSE(node.propsChanged());
    EXPECT_EQ(node.lastSource, &source);
    EXPECT_EQ(node.calls, (Log{"static", "dynamic", "dynamic", "moved 1.2 1.2", "moved 0.1 2.3",
                               "disconnected 4.5"}));
}

TEST(NodeNotifications, FlagSettersTouchOnlyTheirBit) {
    DrawNode node;
    node.setPropsChanged(true);
    node.setInputsChanged(true);
    node.setEvaluated(true);
    EXPECT_EQ(node.stateFlags(), Node::PropsChanged | Node::InputsChanged | Node::Evaluated);
    node.setInputsChanged(false);
    EXPECT_EQ(node.stateFlags(), Node::PropsChanged | Node::Evaluated);
    node.setInputsChanged(true);
    // Drops the property and input bits together and leaves Evaluated, which has its own setter.
    node.clearChanged();
    EXPECT_EQ(node.stateFlags(), Node::Evaluated);
    node.setEvaluated(false);
    EXPECT_EQ(node.stateFlags(), 0);
}

TEST(NodeDefaults, AnswerTheBaseValues) {
    DrawNode node("plain");
    EXPECT_EQ(node.formatVersion(), 0);
    // The type key falls back to the label unless a class gives its own.
    EXPECT_STREQ(node.typeKey(), "plain");
    // A pointer comparison: an unnamed node returns the label string itself.
    EXPECT_EQ(node.name(), node.label());
    EXPECT_EQ(node.infoText(), nullptr);
    EXPECT_FALSE(node.isLink());
    EXPECT_EQ(node.linkedNode(), nullptr);
    // A node that is not a link has no target, so null agrees with its state and is accepted,
    // while any real node is refused.
    EXPECT_TRUE(node.canLink(nullptr));
    EXPECT_FALSE(node.canLink(&node));
    EXPECT_TRUE(node.setLink(nullptr));
    EXPECT_FALSE(node.setLink(&node));
    EXPECT_EQ(node.linkedNode(), nullptr);
    std::set<std::string> files;
    node.collectFiles(files);
    EXPECT_TRUE(files.empty());
}

TEST(NodeImpl, NamesAreCopiesAndCannotBeCleared) {
    DrawNode node("label");
    std::string text = "first";
    node.setName(text.c_str());
    // Overwrites the caller's buffer after the call; a node that had kept only the pointer would
    // now show the new text.
    text = "xxxxx";
    EXPECT_STREQ(node.name(), "first");
    // Null and the empty string are both ignored, so a name can be replaced but not taken away.
    node.setName(nullptr);
    node.setName("");
    EXPECT_STREQ(node.name(), "first");
    node.setName("second");
    EXPECT_STREQ(node.name(), "second");
}

TEST(NodeImpl, CountsAndIndexOperationsFollowTheLists) {
    RecordNode node;
    EXPECT_EQ(node.inputCount(), 2u);
    EXPECT_EQ(node.staticPropCount(), 2u);
    EXPECT_EQ(node.dynamicPropCount(), 2u);
    EXPECT_STREQ(node.input(0)->name(), "colour");
    EXPECT_EQ(node.input(0)->streamType(), streamTypeOf<StreamType_color>());
    EXPECT_EQ(node.input(1)->streamType(), streamTypeOf<StreamType_draw>());
    // Sinks are counted per input: inputCount is 2 for the node, and its second input alone has
    // two sinks.
    EXPECT_EQ(node.input(1)->sinkCount(), 2u);
    EXPECT_STREQ(node.staticProp(0)->name(), "title");
    EXPECT_STREQ(node.staticProp(1)->name(), "count");
    EXPECT_STREQ(node.dynamicProp(0)->name(), "speed");
    EXPECT_STREQ(node.dynamicProp(1)->name(), "on");

    TestColorSource empty;
    EXPECT_EQ(empty.inputCount(), 0u);
    EXPECT_EQ(empty.staticPropCount(), 0u);
    EXPECT_EQ(empty.dynamicPropCount(), 0u);
    // Without any entries an index gives null, whatever its value. Link nodes differ here, as they
    // throw.
    EXPECT_EQ(empty.input(0), nullptr);
    EXPECT_EQ(empty.staticProp(3), nullptr);
    EXPECT_EQ(empty.dynamicProp(1), nullptr);
}

} // namespace

} // namespace node_activation_test
