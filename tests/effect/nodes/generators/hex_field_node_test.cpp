// The hex field node without a context: its class shape and defaults, its records in both
// encodings and in the layouts of format versions 0 to 5, the values it draws with, and its
// creator's requirement under posed drivers.

#include "tests/effect/core/node_test_support.h"
#include "tests/effect/nodes/generators/hex_field_records.h"

#include "base/demo_reader.h"
#include "effect/core/graph/node_registry.h"
#include "effect/nodes/generators/hex_field_node.h"
#include "gfx/binding/reference_driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace hex_field_node_test {

using namespace Kyed::Effect;
using Slots = HexFieldNodeSlots;

namespace {

// The registry is filled on the first call and then shared by every test that asks for it. The key
// check keeps later calls from registering the node a second time.
const NodeRegistry& registry() {
    static NodeRegistry made;
    if (made.keys().empty())
        registerHexFieldNode(made);
    return made;
}

// Every prop's value as numbers, statics then dynamics (the colour as its four components).
std::vector<double> values(HexFieldNode& node) {
    // The order built here is what the tests index by. 0 is the layout, 1 the frame width, 2 and 3
    // the two shapes, 4 to 6 side height, bevel rise and bevel inset, 7 to 10 the front colour, 11
    // colour mix, 12 emission, 13 specular, 14 shininess, 15 column height, 16 acceleration and 17
    // the unused prop. A prop added or moved shifts the indices after it, and the fixed numbers in
    // the tests must follow.
    std::vector<double> all;
    all.push_back(node.staticSetting<Slots::layout>().value());
    all.push_back(node.staticSetting<Slots::frameWidth>().value());
    all.push_back(node.setting<Slots::colorShape>().value());
    all.push_back(node.setting<Slots::depthShape>().value());
    // Relies on the slots from sideHeight to unused being consecutive. The colour is taken apart
    // because the cast to FloatPropBase below fits only the float props.
    for (std::uint32_t slot = Slots::sideHeight; slot <= Slots::unused; ++slot) {
        if (slot == Slots::frontColor) {
            const Kyen::Rgba c = node.setting<Slots::frontColor>().rgba();
            all.insert(all.end(), {c.r, c.g, c.b, c.a});
        } else {
            all.push_back(static_cast<FloatPropBase&>(*node.dynamicProp(slot)).value());
        }
    }
    return all;
}

// A node whose every prop is away from its default.
std::unique_ptr<HexFieldNode> changed() {
    auto node = std::make_unique<HexFieldNode>();
    node->staticSetting<Slots::layout>().setValue(1);
    node->staticSetting<Slots::frameWidth>().setValue(0.25f);
    node->setting<Slots::colorShape>().setValue(3);
    node->setting<Slots::depthShape>().setValue(1);
    node->setting<Slots::frontColor>().init("", Hsv{0.5f, 0.5f, 0.5f});
    // Adding the slot number gives each float prop a value of its own, so two props swapped while
    // writing or reading show up as a difference instead of cancelling out.
    for (std::uint32_t slot = Slots::sideHeight; slot <= Slots::unused; ++slot) {
        if (slot != Slots::frontColor)
            static_cast<FloatPropBase&>(*node->dynamicProp(slot)).setValue(10.0f + float(slot));
    }
    return node;
}

TEST(HexFieldNode, ClassShapeAndDefaults) {
    // The creator checks the driver's features, so the pose has to stand before create() is called
    // and stay alive through the test.
    Ky::ReferenceDriverPose driver;
    const auto made = registry().create("hexfield");
    ASSERT_NE(made, nullptr);
    auto& node = static_cast<HexFieldNode&>(*made);
    EXPECT_STREQ(node.typeKey(), "hexfield");
    EXPECT_STREQ(node.label(), "hexfield");
    EXPECT_EQ(node.formatVersion(), 6);
    EXPECT_EQ(node.inputCount(), 1u);
    EXPECT_EQ(node.input(Slots::images)->sinkCount(), 2u);
    EXPECT_EQ(node.staticPropCount(), 2u);
    EXPECT_EQ(node.dynamicPropCount(), 13u);
    for (std::uint32_t i = 0; i < node.staticPropCount(); ++i)
        EXPECT_STREQ(node.staticProp(i)->name(), "");
    for (std::uint32_t i = 0; i < node.dynamicPropCount(); ++i)
        EXPECT_STREQ(node.dynamicProp(i)->name(), "");
    const std::vector<double> defaults = values(node);
    // Covers indices 0 to 6 of values(), from the layout to the bevel inset. The colour fills 7 to
    // 10 and is checked by component, which is why the remaining floats start at 11.
    const std::vector<float> expected = {0, 0, 0, 2, 0.65f, 0.001f, 0.6f};
    // values() widens to double, so each number goes back to float before it is compared with a
    // float literal; 0.65f widened is not the double 0.65.
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_FLOAT_EQ(float(defaults[i]), expected[i]) << i;
    const Kyen::Rgba front = node.setting<Slots::frontColor>().rgba();
    EXPECT_NEAR(front.r, 0.015, 1e-6);
    EXPECT_NEAR(front.g, 0.015, 1e-6);
    EXPECT_NEAR(front.b, 0.015, 1e-6);
    const std::vector<float> rest = {1.0f, 0.5f, 1.0f, 32.0f, 1.0f, 5.0f, 1.0f};
    for (std::size_t i = 0; i < rest.size(); ++i)
        EXPECT_FLOAT_EQ(float(defaults[11 + i]), rest[i]) << i;
    // Nothing is connected to the input here, so this is the grid used without an image. The
    // parentheses keep the comma between the braces from splitting the macro's arguments.
    EXPECT_EQ(node.grid(), (HexField::Grid{5, 5}));
    EXPECT_TRUE(registry().categories().empty()) << "listed in no category";
}

TEST(HexFieldNode, SavesAndLoadsItsRecord) {
    for (const Encoding encoding : {Encoding::Binary, Encoding::Text}) {
        SCOPED_TRACE(encodingName(encoding));
        const auto saved = changed();
        saved->setName("field");
        const std::string record = NodeTest::nodeRecord(*saved, encoding);
        HexFieldNode loaded;
        NodeTest::readNodeRecord(loaded, record, encoding, 1);
        EXPECT_STREQ(loaded.name(), "field");
        EXPECT_EQ(values(loaded), values(*saved));
        // Saving the loaded node must give back the same record to the byte, which also covers
        // whatever the record holds that values() does not list.
        EXPECT_EQ(NodeTest::nodeRecord(loaded, encoding), record);
    }
}

TEST(HexFieldNode, ReadsTheRecordsOfVersionsZeroToFive) {
    for (const bool text : {false, true}) {
        for (std::uint16_t version = 0; version < 6; ++version) {
            SCOPED_TRACE("version " + std::to_string(version) + (text ? " text" : " binary"));
            const auto source = changed();
            // The source has no prop at its default, so a prop the old layout lacks is told apart
            // from one that was read: the first must come out as the default, the second as the
            // source's value.
            const std::string record = HexFieldRecords::legacyRecord(*source, version, text);
            HexFieldNode loaded;
            NodeTest::readNodeRecord(loaded, record, text ? Encoding::Text : Encoding::Binary,
                                     1);
            // What the version lacks keeps its default; static 1 is never stored before 6.
            HexFieldNode expected;
            const std::vector<double> defaults = values(expected);
            std::vector<double> wanted = values(*source);
            wanted[1] = defaults[1];
            if (version < 4) {
                wanted[2] = defaults[2];
                wanted[3] = defaults[3];
            }
            if (version == 0) {
                // Specular and shininess.
                wanted[13] = defaults[13];
                wanted[14] = defaults[14];
            }
            EXPECT_EQ(values(loaded), wanted);
            // The whole record was read: nothing but the text's last line break is left.
            std::istringstream in(record);
            // The helper above takes the record as a string and does not show where reading
            // stopped, so the node is read again from a stream this test holds.
            Kyed::DemoReader reader(in, "", 1);
            reader.setTextMode(text);
            HexFieldNode again;
            again.readHeader(reader);
            std::string rest;
            std::getline(in, rest, '\0');
            EXPECT_EQ(rest.find_first_not_of(text ? "\n" : ""), std::string::npos) << rest;
        }
    }
}

TEST(HexFieldNode, ATruncatedOldRecordFailsAsAStreamError) {
    const auto source = changed();
    const std::string record = HexFieldRecords::legacyRecord(*source, 3, false);
    // One cut falls in the middle of the record, the other takes off only its last byte, so that
    // even an incomplete final value has to raise the error.
    for (const std::size_t cut : {record.size() / 2, record.size() - 1}) {
        HexFieldNode loaded;
        EXPECT_THROW(NodeTest::readNodeRecord(loaded, record.substr(0, cut), Encoding::Binary, 1),
                     std::runtime_error)
            << cut;
    }
}

TEST(HexFieldNode, DrawsWithFiniteClampedValues) {
    HexFieldNode node;
    node.setting<Slots::sideHeight>().setValue(std::numeric_limits<float>::quiet_NaN());
    node.setting<Slots::bevelRise>().setValue(-0.25f);
    node.setting<Slots::bevelInset>().setValue(4);
    node.setting<Slots::acceleration>().setValue(std::numeric_limits<float>::infinity());
    node.setting<Slots::columnHeight>().setValue(-2);
    // The three props arrive here as a, b and c: the side height is replaced by its default, the
    // bevel rise loses its sign, and the bevel inset of 4 is held at 1.
    const HexField::Shape shape = node.shape();
    EXPECT_FLOAT_EQ(shape.a, 0.65f) << "a NaN counts as the default";
    EXPECT_FLOAT_EQ(shape.b, 0.25f);
    EXPECT_FLOAT_EQ(shape.c, 1.0f);
    EXPECT_FLOAT_EQ(node.drawnFloat(Slots::acceleration), 5.0f);
    // Unlike the bevel rise, a negative column height is legitimate and keeps its sign.
    EXPECT_FLOAT_EQ(node.drawnFloat(Slots::columnHeight), -2.0f);
    node.staticSetting<Slots::frameWidth>().setValue(-0.5f);
    EXPECT_FLOAT_EQ(node.drawnFrameWidth(), 0.5f);
    node.staticSetting<Slots::frameWidth>().setValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(node.drawnFrameWidth(), 0.0f) << "no frame";
}

TEST(HexFieldNode, TheCreatorNamesTheWholeRequirement) {
    const std::string whole = "Missing required features: (OpenGL version >= 2.1.0 AND "
                              "GL_ARB_instanced_arrays AND Max. vertex texture image units >= 2)";
    struct Case {
        const char* what;
        bool instanced;
        unsigned vertexUnits;
        Ky::GlVersionNumber version;
        bool made;
    };
    // Each refused case falls short in just one feature, yet the expected message names all three.
    // The last case sits exactly on both minimums, which must be accepted.
    const Case cases[] = {
        {"the reference driver", true, 32, {4, 5, 0}, true},
        {"without instanced arrays", false, 32, {4, 5, 0}, false},
        {"with one vertex texture unit", true, 1, {4, 5, 0}, false},
        {"on OpenGL 2.0", true, 32, {2, 0, 0}, false},
        {"exactly two units on 2.1", true, 2, {2, 1, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ky::ReferenceDriverPose driver;
        driver.features().version = c.version;
        driver.features().extensions[Ky::GlExtension::ArbInstancedArrays] = c.instanced;
        // Starts from the limits in force, so that the vertex texture units are the only limit a
        // case changes.
        Ky::GlLimits limits = Ky::glLimits();
        limits.maxVertexTextureImageUnits = c.vertexUnits;
        Ky::exchangeGlLimits(limits);
        try {
            const auto node = registry().create("hexfield");
            // Reached only when create() did not throw, so a node made against expectation fails
            // here, and a refusal against expectation fails in the handler.
            EXPECT_TRUE(c.made);
            EXPECT_NE(node, nullptr);
        } catch (const std::runtime_error& error) {
            EXPECT_FALSE(c.made);
            EXPECT_EQ(error.what(), whole);
        }
        // The handler has ended the exception by now, so this second exchange runs whether the
        // node was made or refused.
        Ky::exchangeGlLimits(limits);
    }
}

} // namespace

} // namespace hex_field_node_test
