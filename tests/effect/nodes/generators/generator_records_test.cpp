// The records of the noise texture nodes: every key saves and loads its props in both encodings,
// older plain animated noise records lack the sRGB flag, and the slots answer the classes' shapes.

#include "tests/effect/core/node_test_support.h"

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/nodes/generators/noise_1d_node.h"
#include "effect/nodes/generators/perlin_anim_nodes.h"
#include "effect/nodes/generators/perlin_texture_nodes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace generator_records_test {

using namespace Kyed::Effect;
using NodeTest::nodeRecord;
using NodeTest::readNodeRecord;

namespace {

// The save and load tests loop over both encodings, so a prop whose text and binary forms disagree
// with its reader fails under its own trace.
const Encoding encodings[] = {Encoding::Binary, Encoding::Text};

// The registry of the generator family's noise nodes.
const NodeRegistry& registry() {
    // The registry is filled on the first call and shared by all tests after that. The check for
    // empty keys keeps a later call from registering the nodes a second time.
    static NodeRegistry noiseNodes;
    if (noiseNodes.keys().empty()) {
        // The braced list works only while the register functions share one signature, since the
        // loop deduces a single pointer type from it.
        for (auto registerNodes : {registerPerlinNoise2dNode, registerPerlinNoise3dNode,
                                   registerPerlinPlasma2dNode, registerPerlinPlasma3dNode,
                                   registerPerlinTurbulence2dNode, registerPerlinTurbulence3dNode,
                                   registerPerlinNoise2dAnimNode, registerPerlinPlasma2dAnimNode,
                                   registerPerlinTurbulence2dAnimNode, registerNoise1dNode})
            registerNodes(noiseNodes);
    }
    return noiseNodes;
}

// Every prop's value as a number, statics then dynamics.
std::vector<double> propValues(Node& node) {
    std::vector<double> values;
    // The last cast is to a reference, so a prop that is none of the four kinds throws
    // std::bad_cast and fails the test instead of being left out of the list.
    auto add = [&values](StaticProperty* prop) {
        if (auto* bounded = dynamic_cast<BoundedIntPropBase*>(prop))
            values.push_back(bounded->value());
        else if (auto* flag = dynamic_cast<BoolPropBase*>(prop))
            values.push_back(flag->value() ? 1 : 0);
        else if (auto* real = dynamic_cast<FloatPropBase*>(prop))
            values.push_back(real->value());
        else
            values.push_back(dynamic_cast<IntPropBase&>(*prop).value());
    };
    // This order is what the expected lists below are written in: a node with four statics and one
    // dynamic has its dynamic value at index 4.
    for (std::uint32_t i = 0; i < node.staticPropCount(); ++i)
        add(node.staticProp(i));
    for (std::uint32_t i = 0; i < node.dynamicPropCount(); ++i)
        add(node.dynamicProp(i));
    return values;
}

// Sets prop i of a node to a value away from its default: 5 + i, a set flag, -2.5.
void changeProps(Node& node) {
    // The value argument reaches only the integer props. Flags become true and floats -2.5
    // whatever is passed, and -2.5 is exact in binary, so it can be compared for equality after a
    // round trip.
    auto change = [](StaticProperty* prop, std::int32_t value) {
        if (auto* bounded = dynamic_cast<BoundedIntPropBase*>(prop))
            bounded->setValue(value);
        else if (auto* flag = dynamic_cast<BoolPropBase*>(prop))
            flag->setValue(true);
        else if (auto* real = dynamic_cast<FloatPropBase*>(prop))
            real->setValue(-2.5f);
        else
            dynamic_cast<IntPropBase&>(*prop).setValue(value);
    };
    for (std::uint32_t i = 0; i < node.staticPropCount(); ++i)
        change(node.staticProp(i), 5 + static_cast<std::int32_t>(i));
    // The 0 matters only to an integer prop; a float such as the animated noise's phase still gets
    // -2.5.
    for (std::uint32_t i = 0; i < node.dynamicPropCount(); ++i)
        change(node.dynamicProp(i), 0);
}

// Each key's node is changed, saved, and read into a second node that starts from its defaults, so
// whatever matches afterwards must have come through the record.
TEST(GeneratorRecords, EveryKeyLoadsWhatItSaved) {
    for (Encoding encoding : encodings) {
        for (const std::string& key : registry().keys()) {
            SCOPED_TRACE(key + " " + encodingName(encoding));
            const auto saved = registry().create(key);
            changeProps(*saved);
            saved->setName("chosen");
            const std::string record = nodeRecord(*saved, encoding);
            const auto loaded = registry().create(key);
            readNodeRecord(*loaded, record, encoding, 1);
            EXPECT_STREQ(loaded->name(), "chosen");
            EXPECT_EQ(propValues(*loaded), propValues(*saved));
            // Without this check, a load that did nothing would pass if changeProps had also had
            // no effect. The lists are compared whole, so one differing value is enough.
            EXPECT_NE(propValues(*loaded), propValues(*registry().create(key)));
            // Saving the loaded node again must give the same record, which also covers stored
            // data that propValues does not list.
            EXPECT_EQ(nodeRecord(*loaded, encoding), record);
        }
    }
}

TEST(GeneratorRecords, ClassShapes) {
    // The defaults hold statics first and then dynamics, so their number is the sum of the two
    // counts: perlin-anim-noise2d has 4 + 1 and lists five values, the phase last.
    struct Case {
        const char* key;
        const char* typeKey;
        const char* label;
        std::uint32_t statics, dynamics;
        std::uint16_t version;
        std::vector<double> defaults;
    };
    const Case cases[] = {
        {"perlin-noise2d", "perlin.noise.2d", "noise.2d", 4, 0, 0, {256, 3, 1, 0}},
        {"perlin-noise3d", "perlin.noise.3d", "noise.3d", 4, 0, 0, {32, 3, 1, 0}},
        {"perlin-plasma2d", "perlin.plasma.2d", "plasma.2d", 5, 0, 0, {256, 6, 5, 1, 0}},
        {"perlin-plasma3d", "perlin.plasma.3d", "plasma.3d", 5, 0, 0, {32, 6, 5, 1, 0}},
        {"perlin-turb2d", "perlin.turb.2d", "turb.2d", 5, 0, 0, {256, 6, 4, 1, 0}},
        {"perlin-turb3d", "perlin.turb.3d", "turb.3d", 5, 0, 0, {32, 5, 2, 1, 0}},
        {"perlin-anim-noise2d",
         "perlin.noise.2d.anim",
         "noise.2d.anim",
         4,
         1,
         1,
         {256, 3, 1, 0, 0}},
        {"perlin-anim-plasma2d",
         "perlin.plasma.2d.anim",
         "plasma.2d.anim",
         4,
         1,
         0,
         {256, 6, 4, 1, 0}},
        {"perlin-anim-turb2d", "perlin.turb.2d.anim", "turb.2d.anim", 4, 1, 0, {256, 6, 3, 1, 0}},
        {"noise.1d", "noise.1d", "noise.1d", 1, 0, 0, {128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const auto node = registry().create(c.key);
        // This has to be an assertion, as the lines after it dereference the node.
        ASSERT_NE(node, nullptr);
        EXPECT_STREQ(node->typeKey(), c.typeKey);
        EXPECT_STREQ(node->label(), c.label);
        EXPECT_EQ(node->inputCount(), 0u);
        EXPECT_EQ(node->staticPropCount(), c.statics);
        EXPECT_EQ(node->dynamicPropCount(), c.dynamics);
        EXPECT_EQ(node->formatVersion(), c.version);
        EXPECT_EQ(propValues(*node), c.defaults);
        for (std::uint32_t i = 0; i < node->staticPropCount(); ++i)
            EXPECT_STREQ(node->staticProp(i)->name(), "");
    }
    // These two lines create nodes by type key rather than by the registry key used in the table,
    // so they rely on create resolving that form too. An empty text and a null one are different
    // answers here, and EXPECT_STREQ keeps them apart.
    EXPECT_STREQ(registry().create("perlin.noise.2d.anim")->infoText(), "");
    EXPECT_EQ(registry().create("perlin.plasma.2d.anim")->infoText(), nullptr);
}

// A plain animated noise record of the given version: the empty name, the version, the three
// ints, the flag from version 1 on, the phase; then an i32 of whatever follows in the file.
std::string animNoiseRecord(Encoding encoding, std::uint16_t version) {
    // The props come from a changed node: 5, 6 and 7 for the ints, a set flag and -2.5 for the
    // phase.
    PerlinNoise2dAnimNode values;
    changeProps(values);
    // The fields are written one by one rather than by the node's own save, so that a version 0
    // layout can be produced. The order of the writes is the record format and must match what
    // readHeader reads.
    return recordFrom(encoding, [&](Kyed::DemoWriter& writer) {
        writer.writeString("");
        writer.write(version);
        for (std::uint32_t i = 0; i < 3; ++i)
            values.staticProp(i)->write(writer);
        if (version >= 1)
            values.staticProp(PerlinNoiseAnimNodeSlots::srgbEncode)->write(writer);
        values.dynamicProp(PerlinNoiseAnimNodeSlots::phase)->write(writer);
        // The trailing 9 differs from every prop value in the record, so a reader that stops too
        // early or too late is unlikely to find it.
        writer.write(std::int32_t(9));
    });
}

// Both versions are read through the same node class. A flag wrongly expected in version 0 would
// shift every later read, which shows in the phase and in the number after the record.
TEST(GeneratorRecords, OldAnimatedNoiseRecordsLackTheSrgbFlag) {
    for (Encoding encoding : encodings) {
        for (std::uint16_t version : {0, 1}) {
            SCOPED_TRACE(std::string(encodingName(encoding)) + " version " +
                         std::to_string(version));
            // A new node for each version keeps the flag at its default of false, which is why
            // version 0 expects 0 there although the source node had its flag set.
            PerlinNoise2dAnimNode node;
            withReader(animNoiseRecord(encoding, version), encoding, [&](Kyed::DemoReader& reader) {
                node.readHeader(reader);
                std::int32_t next = 0;
                reader.read(next);
                EXPECT_EQ(next, 9); // the record took no more than its own
            });
            // Sizes 5, 6, 7; the flag only from version 1; the phase as stored.
            EXPECT_EQ(propValues(node),
                      (std::vector<double>{5, 6, 7, version >= 1 ? 1.0 : 0.0, -2.5}));
        }
    }
}

} // namespace

} // namespace generator_records_test
