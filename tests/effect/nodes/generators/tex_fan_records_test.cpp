// The texture fan's record: its shape and defaults, the current record saved and loaded in both
// encodings, and the records of versions 0 to 2, which lack the later props.

#include "tests/effect/core/node_test_support.h"

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/nodes/generators/tex_fan_node.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tex_fan_records_test {

using namespace Kyed::Effect;
using NodeTest::nodeRecord;
using NodeTest::readNodeRecord;
using Slots = TexFanNodeSlots;

namespace {

const Encoding encodings[] = {Encoding::Binary, Encoding::Text};

BoolPropBase& gap(Node& node) {
    return dynamic_cast<BoolPropBase&>(*node.staticProp(Slots::gap));
}
BoundedIntPropBase& bladeCount(Node& node) {
    return dynamic_cast<BoundedIntPropBase&>(*node.dynamicProp(Slots::bladeCount));
}
// A float or bounded float prop's value.
float floatValue(Node& node, std::uint32_t index) {
    DynamicProperty* prop = node.dynamicProp(index);
    if (auto* bounded = dynamic_cast<BoundedFloatPropBase*>(prop))
        return bounded->value();
    return dynamic_cast<FloatPropBase&>(*prop).value();
}
void setFloat(Node& node, std::uint32_t index, float value) {
    DynamicProperty* prop = node.dynamicProp(index);
    if (auto* bounded = dynamic_cast<BoundedFloatPropBase*>(prop))
        bounded->setValue(value);
    else
        dynamic_cast<FloatPropBase&>(*prop).setValue(value);
}

// The gap flag, then the dynamic props in order.
std::vector<double> propValues(Node& node) {
    std::vector<double> values = {gap(node).value() ? 1.0 : 0.0, double(bladeCount(node).value())};
    for (std::uint32_t i = Slots::scale; i <= Slots::border; ++i)
        values.push_back(floatValue(node, i));
    return values;
}

// Values away from the defaults: gap, 7 blades, scale 2.5, 180 degrees, alpha 0.5, aspect -3,
// border 0.25.
void changeProps(Node& node) {
    gap(node).setValue(true);
    bladeCount(node).setValue(7);
    const float values[] = {2.5f, 180, 0.5f, -3, 0.25f};
    for (std::uint32_t i = Slots::scale; i <= Slots::border; ++i)
        setFloat(node, i, values[i - Slots::scale]);
}

TEST(TexFanRecord, ShapeAndDefaults) {
    NodeRegistry registry;
    registerTexFanNode(registry);
    EXPECT_EQ(registry.keys(), std::vector<std::string>{"texfan"});
    const auto made = registry.create("texfan"); // a plain creator: no context needed
    ASSERT_NE(made, nullptr);
    Node& node = *made;
    EXPECT_STREQ(node.typeKey(), "texfan");
    EXPECT_STREQ(node.label(), "texfan");
    // Version, inputs, static and dynamic props.
    EXPECT_EQ((std::vector<std::uint32_t>{node.formatVersion(), node.inputCount(),
                                          node.staticPropCount(), node.dynamicPropCount()}),
              (std::vector<std::uint32_t>{3, 3, 1, 6}));
    EXPECT_EQ(propValues(node), (std::vector<double>{0, 5, 1.75f, 360, 0.85f, 1, 0}));
    EXPECT_STREQ(node.staticProp(0)->name(), "");
    for (std::uint32_t i = 0; i < node.dynamicPropCount(); ++i)
        EXPECT_STREQ(node.dynamicProp(i)->name(), "") << i;
    for (std::uint32_t i = 0; i < node.inputCount(); ++i)
        EXPECT_STREQ(node.input(i)->name(), "") << i;
    // The aspect tag passes any value: the drawing applies the magnitude itself.
    setFloat(node, Slots::aspect, -0.5f);
    EXPECT_EQ(floatValue(node, Slots::aspect), -0.5f);
}

TEST(TexFanRecord, CurrentRecordsLoadWhatWasSaved) {
    for (Encoding encoding : encodings) {
        SCOPED_TRACE(encodingName(encoding));
        TexFanNode saved;
        changeProps(saved);
        const std::string record = nodeRecord(saved, encoding);
        TexFanNode loaded;
        readNodeRecord(loaded, record, encoding, 1);
        EXPECT_EQ(propValues(loaded), propValues(saved));
        EXPECT_EQ(nodeRecord(loaded, encoding), record);
    }
}

// A record of an older version as the fan of that version wrote it: the flag from version 1 on,
// the blade count, scale, angle and alpha, the aspect from version 2 on; then an i32 of whatever
// follows in the file.
std::string olderRecord(Encoding encoding, std::uint16_t version, TexFanNode& values) {
    return recordFrom(encoding, [&](Kyed::DemoWriter& writer) {
        writer.writeString("");
        writer.write(version);
        if (version >= 1)
            values.staticProp(Slots::gap)->write(writer);
        for (std::uint32_t i = Slots::bladeCount; i <= Slots::alpha; ++i)
            values.dynamicProp(i)->write(writer);
        if (version >= 2)
            values.dynamicProp(Slots::aspect)->write(writer);
        writer.write(std::int32_t(9));
    });
}

TEST(TexFanRecord, OlderRecordsLackTheLaterProps) {
    struct Case {
        std::uint16_t version;
        bool writtenGap;
        std::vector<double> expected;
    };
    const Case cases[] = {
        // Version 0 stores no flag: its fans leave a gap.
        {0, false, {1, 7, 2.5, 180, 0.5, 1, 0}},
        {1, false, {0, 7, 2.5, 180, 0.5, 1, 0}},
        {1, true, {1, 7, 2.5, 180, 0.5, 1, 0}},
        {2, false, {0, 7, 2.5, 180, 0.5, -3, 0}},
    };
    for (Encoding encoding : encodings) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(encodingName(encoding)) + " version " +
                         std::to_string(c.version));
            TexFanNode values;
            changeProps(values);
            gap(values).setValue(c.writtenGap);
            TexFanNode node;
            withReader(olderRecord(encoding, c.version, values), encoding,
                       [&](Kyed::DemoReader& reader) {
                           node.readHeader(reader);
                           std::int32_t next = 0;
                           reader.read(next);
                           EXPECT_EQ(next, 9); // the record took no more than its own
                       });
            EXPECT_EQ(propValues(node), c.expected);
        }
    }
}

TEST(TexFanRecord, ATruncatedOlderRecordFailsAtTheStreamCheck) {
    TexFanNode values;
    const std::string record = olderRecord(Encoding::Binary, 2, values);
    TexFanNode node;
    // Cut inside the aspect, before the trailing i32.
    EXPECT_THROW(readNodeRecord(node, record.substr(0, record.size() - 6), Encoding::Binary, 1),
                 std::runtime_error);
}

} // namespace

} // namespace tex_fan_records_test
