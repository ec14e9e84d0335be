// The depth-shadow lights without a context: their keys, labels and shapes; their creators'
// requirement; what each saves it loads again in both encodings; the older layouts of every
// version (the fields they hold load, dropped values are skipped, the rest keeps its default);
// the animation blocks of older records reach the property they were stored for; cut records
// fail.

#include "tests/effect/core/node_test_support.h"
#include "tests/effect/nodes/light/light_record_support.h"
#include "tests/effect/nodes/light/light_test_support.h"

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/blocks/time_block.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/properties/abstract_color_property.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/properties/dynamic_name.h"
#include "effect/nodes/light/shadow_map_light_nodes.h"
#include "gfx/binding/reference_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace shadow_light_records_test {

using namespace LightTest;
using NodeTest::nodeRecord;
using NodeTest::propertyText;
using NodeTest::readNodeRecord;

namespace {

// The record tests run in both encodings, since a field can be read correctly in one and wrongly
// in the other.
const Encoding encodings[] = {Encoding::Text, Encoding::Binary};

// What registering one light must yield. The first key is the one its nodes report as typeKey();
// the second is another key that creates the same kind of node.
struct Shape {
    void (*registerNodes)(NodeRegistry&);
    std::vector<std::string> keys;
    const char* label;
    std::uint16_t version;
    std::uint32_t inputs, dynamics;
};

const Shape shapes[] = {
    {registerShadowMapDirLightNode, {"lt.dir.shadow", "sg-dir.light-sm"}, "lt.dir.shd", 5, 1, 9},
    {registerShadowMapSpotLightNode,
     {"lt.spot.shadow", "sg-spotlight-sm"},
     "lt.spot.shd",
     5,
     1,
     11},
    {registerProjectorPointLightNode,
     {"lt.proj.shadow", "sg-ptlight-proj"},
     "lt.projector",
     4,
     2,
     11},
};

// Creates a node by either of its keys, from a registry that is filled on the first call and then
// shared by the tests. The driver pose is static as well, because the creators check for OpenGL
// features and it has to be in place whenever a node is made.
std::unique_ptr<Node> make(const std::string& key) {
    static const Ky::ReferenceDriverPose pose;
    static NodeRegistry registry;
    // An empty key list marks the first call; later calls skip the registration.
    if (registry.keys().empty()) {
        for (const Shape& shape : shapes)
            shape.registerNodes(registry);
    }
    return registry.create(key);
}

TEST(ShadowLightRecords, KeysLabelsShapesAndNoCategory) {
    const Ky::ReferenceDriverPose driver;
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.label);
        // A registry of its own for each shape, so that keys() must equal exactly the keys this
        // one function registers.
        NodeRegistry registry;
        shape.registerNodes(registry);
        EXPECT_EQ(registry.keys(), shape.keys);
        EXPECT_TRUE(registry.categories().empty());
        for (const std::string& key : shape.keys) {
            const auto node = registry.create(key);
            ASSERT_NE(node, nullptr);
            EXPECT_STREQ(node->label(), shape.label);
            // A node made by its second key still reports the first one.
            EXPECT_EQ(node->typeKey(), shape.keys[0]);
            EXPECT_EQ(node->formatVersion(), shape.version);
            ASSERT_EQ(node->inputCount(), shape.inputs);
            ASSERT_EQ(node->staticPropCount(), 4u);
            ASSERT_EQ(node->dynamicPropCount(), shape.dynamics);
            for (std::uint32_t i = 0; i < shape.inputs; ++i)
                EXPECT_STREQ(node->input(i)->name(), "");
            for (std::uint32_t i = 0; i < 4; ++i)
                EXPECT_STREQ(node->staticProp(i)->name(), "");
            for (std::uint32_t i = 0; i < shape.dynamics; ++i)
                EXPECT_STREQ(node->dynamicProp(i)->name(), "");
        }
    }
}

// Takes away one requirement at a time, so a creator that checked only the version or only the
// extension would fail one of the two rounds.
TEST(ShadowLightRecords, CreatorsNeedOpenGl21AndFrameBufferObjects) {
    // Here only the version drops below 2.1; the extensions stay those of the reference driver.
    // The next set does the reverse.
    Ky::GlFeatures gl20 = Ky::GlFeatures::fromStrings(Ky::referenceDriverStrings());
    gl20.version = {2, 0, 0};
    Ky::GlFeatures noFbo = Ky::GlFeatures::fromStrings(Ky::referenceDriverStrings());
    noFbo.extensions[Ky::GlExtension::ExtFramebufferObject] = false;
    for (const Ky::GlFeatures& features : {gl20, noFbo}) {
        // Lasts for one round of the loop, so the second set of features does not build on the
        // first.
        const Ky::GlFeatureOverride pose(features);
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(shape.label);
            // The test registers the nodes itself and does not call make(), whose static driver
            // pose would meet the requirement.
            NodeRegistry registry;
            shape.registerNodes(registry);
            for (const std::string& key : shape.keys) {
                // A try block instead of EXPECT_THROW, because the message is checked too. The
                // failure after create() is reached only when nothing was thrown.
                try {
                    registry.create(key);
                    ADD_FAILURE() << key << " made without its requirement";
                } catch (const std::runtime_error& error) {
                    EXPECT_STREQ(error.what(), "Missing required features: (OpenGL version >= "
                                               "2.1.0 AND GL_EXT_framebuffer_object)");
                }
            }
        }
    }
}

// The four static properties are common to all three lights: map size, offset factor, depth blur
// and the prepareBoth flag, in this order.
TEST(ShadowLightRecords, Defaults) {
    const auto dir = make("lt.dir.shadow");
    const auto spot = make("lt.spot.shadow");
    const auto projector = make("lt.proj.shadow");
    for (Node* node : {dir.get(), spot.get(), projector.get()}) {
        SCOPED_TRACE(node->label());
        EXPECT_EQ(dynamic_cast<BoundedIntPropBase&>(*node->staticProp(0)).value(), 512);
        // The largest 32-bit signed value, so the property itself sets no practical limit on the
        // map size.
        EXPECT_EQ(dynamic_cast<BoundedIntPropBase&>(*node->staticProp(0)).maximum(), 2147483647);
        EXPECT_EQ(dynamic_cast<FloatPropBase&>(*node->staticProp(1)).value(), 2.5f);
        EXPECT_EQ(dynamic_cast<BoundedIntPropBase&>(*node->staticProp(2)).value(), 0);
        EXPECT_EQ(dynamic_cast<BoundedIntPropBase&>(*node->staticProp(2)).maximum(), 3);
        EXPECT_FALSE(dynamic_cast<BoolPropBase&>(*node->staticProp(3)).value());
    }
    using Dir = ShadowMapDirLightNodeSlots;
    // In slot order: left, right, bottom, top, near, far. The loop relies on these six slots being
    // consecutive, so moving one of them means changing this array as well.
    const float box[] = {-10, 10, -10, 10, -100, 100};
    for (std::uint32_t i = Dir::left; i <= Dir::farPlane; ++i)
        EXPECT_EQ(dynamic_cast<FloatPropBase&>(*dir->dynamicProp(i)).value(), box[i - Dir::left]);
    using Spot = ShadowMapSpotLightNodeSlots;
    EXPECT_EQ(dynamic_cast<BoundedFloatPropBase&>(*spot->dynamicProp(Spot::cutoffAngle)).value(),
              0);
    EXPECT_EQ(dynamic_cast<FloatPropBase&>(*spot->dynamicProp(Spot::nearPlane)).value(), 0.5f);
    EXPECT_EQ(dynamic_cast<FloatPropBase&>(*spot->dynamicProp(Spot::farPlane)).value(), 100.0f);
    using Projector = ProjectorPointLightNodeSlots;
    EXPECT_EQ(dynamic_cast<BoundedFloatPropBase&>(*projector->dynamicProp(Projector::fieldOfView))
                  .value(),
              70.0f);
    EXPECT_EQ(dynamic_cast<FloatPropBase&>(*projector->dynamicProp(Projector::roll)).value(), 0.0f);
}

// Saves a node with changed values, loads the record into a new node and saves that again. Equal
// records show that each stored value survived, without naming the properties one by one.
TEST(ShadowLightRecords, EveryKeyLoadsWhatItSaved) {
    for (Encoding encoding : encodings) {
        for (const Shape& shape : shapes) {
            for (const std::string& key : shape.keys) {
                SCOPED_TRACE(key + " " + encodingName(encoding));
                const auto saved = make(key);
                perturbAll(*saved);
                saved->setName("light");
                const std::string record = nodeRecord(*saved, encoding);
                // Made by the reported type key and not by the key of this round, so a node
                // created by its second key must load in a node created by its first.
                const auto loaded = make(saved->typeKey());
                readNodeRecord(*loaded, record, encoding, 1);
                EXPECT_STREQ(loaded->name(), "light");
                EXPECT_EQ(nodeRecord(*loaded, encoding), record);
            }
        }
    }
}

// A field of an older layout: a dynamic property's index (0 and up), a static one, or a value
// that is read and dropped.
constexpr int MapSize = -1;
// Static properties are coded as -(index + 1), which keeps them apart from dynamic index 0: the
// offset factor, static property 1, becomes -2.
constexpr int OffsetFactor = -2;
constexpr int DepthBlur = -3;
// The codes for dropped values lie well below those of the four static properties, -1 to -4, and
// have no property behind them.
constexpr int DroppedBool = -10;
constexpr int DroppedInt = -11;

// One older record format of a light, from which layoutRecord() writes a record and the tests work
// out which properties it must fill.
struct Layout {
    const char* key;
    std::uint16_t version;
    std::vector<int> fields; // in stored order
};

using Dir = ShadowMapDirLightNodeSlots;
using Spot = ShadowMapSpotLightNodeSlots;
using Projector = ProjectorPointLightNodeSlots;

// The stored fields of the directional light up to version 4. Version 0 has twelve: two dropped
// bools, the map size, a dropped int, the direction, the six box planes and the offset factor at
// the end. Version 4 also has twelve, but begins with map size, offset factor, depth blur and
// colour.
std::vector<int> dirFields(std::uint16_t version) {
    std::vector<int> fields;
    // Versions 0 and 1 share the old beginning; the energy comes with version 1, so a version 0
    // record leaves it at its default.
    if (version <= 1) {
        fields = {DroppedBool, DroppedBool, MapSize, DroppedInt, Dir::direction};
        if (version == 1)
            fields.push_back(Dir::energy);
    } else {
        fields = {MapSize, OffsetFactor};
        if (version >= 3)
            fields.push_back(DepthBlur);
        if (version >= 4)
            fields.push_back(Dir::color);
        fields.insert(fields.end(), {Dir::direction, Dir::energy});
    }
    fields.insert(fields.end(),
                  {Dir::left, Dir::right, Dir::bottom, Dir::top, Dir::nearPlane, Dir::farPlane});
    // In the two oldest versions the offset factor closes the record; from version 2 on it follows
    // the map size.
    if (version <= 1)
        fields.push_back(OffsetFactor);
    return fields;
}

// The spot light changes at the same versions as the directional one, but its energy is present
// from version 0, and it is the distance that version 1 adds.
std::vector<int> spotFields(std::uint16_t version) {
    std::vector<int> fields;
    if (version <= 1) {
        fields = {DroppedBool, DroppedBool, MapSize, DroppedInt};
    } else {
        fields = {MapSize, OffsetFactor};
        if (version >= 3)
            fields.push_back(DepthBlur);
        if (version >= 4)
            fields.push_back(Spot::color);
    }
    fields.insert(fields.end(), {Spot::position, Spot::direction, Spot::spotExponent,
                                 Spot::cutoffAngle, Spot::energy});
    // The distance goes between energy and linear attenuation, which moves each later dynamic
    // property up by one place in the stored order.
    if (version >= 1)
        fields.push_back(Spot::distance);
    fields.insert(fields.end(), {Spot::linearAttenuation, Spot::quadraticAttenuation,
                                 Spot::nearPlane, Spot::farPlane});
    if (version <= 1)
        fields.push_back(OffsetFactor);
    return fields;
}

// Unlike the other two, the projector has no colour field in any version.
std::vector<int> projectorFields(std::uint16_t version) {
    std::vector<int> fields;
    if (version <= 1) {
        fields = {DroppedBool, DroppedBool, MapSize, DroppedInt};
    } else {
        fields = {MapSize, OffsetFactor};
        if (version >= 3)
            fields.push_back(DepthBlur);
    }
    fields.insert(fields.end(), {Projector::position, Projector::direction, Projector::energy});
    if (version >= 1)
        fields.push_back(Projector::distance);
    fields.insert(fields.end(), {Projector::linearAttenuation, Projector::quadraticAttenuation,
                                 Projector::fieldOfView, Projector::aspect, Projector::nearPlane,
                                 Projector::farPlane});
    if (version <= 1)
        fields.push_back(OffsetFactor);
    // The roll is last in each version, after the offset factor where that one still comes late.
    fields.push_back(Projector::roll);
    return fields;
}

// All versions below the current one: 0 to 4 for the directional and spot lights, whose current
// version is 5, and 0 to 3 for the projector, whose current version is 4. That makes 14 layouts.
std::vector<Layout> layouts() {
    std::vector<Layout> all;
    for (std::uint16_t version = 0; version < 5; ++version) {
        all.push_back({"lt.dir.shadow", version, dirFields(version)});
        all.push_back({"lt.spot.shadow", version, spotFields(version)});
        if (version < 4)
            all.push_back({"lt.proj.shadow", version, projectorFields(version)});
    }
    return all;
}

// Reverses the coding of static fields: -3 gives index 2. Only for -1 to -4; a code for a dropped
// value would give an index past the four static properties.
StaticProperty& staticOf(Node& node, int field) {
    return *node.staticProp(std::uint32_t(-field - 1));
}

// The layout's record with the source's values (dropped values of their own), followed by an i32
// that belongs to whatever comes next in the file; cut after `keep` fields when keep is not
// negative.
std::string layoutRecord(const Layout& layout, Node& source, Encoding encoding, int keep = -1) {
    // The dropped fields get values of their own, true and 77, since the source node has no
    // property to write them from.
    DynamicName<BoolPropBase> droppedBool;
    droppedBool.setValue(true);
    BoundedIntProp droppedInt;
    droppedInt.init("", 0, 100, 77);
    return recordFrom(encoding, [&](Kyed::DemoWriter& writer) {
        // Name and version come before the fields, and the version tells the loader which layout
        // follows.
        writer.writeString("");
        writer.write(layout.version);
        int written = 0;
        for (int field : layout.fields) {
            // With keep = 2 the first two fields are written and the third ends the record; with
            // keep = 0 only name and version remain. The return also leaves out the closing i32,
            // so a cut record has nothing behind it to read by mistake.
            if (keep >= 0 && written++ == keep)
                return;
            // The dropped codes are negative too, so they have to be tested before the general
            // case of static fields.
            if (field == DroppedBool)
                droppedBool.write(writer);
            else if (field == DroppedInt)
                droppedInt.write(writer);
            else if (field < 0)
                staticOf(source, field).write(writer);
            else
                source.dynamicProp(std::uint32_t(field))->write(writer);
        }
        writer.write(std::int32_t(9));
    });
}

bool holds(const std::vector<int>& fields, int field) {
    return std::find(fields.begin(), fields.end(), field) != fields.end();
}

// Three nodes take part: source supplies the stored values, fresh the defaults, and loaded reads
// the record. Each property of loaded must match source when the layout holds it and fresh when it
// does not.
TEST(ShadowLightRecords, OlderLayoutsLoadTheirFieldsAndKeepTheRest) {
    for (Encoding encoding : encodings) {
        for (const Layout& layout : layouts()) {
            SCOPED_TRACE(std::string(layout.key) + " version " + std::to_string(layout.version) +
                         " " + encodingName(encoding));
            const auto source = make(layout.key);
            perturbAll(*source);
            const auto fresh = make(layout.key);
            const auto loaded = make(layout.key);
            withReader(layoutRecord(layout, *source, encoding), encoding,
                       [&](Kyed::DemoReader& reader) {
                           loaded->readHeader(reader);
                           std::int32_t next = 0;
                           // Reading one field too few or too many would leave the reader
                           // somewhere other than at this value.
                           reader.read(next);
                           EXPECT_EQ(next, 9); // the record took no more than its own
                       });
            for (std::uint32_t i = 0; i < loaded->dynamicPropCount(); ++i) {
                // Dynamic fields are coded by their plain index, so i can be looked up in the
                // layout directly.
                Node& expected = holds(layout.fields, int(i)) ? *source : *fresh;
                EXPECT_EQ(propertyText(*loaded->dynamicProp(i)),
                          propertyText(*expected.dynamicProp(i)))
                    << "property " << i;
            }
            // -4 is the fourth static property, which no layout lists, so it is always compared
            // with the default.
            for (int field : {MapSize, OffsetFactor, DepthBlur, -4}) {
                Node& expected = holds(layout.fields, field) ? *source : *fresh;
                EXPECT_EQ(propertyText(staticOf(*loaded, field)),
                          propertyText(staticOf(expected, field)))
                    << "static " << -field - 1; // prepareBoth (-4) is never in an older record
            }
        }
    }
}

// Each layout is cut before each of its fields in turn, so a loader that ignored the end of the
// stream at any one of them would be caught.
TEST(ShadowLightRecords, CutRecordsFailWithAStreamError) {
    for (Encoding encoding : encodings) {
        for (const Layout& layout : layouts()) {
            // The full field count is left out on purpose: with keep equal to it nothing is cut,
            // and the record would load.
            for (int keep = 0; keep < int(layout.fields.size()); ++keep) {
                SCOPED_TRACE(std::string(layout.key) + " version " +
                             std::to_string(layout.version) + " cut at " + std::to_string(keep));
                // The source keeps its defaults here, because only the length of the record
                // matters.
                const auto source = make(layout.key);
                const std::string record = layoutRecord(layout, *source, encoding, keep);
                const auto loaded = make(layout.key);
                EXPECT_THROW(
                    withReader(record, encoding,
                               [&](Kyed::DemoReader& reader) { loaded->readHeader(reader); }),
                    std::runtime_error);
            }
        }
    }
}

// Blocks are mapped to the properties they were stored for: for every light, the stored index as
// it stands would give some of them to another property (the projector's version 0 linear
// attenuation to its distance), and for the directional and spot lights some to one of another
// kind.
TEST(ShadowLightRecords, BlocksOfOlderRecordsReachTheirProperties) {
    // Adds up the counts over all versions of a light, since a single version need not contain a
    // block that would go astray.
    std::map<std::string, UnmappedBlocks> unmappedOf;
    for (const Layout& layout : layouts()) {
        SCOPED_TRACE(std::string(layout.key) + " version " + std::to_string(layout.version));
        // The dynamic properties of the layout in stored order: the position in this list is the
        // index in the old record, the value is the present index. In version 0 of the directional
        // light, position 1 is the left plane; in version 1 it is the energy.
        std::vector<std::uint32_t> dynamics;
        for (int field : layout.fields) {
            if (field >= 0)
                dynamics.push_back(std::uint32_t(field));
        }
        const auto node = make(layout.key);
        const UnmappedBlocks unmapped =
            expectBlocksReachTheirProperties(*node, layout.version, dynamics);
        // The first access creates the light's entry, and later versions add to it.
        unmappedOf[layout.key].elsewhere += unmapped.elsewhere;
        unmappedOf[layout.key].otherKind += unmapped.otherKind;
    }
    // Guards the test itself: if every stored index already matched the present one, the checks
    // above would pass without any mapping. A count above 0 shows that the layouts do need it.
    for (const char* key : {"lt.dir.shadow", "lt.spot.shadow", "lt.proj.shadow"})
        EXPECT_GT(unmappedOf[key].elsewhere, 0) << key;
    for (const char* key : {"lt.dir.shadow", "lt.spot.shadow"})
        EXPECT_GT(unmappedOf[key].otherKind, 0) << key;
}

} // namespace

} // namespace shadow_light_records_test
