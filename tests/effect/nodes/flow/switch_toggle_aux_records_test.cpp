// The records of the switch, toggle and auxiliary-output nodes: every key saved and loaded in both
// encodings, the texture node's records of every version, and cut records.

#include "tests/effect/core/node_test_support.h"

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/nodes/flow/aux_nodes.h"
#include "effect/nodes/flow/switch_nodes.h"
#include "effect/nodes/flow/toggle_nodes.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace switch_toggle_aux_records_test {

using namespace Kyed::Effect;
using NodeTest::nodeRecord;
using NodeTest::readNodeRecord;

namespace {

const Encoding encodings[] = {Encoding::Text, Encoding::Binary};

const NodeRegistry& registry() {
    static const std::unique_ptr<NodeRegistry> made = [] {
        auto filled = std::make_unique<NodeRegistry>();
        registerSwitchNodes(*filled);
        registerToggleNodes(*filled);
        registerAuxNodes(*filled);
        return filled;
    }();
    return *made;
}

// The value of a node's one property, an index or a switch, as an integer.
std::int32_t propValue(Node& node) {
    if (auto* index = dynamic_cast<IntPropBase*>(node.dynamicProp(0)))
        return index->value();
    return dynamic_cast<BoolPropBase&>(*node.dynamicProp(0)).value() ? 1 : 0;
}

void setPropValue(Node& node, std::int32_t value) {
    if (auto* index = dynamic_cast<IntPropBase*>(node.dynamicProp(0)))
        index->setValue(value);
    else
        dynamic_cast<BoolPropBase&>(*node.dynamicProp(0)).setValue(value != 0);
}

TEST(SwitchToggleAuxRecords, EveryKeyLoadsWhatItSaved) {
    for (Encoding encoding : encodings) {
        for (const std::string& key : registry().keys()) {
            const auto saved = registry().create(key);
            // Not the default: a negative index, a switch turned off.
            const std::int32_t value =
                dynamic_cast<IntPropBase*>(saved->dynamicProp(0)) != nullptr ? INT_MIN : 0;
            for (std::int32_t stored : {value, propValue(*saved)}) {
                SCOPED_TRACE(key + " " + encodingName(encoding) + " " + std::to_string(stored));
                setPropValue(*saved, stored);
                saved->setName("chosen");
                const std::string record = nodeRecord(*saved, encoding);

                const auto loaded = registry().create(key);
                readNodeRecord(*loaded, record, encoding, 1);
                EXPECT_STREQ(loaded->name(), "chosen");
                EXPECT_EQ(propValue(*loaded), stored);
                EXPECT_EQ(nodeRecord(*loaded, encoding), record);
            }
        }
    }
}

// A texture node's record: the empty name, the version, then the index when one is given, followed
// by an i32 that belongs to whatever comes next in the file.
std::string textureRecord(Encoding encoding, std::uint16_t version,
                          std::optional<std::int32_t> index) {
    return recordFrom(encoding, [&](Kyed::DemoWriter& writer) {
        writer.writeString("");
        writer.write(version);
        if (index)
            writer.write(*index);
        writer.write(std::int32_t(9));
    });
}

struct TextureVersion {
    std::uint16_t version;
    std::optional<std::int32_t> stored;
    std::int32_t index;
};

const TextureVersion textureVersions[] = {
    {0, std::nullopt, 0}, // no index stored
    {1, 3, 3},
    {1, -1, -1},
    {2, 5, 5}, // a later version reads the index as well
};

TEST(SwitchToggleAuxRecords, TextureNodeReadsTheIndexFromVersionOneOn) {
    for (Encoding encoding : encodings) {
        for (const char* key : {"aux.tex.2d", "extract.depth"}) {
            for (const TextureVersion& c : textureVersions) {
                SCOPED_TRACE(std::string(key) + " " + encodingName(encoding) + " version " +
                             std::to_string(c.version));
                const auto node = registry().create(key);
                setPropValue(*node, 42);
                withReader(textureRecord(encoding, c.version, c.stored), encoding,
                           [&](Kyed::DemoReader& reader) {
                               node->readHeader(reader);
                               std::int32_t next = 0;
                               reader.read(next);
                               EXPECT_EQ(next, 9); // the record took no more than its own
                           });
                // A version-0 record leaves the index as the node had it: 0 for a new node.
                EXPECT_EQ(propValue(*node), c.stored ? c.index : 42);
                EXPECT_STREQ(node->typeKey(), "aux.tex.2d");
            }
        }
    }
    const auto fresh = registry().create("extract.depth");
    readNodeRecord(*fresh, textureRecord(Encoding::Binary, 0, std::nullopt), Encoding::Binary, 1);
    EXPECT_EQ(propValue(*fresh), 0);
}

TEST(SwitchToggleAuxRecords, ACutPropertyIsAStreamError) {
    for (Encoding encoding : encodings) {
        for (const char* key : {"switch", "toggle.scene", "aux.tex.2d", "aux.draw"}) {
            SCOPED_TRACE(std::string(key) + " " + encodingName(encoding));
            const std::string whole = nodeRecord(*registry().create(key), encoding);
            // Without the property's last byte, or its last character and the line's end.
            const std::size_t cutBy = encoding == Encoding::Text ? 2 : 1;
            const std::string cut = whole.substr(0, whole.size() - cutBy);
            const auto node = registry().create(key);
            try {
                readNodeRecord(*node, cut, encoding, 1);
                ADD_FAILURE() << "a cut record read";
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "stream error");
            }
        }
    }
}

} // namespace

} // namespace switch_toggle_aux_records_test
