// The records of the file texture, colour-map and pixmap nodes: the current layout round trip,
// and the older layouts, in which the properties a record lacks keep their defaults.

#include "base/demo_writer.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/file_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/nodes/texture/color_map_nodes.h"
#include "effect/nodes/texture/file_texture_nodes.h"
#include "effect/nodes/texture/pixmap_texture_node.h"
#include "gfx/binding/reference_driver.h"
#include "tests/effect/core/node_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace texture_records_test {

using namespace Kyed::Effect;
using NodeTest::nodeRecord;
using NodeTest::readNodeRecord;

namespace {

const Encoding encodings[] = {Encoding::Text, Encoding::Binary};

// A key that matches none of the tests falls through to the pixmap node, so "pixmap" needs no test
// of its own and a mistyped key would quietly build that node instead of failing.
std::unique_ptr<Node> make(const std::string& key) {
    if (key == Texture1dNode::key)
        return std::make_unique<Texture1dNode>();
    if (key == Texture2dNode::key)
        return std::make_unique<Texture2dNode>();
    if (key == TextureCubeNode::key)
        return std::make_unique<TextureCubeNode>();
    if (key == ColorMap1dNode::key)
        return std::make_unique<ColorMap1dNode>();
    if (key == ColorMap3dNode::key)
        return std::make_unique<ColorMap3dNode>();
    return std::make_unique<PixmapTextureNode>();
}

// The property at a position of the record: the static ones first, then the dynamic ones.
StaticProperty* propAt(Node& node, std::uint32_t position) {
    // The subtraction runs only when position is at least the static count, so the unsigned result
    // cannot wrap. With 4 static properties, position 3 is static and position 4 is dynamic
    // property 0.
    return position < node.staticPropCount() ? node.staticProp(position)
                                             : node.dynamicProp(position - node.staticPropCount());
}

// One past the last position propAt accepts, so loops that start at 0 and stop here cover both
// groups.
std::uint32_t propCount(Node& node) {
    return node.staticPropCount() + node.dynamicPropCount();
}

// Every property off its initial value: files to data-bank names (never made relative), enums to
// another choice, flags flipped, numbers to values inside every range.
void changeEveryProp(Node& node) {
    // The count is read again on each pass, so the bound follows the node if setting a property
    // alters how many it has.
    for (std::uint32_t i = 0; i < propCount(node); ++i) {
        StaticProperty* prop = propAt(node, i);
        // The first cast that succeeds decides how the property is changed. A property of a type
        // outside this chain keeps its initial value.
        if (auto* file = dynamic_cast<FileProp*>(prop)) {
            // The position is part of the name, so two file properties of one node hold different
            // paths and a mix-up between them shows in the record.
            file->setPath("db://face" + std::to_string(i) + ".png");
        } else if (auto* choice = dynamic_cast<EnumProp*>(prop)) {
            const EnumChoice* domain = choice->domain();
            // Takes the first choice unless it is already the current one, then the second. The
            // domain must therefore hold at least two choices.
            choice->setValue(domain[0].value == choice->value() ? domain[1].value
                                                                : domain[0].value);
        } else if (auto* flag = dynamic_cast<BoolPropBase*>(prop)) {
            flag->setValue(!flag->value());
        } else if (auto* bounded = dynamic_cast<BoundedFloatPropBase*>(prop)) {
            bounded->setValue(1.5f);
        } else if (auto* boundedInt = dynamic_cast<BoundedIntPropBase*>(prop)) {
            boundedInt->setValue(5);
        } else if (auto* integer = dynamic_cast<IntPropBase*>(prop)) {
            // The value depends on the position, 10 at position 3 and 12 at position 5, so
            // integers read back in the wrong order do not compare equal.
            integer->setValue(7 + std::int32_t(i));
        }
    }
}

// Writes a single property by itself, which lets two properties be compared through their written
// form without knowing their concrete type.
std::string propRecord(StaticProperty& prop, Encoding encoding) {
    return recordFrom(encoding, [&](Kyed::DemoWriter& writer) { prop.write(writer); });
}

// These strings have to equal the key constants that make compares with. One that differs would
// test the pixmap node under the wrong name.
const char* const allKeys[] = {"tex.1d",        "tex.2d",        "tex.cube",
                               "colorfn.map.1", "colorfn.map.3", "pixmap"};

TEST(TextureRecords, EveryNodeLoadsWhatItSaved) {
    // Declared ahead of the loops, so it is still in place when the last node made inside them is
    // destroyed.
    const Ky::ReferenceDriverPose pose;
    for (Encoding encoding : encodings) {
        for (const char* key : allKeys) {
            SCOPED_TRACE(std::string(key) + " " + encodingName(encoding));
            auto saved = make(key);
            changeEveryProp(*saved);
            const std::string record = nodeRecord(*saved, encoding);
            // Guards the round trip against passing for nothing: if the changes did not reach the
            // record, a loader that reads no property could still give back an equal one.
            EXPECT_NE(record, nodeRecord(*make(key), encoding));
            auto loaded = make(key);
            readNodeRecord(*loaded, record, encoding, 1);
            // Saving the loaded node again and comparing whole records covers each property at
            // once, along with whatever else the node writes.
            EXPECT_EQ(nodeRecord(*loaded, encoding), record);
        }
    }
}

// An older record: the positions it stores, in their stored order.
struct OldLayout {
    const char* key;
    // Goes to the writer with this type, so the 16-bit width is part of the layout being imitated.
    std::uint16_t version;
    // Positions as propAt counts them. A gap marks a property the old record lacks, even when
    // later ones are present.
    std::vector<std::uint32_t> stored;
};

// Positions refer to the current nodes. In "tex.2d" version 1, position 5 is skipped while 6 to 8
// are stored, so 5 must keep its default although its neighbours are read. The pixmap node has no
// row here.
const OldLayout oldLayouts[] = {
    {"tex.1d", 0, {0, 1, 2, 3}},
    {"tex.1d", 1, {0, 1, 2, 3, 4, 5, 6}},
    {"tex.2d", 0, {0, 1, 2, 3, 4}},
    {"tex.2d", 1, {0, 1, 2, 3, 4, 6, 7, 8}},
    {"tex.2d", 2, {0, 1, 2, 3, 4, 6, 7, 8, 9}},
    {"tex.cube", 0, {0, 1, 2, 3, 4, 5, 6, 7}},
    {"tex.cube", 1, {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11}},
    {"tex.cube", 2, {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12}},
    {"colorfn.map.1", 0, {0, 1, 2, 5}},
    {"colorfn.map.3", 0, {0, 7}},
    {"colorfn.map.3", 1, {0, 1, 2, 3, 4, 7}},
};

// The record of an older version made from a node's values at the stored positions.
std::string oldRecord(Node& node, const OldLayout& layout, Encoding encoding) {
    // Builds by hand what an older writer would have produced: a string, the version, then the
    // properties without separators of its own. The order has to be the one the reader follows for
    // that version.
    return recordFrom(encoding, [&](Kyed::DemoWriter& writer) {
        writer.writeString("");
        writer.write(layout.version);
        for (std::uint32_t position : layout.stored)
            propAt(node, position)->write(writer);
    });
}

TEST(TextureRecords, OlderLayoutsKeepTheDefaultsOfWhatTheyLack) {
    const Ky::ReferenceDriverPose pose;
    for (Encoding encoding : encodings) {
        for (const OldLayout& layout : oldLayouts) {
            SCOPED_TRACE(std::string(layout.key) + " version " + std::to_string(layout.version) +
                         " " + encodingName(encoding));
            // Three nodes take part: the donor supplies changed values, fresh keeps the defaults,
            // and loaded starts from defaults and reads the old record.
            auto donor = make(layout.key);
            changeEveryProp(*donor);
            auto fresh = make(layout.key);
            auto loaded = make(layout.key);
            readNodeRecord(*loaded, oldRecord(*donor, layout, encoding), encoding, 1);
            for (std::uint32_t i = 0; i < propCount(*loaded); ++i) {
                const bool stored =
                    std::find(layout.stored.begin(), layout.stored.end(), i) != layout.stored.end();
                // For "tex.2d" version 1, position 6 is in the list and must equal the donor's
                // changed value, while position 5 is not and must equal the untouched node's.
                Node& expected = stored ? *donor : *fresh;
                EXPECT_EQ(propRecord(*propAt(*loaded, i), encoding),
                          propRecord(*propAt(expected, i), encoding))
                    << "property " << i;
            }
        }
    }
}

TEST(TextureRecords, ACutOldRecordFailsTheStreamCheck) {
    const Ky::ReferenceDriverPose pose;
    for (const OldLayout& layout : oldLayouts) {
        SCOPED_TRACE(std::string(layout.key) + " version " + std::to_string(layout.version));
        auto donor = make(layout.key);
        // The donor keeps its defaults here, since the length of the record matters and not its
        // values.
        std::string record = oldRecord(*donor, layout, Encoding::Binary);
        // Drops the last byte, so the version and the earlier properties are intact and the
        // shortage appears at the end of the final property. The version is in the record, so its
        // size is above zero and the subtraction cannot wrap.
        record.resize(record.size() - 1);
        auto loaded = make(layout.key);
        EXPECT_THROW(readNodeRecord(*loaded, record, Encoding::Binary, 1), std::runtime_error);
    }
}

} // namespace

} // namespace texture_records_test
