// The records of the blur, HDR and colour-map post nodes: every key saves and loads what it saved
// in both encodings, and each family reads the records of its every older layout, leaving what
// they lack at its default.

#include "tests/effect/core/node_test_support.h"

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/properties/dynamic_name.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/vector_property.h"
#include "effect/nodes/post/color_map_post_nodes.h"
#include "effect/nodes/post/cube_blur_nodes.h"
#include "effect/nodes/post/focal_blur_nodes.h"
#include "effect/nodes/post/full_blur_nodes.h"
#include "effect/nodes/post/hdr_nodes.h"
#include "effect/nodes/post/image_blur_nodes.h"
#include "gfx/binding/reference_driver.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace blur_node_records_test {

using namespace Kyed::Effect;
using NodeTest::nodeRecord;
using NodeTest::readNodeRecord;

namespace {

// The loops below go through both, as a record's text and binary forms are read and written
// separately.
const Encoding encodings[] = {Encoding::Text, Encoding::Binary};

// Builds the registry on first use and keeps it to the end of the program. The driver pose covers
// the registration only and is gone when the lambda returns, so whoever creates a node needs one
// of their own; make() sees to that.
const NodeRegistry& registry() {
    static const std::unique_ptr<NodeRegistry> made = [] {
        const Ky::ReferenceDriverPose driver;
        auto filled = std::make_unique<NodeRegistry>();
        registerBlurNodes(*filled);
        registerFullBlurNodes(*filled);
        registerFocalBlurNodes(*filled);
        registerCubeBlurNodes(*filled);
        registerHdrNodes(*filled);
        registerPostColorMap1dNode(*filled);
        registerPostColorMap3dNode(*filled);
        registerRadialColorMap1dNode(*filled);
        registerRadialColorMap3dNode(*filled);
        return filled;
    }();
    return *made;
}

// The pose is held while the creator runs and released on return, so the tests work on their nodes
// without it.
std::unique_ptr<Node> make(const std::string& key) {
    const Ky::ReferenceDriverPose driver;
    return registry().create(key);
}

// Gives the property a value other than its default.
void change(StaticProperty& property) {
    // Finds the kind by trying one cast after another; a kind that has no branch fails the test
    // instead of being left at its default unnoticed. The bounded float goes to 2 when it already
    // holds 1.5, and the choice takes the second entry of its domain, so a domain needs at least
    // two.
    if (auto* flag = dynamic_cast<BoolPropBase*>(&property))
        flag->setValue(!flag->value());
    else if (auto* count = dynamic_cast<BoundedIntPropBase*>(&property))
        count->setValue(100);
    else if (auto* bounded = dynamic_cast<BoundedFloatPropBase*>(&property))
        bounded->setValue(bounded->value() == 1.5f ? 2.0f : 1.5f);
    else if (auto* real = dynamic_cast<FloatPropBase*>(&property))
        real->setValue(-0.375f);
    else if (auto* choice = dynamic_cast<EnumProp*>(&property))
        choice->setValue(choice->domain()[1].value);
    else if (auto* vector = dynamic_cast<VectorPropBase<2>*>(&property))
        vector->setValue({0.125f, 0.75f});
    else
        ADD_FAILURE() << "a property of an unknown kind";
}

// Meant to be called once per node: a second call would turn the flags back, and a bounded float
// that went to 1.5 from 2 would return to 2.
void changeEverything(Node& node) {
    for (std::uint32_t i = 0; i < node.staticPropCount(); ++i)
        change(*node.staticProp(i));
    for (std::uint32_t i = 0; i < node.dynamicPropCount(); ++i)
        change(*node.dynamicProp(i));
}

// The bytes of one property without the name and version around it. Comparing these needs no
// knowledge of the property's kind, and their length tells ACutRecordIsAStreamError how much to
// cut off.
std::string propRecord(const StaticProperty& property, Encoding encoding) {
    return recordFrom(encoding, [&](Kyed::DemoWriter& writer) { property.write(writer); });
}

TEST(BlurNodeRecords, EveryKeyLoadsWhatItSaved) {
    for (Encoding encoding : encodings) {
        // Goes through every registered key, so the alternative names of a node are covered and a
        // newly registered node is tested without being listed here.
        for (const std::string& key : registry().keys()) {
            SCOPED_TRACE(key + " " + encodingName(encoding));
            const auto saved = make(key);
            changeEverything(*saved);
            saved->setName("chosen");
            const std::string record = nodeRecord(*saved, encoding);
            const auto loaded = make(key);
            readNodeRecord(*loaded, record, encoding, 1);
            EXPECT_STREQ(loaded->name(), "chosen");
            // Saving again must give the same bytes, which compares all stored properties at once.
            EXPECT_EQ(nodeRecord(*loaded, encoding), record);
        }
    }
}

// An older layout: the fields in record order, "s<i>" a static property, "d<i>" a dynamic one,
// "x" the dropped bool.
struct Layout {
    const char* key;
    std::uint16_t version;
    const char* fields;
};

// The numbers are the property indices of the current nodes, and their order is the order in the
// record. "s0 x s1 d0 d1" thus means static 0, a bool that no longer has a property, static 1,
// then dynamic 0 and 1. The versions of one family are spread over its keys, as with "blur",
// "blur.box" and "blur.gauss". An empty string is a record with nothing after its version. When a
// node's properties are renumbered, the rows of its family have to follow.
const Layout layouts[] = {
    {"blur", 0, "s0 x s1 d0 d1 d2 d3 d4 d5"},
    {"blur.box", 1, "s0 s1 d0 d1 d2 d3 d4 d5"},
    {"blur.gauss", 2, "s0 s1 d0 d1 d2 d3 d4 d5 d6"},
    {"blur.gauss", 3, "s0 s1 s2 d0 d1 d2 d3 d4 d5 d6"},
    {"blur.full", 0, "s0 x s1 d0 d1"},
    {"blur.full.box", 1, "s0 s1 d0 d1"},
    {"blur.full.gauss", 2, "s0 s1 d0 d1 d2"},
    {"blur.box.full", 3, "s0 s1 s2 d0 d1 d2"},
    {"blur.full.gauss", 4, "s0 s1 s2 s3 s4 s5 s6 d0 d1 d2"},
    {"blur.focus.gauss", 0, "s0 x s1 d0 d1 d2 d3"},
    {"blur.focus.box", 1, "s0 s1 d0 d1 d2 d3"},
    {"blur.focus.box", 2, "s0 s1 s2 d0 d1 d2 d3"},
    {"blur.cube", 0, "s0 x s1 s2 s3 s4 d0 d1"},
    {"blur.cube.box", 1, "s0 s1 s2 s3 s4 d0 d1"},
    {"hdr2", 0, "d0 d1 d2"},
    {"hdr.4.2", 1, "d0 d1 d2 d3"},
    {"hdr.5.3", 2, "d0 d1 d2 d3 x"},
    {"hdr.3.2", 3, "d0 d1 d2 d3 d4"},
    {"hdr.4.3", 4, "s0 d0 d1 d2 d3 d4"},
    {"hdr-switch", 0, ""},
    {"hdr-switch", 1, "d0"},
    {"hdr-switch", 2, "s0 d0"},
    {"post.colormap.1", 0, "d0"},
    {"post.colormap.3", 0, "d0"},
    {"post.colormap.3", 1, "s0 d0"},
    {"post.colormap.1.radial", 0, "d0 d1 d2"},
};

TEST(BlurNodeRecords, OlderLayoutsReadWhatTheyHoldAndKeepTheRest) {
    for (Encoding encoding : encodings) {
        for (const Layout& layout : layouts) {
            SCOPED_TRACE(std::string(layout.key) + " version " + std::to_string(layout.version) +
                         " " + encodingName(encoding));
            // Serves twice: its values are written into the old record, and they are later the
            // expected ones for the fields that were in it.
            const auto changed = make(layout.key);
            changeEverything(*changed);
            const auto fresh = make(layout.key);
            // Flags sized by the current node and all false at first. One is set when its property
            // is written, so whatever stays false must come out at its default.
            std::vector<bool> statics(changed->staticPropCount());
            std::vector<bool> dynamics(changed->dynamicPropCount());
            const std::string record = recordFrom(encoding, [&](Kyed::DemoWriter& writer) {
                writer.writeString("");
                writer.write(layout.version);
                std::istringstream fields(layout.fields);
                std::string field;
                while (fields >> field) {
                    // "d5" gives 5. The one-letter "x" has no number, and the 0 it gets here is
                    // not used.
                    const std::uint32_t index = field.size() > 1 ? std::stoul(field.substr(1)) : 0;
                    if (field == "x") {
                        // Written as a property record of its own, since the old layouts had a
                        // whole property in this place. No flag is set for it: the loader has to
                        // read past it, and nothing in the node should change.
                        DynamicName<BoolPropBase> extra;
                        extra.setValue(true);
                        extra.write(writer);
                    } else if (field[0] == 's') {
                        changed->staticProp(index)->write(writer);
                        statics[index] = true;
                    } else {
                        changed->dynamicProp(index)->write(writer);
                        dynamics[index] = true;
                    }
                }
                // Stands for whatever follows the node in a file. It is read back after the header
                // to show that the loader stopped at the right place, the dropped bool included.
                writer.write(std::int32_t(9));
            });
            const auto loaded = make(layout.key);
            withReader(record, encoding, [&](Kyed::DemoReader& reader) {
                loaded->readHeader(reader);
                std::int32_t next = 0;
                reader.read(next);
                EXPECT_EQ(next, 9); // the record took no more than its own
            });
            for (std::uint32_t i = 0; i < statics.size(); ++i) {
                // A property in the record is expected to have the changed node's value, any other
                // the untouched node's. That keeps the table the single place that says what a
                // version holds.
                const Node& from = statics[i] ? *changed : *fresh;
                EXPECT_EQ(propRecord(*loaded->staticProp(i), encoding),
                          propRecord(*const_cast<Node&>(from).staticProp(i), encoding))
                    << "static " << i;
            }
            for (std::uint32_t i = 0; i < dynamics.size(); ++i) {
                const Node& from = dynamics[i] ? *changed : *fresh;
                EXPECT_EQ(propRecord(*loaded->dynamicProp(i), encoding),
                          propRecord(*const_cast<Node&>(from).dynamicProp(i), encoding))
                    << "dynamic " << i;
            }
        }
    }
}

TEST(BlurNodeRecords, ACutRecordIsAStreamError) {
    for (Encoding encoding : encodings) {
        for (const std::string& key : registry().keys()) {
            SCOPED_TRACE(key + " " + encodingName(encoding));
            // From a node with its defaults, as is the one measured below, so the record ends in
            // the same bytes as that node's last property gives.
            const std::string whole = nodeRecord(*make(key), encoding);
            const auto node = make(key);
            // Without the last property's record.
            const std::string last =
                propRecord(*node->dynamicProp(node->dynamicPropCount() - 1), encoding);
            // The cut falls on the border between two properties, so what is left is well formed
            // and the loader can only notice the end when it asks for the last one.
            const std::string cut = whole.substr(0, whole.size() - last.size());
            EXPECT_THROW(readNodeRecord(*node, cut, encoding, 1), std::runtime_error);
        }
    }
}

} // namespace

} // namespace blur_node_records_test
