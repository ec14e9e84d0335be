// The metaballs node without drawing: its keys and ball counts, the names and defaults of its
// props, its records (the ball count as class data in both encodings, the older versions that
// stored thresholds and magnitudes instead of their roots) and the field parameters its props
// give, a value that is not finite counting as its default.

#include "tests/effect/core/node_test_support.h"

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/graph/node_registry.h"
#include "effect/nodes/generators/metaballs_node.h"
#include "gfx/binding/reference_driver.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace metaballs_node_test {

using namespace Kyed::Effect;
using NodeTest::nodeRecord;
using NodeTest::readNodeRecord;
using Slots = MetaBallsNodeSlots;

namespace {

// Checks a metaballs node from its creation by key, through its stored records, to the field it
// feeds. The key and prop tests go through the registry, while the record and field tests
// construct nodes directly. changeProps moves the props away from their defaults and propValues
// flattens them into one vector, so that two nodes can be compared as a whole. olderRecord writes
// the records of versions 0 to 3 prop by prop. In the field tests initOnce comes first, since it
// adds the balls to the field, and pushParameters then carries later prop values over.
const Encoding encodings[] = {Encoding::Binary, Encoding::Text};
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

std::unique_ptr<NodeRegistry> metaBallsRegistry() {
    auto registry = std::make_unique<NodeRegistry>();
    registerMetaBallsNode(*registry);
    return registry;
}

std::unique_ptr<MetaBallsNode> create(const NodeRegistry& registry, const std::string& key) {
    // The cast is not checked at run time, so the key must be one that registerMetaBallsNode
    // registered. A null result stays null, which the caller can test.
    return std::unique_ptr<MetaBallsNode>(
        static_cast<MetaBallsNode*>(registry.create(key).release()));
}

// Every prop's value, statics then dynamics (a position's three components in turn).
std::vector<double> propValues(MetaBallsNode& node) {
    // The result holds 3 resolutions, 7 flags, the mode and 3 floats, 14 values in all, then six
    // per ball. The test of the defaults depends on these offsets.
    std::vector<double> values;
    // The loops rely on the slots of one kind being consecutive. A prop of another kind makes the
    // dynamic_cast to a reference throw std::bad_cast, which fails the test at once.
    for (std::uint32_t i = Slots::resolutionX; i <= Slots::resolutionZ; ++i)
        values.push_back(dynamic_cast<BoundedIntPropBase&>(*node.staticProp(i)).value());
    for (std::uint32_t i = Slots::positiveSurface; i <= Slots::negativeTwoSided; ++i)
        values.push_back(dynamic_cast<BoolPropBase&>(*node.staticProp(i)).value() ? 1 : 0);
    values.push_back(node.setting<Slots::mode>().value());
    for (std::uint32_t i = Slots::size; i <= Slots::negativeRoot; ++i)
        values.push_back(dynamic_cast<FloatPropBase&>(*node.dynamicProp(i)).value());
    for (std::uint32_t ball = 0; ball < node.ballCount(); ++ball) {
        values.push_back(node.ballMagnitude(ball).value());
        values.push_back(node.ballAttenuation(ball).value());
        values.push_back(node.ballPeriod(ball).value());
        for (const float component : node.ballPosition(ball).value())
            values.push_back(component);
    }
    return values;
}

// Values away from the defaults; ball i's from 10 i on.
void changeProps(MetaBallsNode& node) {
    node.staticSetting<Slots::resolutionX>().setValue(20);
    node.staticSetting<Slots::resolutionY>().setValue(12);
    node.staticSetting<Slots::resolutionZ>().setValue(9);
    for (std::uint32_t i = Slots::positiveSurface; i <= Slots::negativeTwoSided; ++i) {
        auto& flag = dynamic_cast<BoolPropBase&>(*node.staticProp(i));
        // The flags are flipped, not set to a fixed value, so a second call on the same node would
        // restore them.
        flag.setValue(!flag.value());
    }
    node.setting<Slots::mode>().setValue(3);
    node.setting<Slots::size>().setValue(-2.5f);
    node.setting<Slots::positiveRoot>().setValue(0.75f);
    node.setting<Slots::negativeRoot>().setValue(-0.25f);
    for (std::uint32_t ball = 0; ball < node.ballCount(); ++ball) {
        // Ball 1, with base 10, gets magnitude 8.5, attenuation 10.5, period 10.125 and position
        // (11, 12, 13). These numbers are exact in binary, so the tests can compare them with
        // EXPECT_EQ.
        const float base = 10.0f * float(ball);
        node.ballMagnitude(ball).setValue(base - 1.5f);
        node.ballAttenuation(ball).setValue(base + 0.5f);
        node.ballPeriod(ball).setValue(base + 0.125f);
        node.ballPosition(ball).setValue({base + 1, base + 2, base + 3});
    }
}

TEST(MetaBallsNodeKeys, EveryKeyCreatesItsBallCount) {
    const Ky::ReferenceDriverPose driver;
    const auto registry = metaBallsRegistry();
    std::vector<std::string> expectedKeys = {"metaballs"};
    // There is no key for a single ball: the plain key gives none, and the numbered keys start at
    // 2.
    for (int n = 2; n <= 10; ++n)
        expectedKeys.push_back("metaballs." + std::to_string(n));
    EXPECT_EQ(registry->keys(), expectedKeys);
    for (std::size_t k = 0; k < expectedKeys.size(); ++k) {
        SCOPED_TRACE(expectedKeys[k]);
        const auto node = create(*registry, expectedKeys[k]);
        ASSERT_NE(node, nullptr);
        // Index 0 is the plain key and index 1 is metaballs.2, so from there on the ball count is
        // k + 1.
        const std::uint32_t balls = k == 0 ? 0 : std::uint32_t(k + 1);
        EXPECT_EQ(node->ballCount(), balls);
        // Four fixed dynamic props plus four per ball: 4 for the plain key, 12 for two balls, 44
        // for ten.
        EXPECT_EQ(node->dynamicPropCount(), 4 + 4 * balls);
        // The type key carries no ball count, which is why a record has to store the count as
        // class data.
        EXPECT_STREQ(node->typeKey(), "metaballs");
        EXPECT_STREQ(node->label(), "metaballs");
    }
    // Only the keys with balls are listed, each in a folder named by its count.
    const auto& root = registry->categories();
    ASSERT_EQ(root.size(), 1u);
    const auto& metaballs = root.at("Scene").children.at("Objects").children.at("Metaballs");
    ASSERT_EQ(metaballs.children.size(), 9u);
    for (int n = 2; n <= 10; ++n)
        EXPECT_EQ(metaballs.children.at(std::to_string(n)).key, "metaballs." + std::to_string(n));
}

TEST(MetaBallsNodeKeys, EveryKeyNeedsOpenGl21) {
    const Ky::ReferenceDriverPose driver;
    Ky::GlFeatures gl20 = Ky::GlFeatures::fromStrings(Ky::referenceDriverStrings());
    // Starting from the reference driver's strings and lowering the version alone leaves the
    // version as the one requirement the message can name.
    gl20.version = {2, 0, 0};
    const Ky::GlFeatureOverride pose(gl20);
    const auto registry = metaBallsRegistry();
    for (const std::string& key : registry->keys()) {
        try {
            registry->create(key);
            // Reached when create throws nothing; without this line a key that skips the
            // requirement would pass unnoticed.
            ADD_FAILURE() << key << " made on OpenGL 2.0";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Missing required features: OpenGL version >= 2.1.0") << key;
        }
    }
}

TEST(MetaBallsNodeProps, ShapeDefaultsAndBallNames) {
    const Ky::ReferenceDriverPose driver;
    // The registry is a temporary that is gone after this statement, so the node has to work
    // without it.
    const auto node = create(*metaBallsRegistry(), "metaballs.10");
    EXPECT_EQ((std::vector<std::uint32_t>{node->formatVersion(), node->inputCount(),
                                          node->staticPropCount(), node->dynamicPropCount()}),
              (std::vector<std::uint32_t>{4, 1, 10, 44}));
    const Input& input = *node->input(Slots::shaders);
    EXPECT_EQ((std::vector<int>{input.minSinks(), input.maxSinks(), int(input.sinkCount())}),
              (std::vector<int>{0, 2, 0}));
    EXPECT_EQ(input.streamType(), &StreamType_scene_shader::info);
    for (std::uint32_t i = 0; i < node->staticPropCount(); ++i)
        EXPECT_STREQ(node->staticProp(i)->name(), "") << i;
    for (std::uint32_t i = 0; i < MetaBallsNode::fixedDynamicProps; ++i)
        EXPECT_STREQ(node->dynamicProp(i)->name(), "") << i;

    // Ball 0's magnitude to ball 9's position, in groups of four.
    const char* const kinds[] = {"Magnitude", "Attenuation", "Period", "Position"};
    // Index 43 gives (43 - 4) / 4 = 9 and (43 - 4) % 4 = 3, hence the name "Ball 9 Position".
    for (std::uint32_t i = 4; i < node->dynamicPropCount(); ++i) {
        const std::string expected =
            "Ball " + std::to_string((i - 4) / 4) + " " + kinds[(i - 4) % 4];
        EXPECT_EQ(node->dynamicProp(i)->name(), expected);
    }
    // The accessors must return the very props of the list and not copies, so addresses are
    // compared instead of values.
    EXPECT_EQ(node->dynamicProp(4), &node->ballMagnitude(0));
    EXPECT_EQ(node->dynamicProp(7), &node->ballPosition(0));
    EXPECT_EQ(node->dynamicProp(43), &node->ballPosition(9));

    // Resolution 16 cubed, the positive surface alone, mode 2, size 1, roots 0.5 and -0.5; each
    // ball of magnitude 1, attenuation 1 and period 0.025 at the grid's first sample.
    const std::vector<double> defaults = propValues(*node);
    const std::vector<double> fixed = {16, 16, 16, 1, 0, 0, 0, 0, 0, 0, 2, 1, 0.5, -0.5};
    EXPECT_EQ(std::vector<double>(defaults.begin(), defaults.begin() + 14), fixed);
    // Ball values start after the 14 fixed ones, six at a time. The expected period is written
    // 0.025f because propValues widens a float to double, and that differs from the double 0.025.
    for (std::size_t i = 14; i < defaults.size(); i += 6)
        EXPECT_EQ(std::vector<double>(defaults.begin() + long(i), defaults.begin() + long(i) + 6),
                  (std::vector<double>{1, 1, 0.025f, 0, 0, 0}));
    // The mode's choices, in the order the editor lists them.
    const EnumChoice* choices = node->setting<Slots::mode>().domain();
    // The choices end at an entry whose name is null. Their order is that of the list and not of
    // the values, so mode 2 comes before mode 1.
    std::vector<int> listed;
    for (; choices->name != nullptr; ++choices)
        listed.push_back(choices->value);
    EXPECT_EQ(listed, (std::vector<int>{0, 2, 1, 3}));
    // The resolution stays within 2 to 256.
    node->staticSetting<Slots::resolutionY>().setValue(1);
    node->staticSetting<Slots::resolutionZ>().setValue(1000);
    EXPECT_EQ(node->staticSetting<Slots::resolutionY>().value(), 2);
    EXPECT_EQ(node->staticSetting<Slots::resolutionZ>().value(), 256);
}

TEST(MetaBallsNodeRecords, TheBallCountAndThePropsRoundTrip) {
    for (Encoding encoding : encodings) {
        SCOPED_TRACE(encodingName(encoding));
        MetaBallsNode saved(3);
        changeProps(saved);
        const std::string record = nodeRecord(saved, encoding);
        // No ball count is given here: the three balls checked below come from the record.
        MetaBallsNode loaded;
        readNodeRecord(loaded, record, encoding, 1);
        EXPECT_EQ(loaded.ballCount(), 3u);
        EXPECT_EQ(propValues(loaded), propValues(saved));
        // Writing the loaded node again must give the same bytes, which also covers parts of the
        // record that propValues does not look at.
        EXPECT_EQ(nodeRecord(loaded, encoding), record);

        // A record read into a node with balls of its own replaces them.
        MetaBallsNode crowded(9);
        // Nine balls become three, which gives 4 + 4 * 3 = 16 dynamic props with none left over.
        readNodeRecord(crowded, record, encoding, 1);
        EXPECT_EQ(crowded.dynamicPropCount(), 16u);
    }
}

TEST(MetaBallsNodeRecords, AShortStreamFailsWithAStreamError) {
    for (Encoding encoding : encodings) {
        SCOPED_TRACE(encodingName(encoding));
        MetaBallsNode saved(2);
        const std::string record = nodeRecord(saved, encoding);
        // Cut inside the class data, and inside ball 1's position.
        const std::string header = recordFrom(encoding, [](Kyed::DemoWriter& writer) {
            writer.writeString("");
            writer.write(std::uint16_t(4));
        });
        for (const std::size_t length : {header.size(), record.size() - 8}) {
            // A new node for each cut, since a read that fails half way may leave the node partly
            // filled.
            MetaBallsNode node;
            try {
                readNodeRecord(node, record.substr(0, length), encoding, 1);
                ADD_FAILURE() << "a record of " << length << " bytes read";
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "stream error") << length;
            }
        }
    }
}

TEST(MetaBallsNodeRecords, TheTextCountKeepsTheLowByteOfASixteenBitNumber) {
    const std::string record = recordFrom(Encoding::Text, [](Kyed::DemoWriter& writer) {
        writer.writeString("");
        writer.write(std::uint16_t(4));
        // 258 is 0x0102, whose low byte is 2. The props that follow belong to two balls, so a
        // reader taking the full number would run out of data.
        writer.write(std::uint16_t(258));
        MetaBallsNode values(2);
        values.writeProps(writer);
    });
    MetaBallsNode node;
    readNodeRecord(node, record, Encoding::Text, 1);
    EXPECT_EQ(node.ballCount(), 2u);
}

// A record of an older version as that version wrote it: statics 0-7 (8 and 9 from version 3),
// the mode from version 1, size and thresholds, then per ball the magnitude, the attenuation from
// version 2, the period from version 1 and the position; then an i32 of whatever follows.
std::string olderRecord(Encoding encoding, std::uint16_t version, MetaBallsNode& values) {
    return recordFrom(encoding, [&](Kyed::DemoWriter& writer) {
        writer.writeString("");
        writer.write(version);
        values.writeData(writer);
        // Statics 8 and 9 are the two-sided flags, which is why the test below expects them at
        // their defaults before version 3.
        for (std::uint32_t i = 0; i < (version >= 3 ? 10u : 8u); ++i)
            values.staticProp(i)->write(writer);
        if (version >= 1)
            values.dynamicProp(Slots::mode)->write(writer);
        // The props are written as they stand, without conversion. The caller therefore has to put
        // thresholds into the two root slots and magnitudes, not their roots, into the balls.
        for (std::uint32_t i = Slots::size; i <= Slots::negativeRoot; ++i)
            values.dynamicProp(i)->write(writer);
        for (std::uint32_t ball = 0; ball < values.ballCount(); ++ball) {
            values.ballMagnitude(ball).write(writer);
            if (version >= 2)
                values.ballAttenuation(ball).write(writer);
            if (version >= 1)
                values.ballPeriod(ball).write(writer);
            values.ballPosition(ball).write(writer);
        }
        writer.write(std::int32_t(9));
    });
}

TEST(MetaBallsNodeRecords, OlderRecordsStoreThresholdsAndMagnitudesAndLackLaterProps) {
    for (Encoding encoding : encodings) {
        for (std::uint16_t version = 0; version <= 3; ++version) {
            SCOPED_TRACE(std::string(encodingName(encoding)) + " version " +
                         std::to_string(version));
            MetaBallsNode values(2);
            changeProps(values);
            values.setting<Slots::positiveRoot>().setValue(0.25f);  // a threshold
            values.setting<Slots::negativeRoot>().setValue(-0.25f); // a threshold
            // Reading an older record takes roots and keeps the sign: -4 becomes -2 and 9 becomes
            // 3, just as the thresholds 0.25 and -0.25 become 0.5 and -0.5.
            values.ballMagnitude(0).setValue(-4);
            values.ballMagnitude(1).setValue(9);
            MetaBallsNode node;
            withReader(olderRecord(encoding, version, values), encoding,
                       [&](Kyed::DemoReader& reader) {
                           node.readHeader(reader);
                           std::int32_t next = 0;
                           reader.read(next);
                           EXPECT_EQ(next, 9); // the record took no more than its own
                       });
            ASSERT_EQ(node.ballCount(), 2u);
            EXPECT_EQ(node.setting<Slots::positiveRoot>().value(), 0.5f);
            EXPECT_EQ(node.setting<Slots::negativeRoot>().value(), -0.5f);
            EXPECT_EQ(node.ballMagnitude(0).value(), -2);
            EXPECT_EQ(node.ballMagnitude(1).value(), 3);
            // changeProps turned both flags on, so they read true where the version stores them
            // and keep their default, false, where it does not.
            EXPECT_EQ(node.staticSetting<Slots::positiveTwoSided>().value(), version >= 3);
            EXPECT_EQ(node.staticSetting<Slots::negativeTwoSided>().value(), version >= 3);
            EXPECT_EQ(node.staticSetting<Slots::reachOverlay>().value(), true);
            // A prop the version lacks keeps its default: mode 2 in version 0, attenuation 1 below
            // version 2 and period 0.025 in version 0.
            EXPECT_EQ(node.setting<Slots::mode>().value(), version >= 1 ? 3 : 2);
            EXPECT_EQ(node.ballAttenuation(1).value(), version >= 2 ? 10.5f : 1.0f);
            EXPECT_EQ(node.ballPeriod(1).value(), version >= 1 ? 10.125f : 0.025f);
            // The position follows the optional fields of its ball, so a field read or skipped in
            // the wrong version would shift these three numbers.
            EXPECT_EQ(node.ballPosition(1).value(), (std::array<float, 3>{11, 12, 13}));
        }
    }
}

TEST(MetaBallsNodeField, InitAppliesTheResolutionAndAddsTheBalls) {
    MetaBallsNode node(3);
    changeProps(node);
    // The props are set before this call, which takes them over itself; pushParameters is not
    // needed for the values checked here. Cells 20, 12 and 9 give 21, 13 and 10 samples.
    node.initOnce();
    const MetaBalls::Field& field = node.field();
    EXPECT_EQ((std::vector<int>{field.nx(), field.ny(), field.nz()}),
              (std::vector<int>{21, 13, 10}));
    ASSERT_EQ(field.ballCount(), 3u);
    // Ball 2 has base 20, so its y is 20 + 2.
    EXPECT_EQ(field.ball(2).position()[1], 22);
    node.staticSetting<Slots::resolutionY>().setValue(30);
    // Storing the new resolution does not resize the grid by itself; this notification, naming the
    // changed prop, does.
    node.notifyStaticPropChanged(node.staticProp(Slots::resolutionY));
    EXPECT_EQ(field.ny(), 31);
    node.staticSetting<Slots::resolutionZ>().setValue(40);
    // The prop already holds 40, but the notification names another one, so the field keeps its
    // ten samples along z.
    node.notifyStaticPropChanged(node.staticProp(Slots::gridOverlay));
    EXPECT_EQ(field.nz(), 10) << "only a resolution prop resizes the grid";
}

TEST(MetaBallsNodeField, PropsBecomeFieldParameters) {
    MetaBallsNode node(2);
    node.initOnce();
    node.setting<Slots::mode>().setValue(1);
    node.ballMagnitude(0).setValue(-3);
    node.ballAttenuation(0).setValue(0.5f);
    node.ballPeriod(0).setValue(-0.5f);
    node.ballPosition(1).setValue({4, 5, 6});
    // Carries the props set above into the field. The magnitude -3 becomes -3 * 3 = -9, while the
    // period -0.5 gives the same frequency as 0.5.
    node.pushParameters();
    const MetaBalls::Field& field = node.field();
    EXPECT_EQ(field.mode(), 1);
    EXPECT_EQ(field.ball(0).magnitude(), -9) << "the signed square";
    EXPECT_EQ(field.ball(0).attenuation(), 0.5f);
    EXPECT_FLOAT_EQ(field.ball(0).frequency(), 0.5f * 16 / 3.14159265f);
    EXPECT_EQ(field.ball(1).position()[2], 6);

    // A root's sign does not matter: dynamic 2 of -0.5 and dynamic 3 of 0.5 give the thresholds
    // 0.25 and -0.25 as the defaults do.
    for (const float root : {0.5f, -0.5f}) {
        node.setting<Slots::positiveRoot>().setValue(root);
        node.setting<Slots::negativeRoot>().setValue(root);
        node.pushParameters();
        EXPECT_EQ(field.positiveThreshold(), 0.25f) << root;
        EXPECT_EQ(field.negativeThreshold(), -0.25f) << root;
    }
}

TEST(MetaBallsNodeField, AValueThatIsNotFiniteCountsAsItsDefault) {
    // An untouched node supplies the expected numbers, so the comparison needs no second copy of
    // the defaults and follows them if they change.
    MetaBallsNode reference(1);
    reference.initOnce();
    reference.pushParameters();
    for (const float bad : {nan, infinity, -infinity}) {
        SCOPED_TRACE(bad);
        MetaBallsNode node(1);
        node.initOnce();
        for (std::uint32_t i = Slots::size; i <= Slots::negativeRoot; ++i)
            dynamic_cast<FloatPropBase&>(*node.dynamicProp(i)).setValue(bad);
        node.ballMagnitude(0).setValue(bad);
        node.ballAttenuation(0).setValue(bad);
        node.ballPeriod(0).setValue(bad);
        node.ballPosition(0).setValue({bad, bad, bad});
        node.pushParameters();
        // The size is asked of the node and not of the field, so it is checked apart from the
        // parameters compared below.
        EXPECT_EQ(node.drawnSize(), 1.0f);
        const MetaBalls::Field& field = node.field();
        const MetaBalls::Field& expected = reference.field();
        EXPECT_EQ(field.positiveThreshold(), expected.positiveThreshold());
        EXPECT_EQ(field.negativeThreshold(), expected.negativeThreshold());
        // A NaN that reached the field would fail these comparisons too, since NaN equals nothing,
        // itself included.
        EXPECT_EQ(field.ball(0).magnitude(), expected.ball(0).magnitude());
        EXPECT_EQ(field.ball(0).attenuation(), expected.ball(0).attenuation());
        EXPECT_EQ(field.ball(0).frequency(), expected.ball(0).frequency());
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(field.ball(0).position()[axis], 0) << axis;
    }
    MetaBallsNode sized(0);
    // drawnSize works from the prop alone, without initOnce or pushParameters, and drops the sign
    // of a finite size.
    sized.setting<Slots::size>().setValue(-3);
    EXPECT_EQ(sized.drawnSize(), 3.0f);
}

} // namespace

} // namespace metaballs_node_test
