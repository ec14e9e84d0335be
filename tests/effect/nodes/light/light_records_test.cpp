// The records of the light and scene-state nodes: what each key saves it loads again in both
// encodings; the older layouts of every version (the fields they hold load, the rest keeps its
// default, the ambient light of an older record does not scale the ambient map); the animation
// blocks of older records reach the property they were stored for; cut records fail.

#include "tests/effect/core/node_test_support.h"
#include "tests/effect/nodes/light/light_record_support.h"
#include "tests/effect/nodes/light/light_test_support.h"

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/blocks/time_block.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/properties/abstract_color_property.h"
#include "effect/nodes/all/register_all_nodes.h"
#include "effect/nodes/light/plain_light_nodes.h"
#include "effect/nodes/light/scene_state_filter_nodes.h"
#include "gfx/binding/reference_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace light_records_test {

using namespace LightTest;
using NodeTest::nodeRecord;
using NodeTest::propertyText;
using NodeTest::readNodeRecord;

namespace {

// Round-trips light and scene-state nodes through their saved records and feeds them hand-built
// records of earlier layouts. Nodes come from one shared registry through make, perturbAll moves
// their properties off the defaults, and the resulting text or binary record is read into a second
// node for comparison. The layouts table drives both the loading test and the cut-record test,
// with layoutRecord writing the fields in stored order. Animation blocks have a table of their
// own, checked by the shared helper expectBlocksReachTheirProperties.
const Encoding encodings[] = {Encoding::Text, Encoding::Binary};

// Several spellings of node keys are listed, and the round trip runs for each of them in both
// encodings. A key added here needs its property kinds covered by the perturb below, or the test
// fails.
const char* const keys[] = {"lt.spot",       "sg-spotlight",  "lt.dir",     "sg-dir.light",
                            "lt.pt",         "sg-pt.light",   "lt.ambient", "sg.lt.amb",
                            "amb-map-scale", "amb.map.scale", "bar.envmap", "bar.refl",
                            "color-mask.scene", "lt.off",     "fog"};

std::unique_ptr<Node> make(const std::string& key) {
    // Both statics are built on the first call and live until the program ends. The pose is
    // declared first, so it exists before the registry and before the nodes are registered, and it
    // is destroyed after the registry.
    static const Ky::ReferenceDriverPose pose;
    static NodeRegistry registry;
    // Registration runs while the registry has no keys, that is on the first call; later calls
    // reuse the filled registry instead of registering the same nodes again.
    if (registry.keys().empty())
        registerAllNodes(registry);
    return registry.create(key);
}

// Changes a property to a value other than its default, of its kind and within its bounds.
void perturb(StaticProperty& property, float seed) {
    // This function hides the one of the same name in LightTest: names brought in by the using
    // directive count as global here, so the nearer declaration wins. The casts are tried in
    // order, so a property that matches both the bounded and the plain float gets the positive
    // value: seed 1 gives 2.5 there and -1.5 for a plain float. FAIL returns from this call alone,
    // so perturbAll goes on to the next property.
    if (auto* flag = dynamic_cast<BoolPropBase*>(&property))
        flag->setValue(!flag->value());
    else if (auto* bounded = dynamic_cast<BoundedFloatPropBase*>(&property))
        bounded->setValue(1.5f + seed);
    else if (auto* real = dynamic_cast<FloatPropBase*>(&property))
        real->setValue(-0.5f - seed);
    else if (auto* vector = dynamic_cast<VectorPropBase<3>*>(&property))
        vector->setValue({seed, 2, -3});
    else if (auto* colour = dynamic_cast<AbstractColorProp*>(&property))
        colour->setRgb({0.25f, 0.5f, seed / 16});
    else
        FAIL() << "a property of no known kind";
}

// The index serves as the seed, so neighbours of one kind get different values and two swapped
// fields show up in the record. For dynamic properties the seed is one higher: bounded floats at
// dynamic indices 2 and 3 become 4.5 and 5.5.
void perturbAll(Node& node) {
    for (std::uint32_t i = 0; i < node.staticPropCount(); ++i)
        perturb(*node.staticProp(i), float(i));
    for (std::uint32_t i = 0; i < node.dynamicPropCount(); ++i)
        perturb(*node.dynamicProp(i), float(i + 1));
}

// Saves a perturbed node, loads the record into a new node and saves that one again. A property
// that failed to load would keep its default, and the second record would then differ from the
// first.
TEST(LightRecords, EveryKeyLoadsWhatItSaved) {
    for (Encoding encoding : encodings) {
        for (const char* key : keys) {
            SCOPED_TRACE(std::string(key) + " " + encodingName(encoding));
            const auto saved = make(key);
            // The assertion is fatal, so a key that yields no node ends the whole test here rather
            // than dereferencing null in the next step.
            ASSERT_NE(saved, nullptr);
            perturbAll(*saved);
            saved->setName("light");
            const std::string record = nodeRecord(*saved, encoding);
            // The second node is made from the key the saved node reports, not from the listed
            // one. Where the two differ, the record still has to load into the node made from the
            // reported key.
            const auto loaded = make(saved->typeKey());
            readNodeRecord(*loaded, record, encoding, 1);
            EXPECT_STREQ(loaded->name(), "light");
            EXPECT_EQ(nodeRecord(*loaded, encoding), record);
        }
    }
}

// A field of an older layout: a dynamic property's index, or the static one.
constexpr int Static = -1;

// One earlier record format of a node. The fields are dynamic property indices, or Static for
// static property 0; -1 cannot clash with an index, since those start at zero.
struct Layout {
    const char* key;
    std::uint16_t version;
    // The order matters as much as the membership: layoutRecord writes the fields in this
    // sequence.
    std::vector<int> fields; // in stored order
};

using Spot = SpotLightNodeSlots;
using Dir = DirectionalLightNodeSlots;
using Point = PointLightNodeSlots;
using Ambient = AmbientLightNodeSlots;

// Fields join at different places from version to version. For lt.spot, version 1 inserts distance
// between energy and linearAttenuation, version 2 puts color in front, and version 3 puts the
// static property before that. A new entry is picked up by both the loading test and the
// cut-record test.
const Layout layouts[] = {
    {"lt.spot",
     0,
     {Spot::position, Spot::direction, Spot::spotExponent, Spot::cutoffAngle, Spot::energy,
      Spot::linearAttenuation, Spot::quadraticAttenuation}},
    {"lt.spot",
     1,
     {Spot::position, Spot::direction, Spot::spotExponent, Spot::cutoffAngle, Spot::energy,
      Spot::distance, Spot::linearAttenuation, Spot::quadraticAttenuation}},
    {"lt.spot",
     2,
     {Spot::color, Spot::position, Spot::direction, Spot::spotExponent, Spot::cutoffAngle,
      Spot::energy, Spot::distance, Spot::linearAttenuation, Spot::quadraticAttenuation}},
    {"lt.spot",
     3,
     {Static, Spot::color, Spot::position, Spot::direction, Spot::spotExponent, Spot::cutoffAngle,
      Spot::energy, Spot::distance, Spot::linearAttenuation, Spot::quadraticAttenuation}},
    {"lt.dir", 0, {Dir::direction}},
    {"lt.dir", 1, {Dir::direction, Dir::energy}},
    {"lt.dir", 2, {Dir::color, Dir::direction, Dir::energy}},
    {"lt.dir", 3, {Static, Dir::color, Dir::direction, Dir::energy}},
    {"lt.pt",
     0,
     {Point::position, Point::energy, Point::linearAttenuation, Point::quadraticAttenuation}},
    {"lt.pt",
     1,
     {Point::position, Point::energy, Point::distance, Point::linearAttenuation,
      Point::quadraticAttenuation}},
    {"lt.pt",
     2,
     {Point::color, Point::position, Point::energy, Point::distance, Point::linearAttenuation,
      Point::quadraticAttenuation}},
    {"lt.ambient", 0, {}},
    {"lt.ambient", 1, {Ambient::color}},
    {"lt.ambient", 2, {Ambient::color, Ambient::intensity}},
    {"lt.ambient", 3, {Static, Ambient::color, Ambient::intensity}},
    {"fog", 0, {FogNodeSlots::color, FogNodeSlots::colorScale, FogNodeSlots::density}},
    {"fog",
     1,
     {FogNodeSlots::color, FogNodeSlots::colorScale, FogNodeSlots::density, FogNodeSlots::offset}},
};

bool holds(const std::vector<int>& fields, int field) {
    return std::find(fields.begin(), fields.end(), field) != fields.end();
}

// The layout's record with the source's values, followed by an i32 that belongs to whatever comes
// next in the file; cut after `keep` fields when keep is not negative.
std::string layoutRecord(const Layout& layout, Node& source, Encoding encoding, int keep = -1) {
    // The record starts with a string and the version, followed by the fields in the layout's
    // order. The source's properties write themselves, so the values take the form the chosen
    // encoding gives them.
    return recordFrom(encoding, [&](Kyed::DemoWriter& writer) {
        writer.writeString("");
        writer.write(layout.version);
        int written = 0;
        for (int field : layout.fields) {
            // The counter moves only when a cut is asked for. With keep 0 the record ends before
            // its first field, with keep 2 after two fields. Returning here also leaves out the
            // trailing i32, which a reader could otherwise take for the missing field.
            if (keep >= 0 && written++ == keep)
                return;
            StaticProperty& property =
                field == Static ? *source.staticProp(0) : *source.dynamicProp(std::uint32_t(field));
            property.write(writer);
        }
        writer.write(std::int32_t(9));
    });
}

// Three nodes take part: a perturbed source that supplies the stored values, an untouched one that
// shows the defaults, and the one being loaded. Comparing with both tells a field that was read
// from one that was left alone.
TEST(LightRecords, OlderLayoutsLoadTheirFieldsAndKeepTheRest) {
    for (Encoding encoding : encodings) {
        for (const Layout& layout : layouts) {
            SCOPED_TRACE(std::string(layout.key) + " version " + std::to_string(layout.version) +
                         " " + encodingName(encoding));
            const auto source = make(layout.key);
            perturbAll(*source);
            const auto fresh = make(layout.key);
            const auto loaded = make(layout.key);
            withReader(layoutRecord(layout, *source, encoding), encoding,
                       [&](Kyed::DemoReader& reader) {
                           // Reading the trailing number straight after the header checks where
                           // the reader stopped. A field too many would swallow the 9, and a field
                           // too few would leave its data in front of it.
                           loaded->readHeader(reader);
                           std::int32_t next = 0;
                           reader.read(next);
                           EXPECT_EQ(next, 9); // the record took no more than its own
                       });
            for (std::uint32_t i = 0; i < loaded->dynamicPropCount(); ++i) {
                // For lt.spot version 0, distance is not among the fields, so it is compared with
                // the fresh node, while energy is compared with the perturbed source.
                const Node& expected = holds(layout.fields, int(i)) ? *source : *fresh;
                EXPECT_EQ(propertyText(*loaded->dynamicProp(i)),
                          propertyText(*const_cast<Node&>(expected).dynamicProp(i)))
                    << "property " << i;
            }
            // Without a static property there is no staticProp(0) to look at, so the remaining
            // checks are skipped.
            if (loaded->staticPropCount() == 0)
                continue;
            // Older ambient records do not scale the ambient map; other statics keep defaults.
            const bool olderAmbient = std::string(layout.key) == "lt.ambient" && layout.version < 3;
            const Node& expected = holds(layout.fields, Static) ? *source : *fresh;
            // The cast to a reference throws if static property 0 is not a boolean, so a layout
            // added for a node with another kind of static property fails here.
            const bool flag = dynamic_cast<BoolPropBase&>(*loaded->staticProp(0)).value();
            // A layout that stores the static field expects the flipped value from the source.
            // Otherwise the default is expected, except for lt.ambient below version 3, where the
            // flag must be false whatever a fresh node holds.
            EXPECT_EQ(flag, olderAmbient
                                ? false
                                : dynamic_cast<BoolPropBase&>(
                                      *const_cast<Node&>(expected).staticProp(0))
                                      .value());
        }
    }
}

// Cuts every layout before each of its fields in turn; a layout of seven fields gives cuts after 0
// to 6 of them. The complete record is left out, and lt.ambient version 0, having no fields, adds
// no case.
TEST(LightRecords, CutRecordsFailWithAStreamError) {
    for (Encoding encoding : encodings) {
        for (const Layout& layout : layouts) {
            for (int keep = 0; keep < int(layout.fields.size()); ++keep) {
                SCOPED_TRACE(std::string(layout.key) + " version " +
                             std::to_string(layout.version) + " cut at " + std::to_string(keep));
                // The source keeps its defaults, since what matters here is that data is missing,
                // not which values precede the cut.
                const auto source = make(layout.key);
                const std::string record = layoutRecord(layout, *source, encoding, keep);
                const auto loaded = make(layout.key);
                EXPECT_THROW(withReader(record, encoding,
                                        [&](Kyed::DemoReader& reader) {
                                            loaded->readHeader(reader);
                                        }),
                             std::runtime_error);
            }
        }
    }
}

// An expected mapping of stored block indices to current ones, along with the counts that would
// result if no mapping took place.
struct BlockCase {
    const char* key;
    std::uint16_t version;
    std::vector<std::uint32_t> currentIndices; // per stored index
    // Blocks counted as otherKind are counted as elsewhere too, so the second number cannot exceed
    // the first.
    UnmappedBlocks unmapped;                   // were the stored index taken as it stands
};

// Blocks are mapped to the properties they were stored for: the stored index as it stands would
// give them to another property, often of another kind.
TEST(LightRecords, BlocksOfOlderRecordsReachTheirProperties) {
    // Take lt.dir version 1, which stored direction and energy at 0 and 1; they are now at 1 and
    // 2. Unmapped, direction's block would go to color and energy's to direction, and both refuse
    // it, hence {2, 2}. In lt.pt version 0 all four blocks would go astray, but the last two would
    // land on other properties that accept them, hence {4, 2}.
    const BlockCase cases[] = {
        {"lt.spot", 0, {1, 2, 3, 4, 5, 7, 8}, {7, 2}},
        {"lt.spot", 1, {1, 2, 3, 4, 5, 6, 7, 8}, {8, 2}},
        {"lt.spot", 2, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 0}},
        {"lt.spot", 3, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 0}},
        {"lt.dir", 0, {1}, {1, 1}},
        {"lt.dir", 1, {1, 2}, {2, 2}},
        {"lt.dir", 2, {0, 1, 2}, {0, 0}},
        {"lt.pt", 0, {1, 2, 4, 5}, {4, 2}},
        {"lt.pt", 1, {1, 2, 3, 4, 5}, {5, 2}},
        {"lt.pt", 2, {0, 1, 2, 3, 4, 5}, {0, 0}},
        {"lt.ambient", 1, {0, 1}, {0, 0}},
        {"fog", 0, {0, 1, 2, 3}, {0, 0}},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " version " + std::to_string(c.version));
        const auto node = make(c.key);
        // The helper's last argument keeps its default, so the index just past the list must also
        // be refused with an exception. A list that is too short therefore fails as well as one
        // with a wrong entry.
        const UnmappedBlocks unmapped =
            expectBlocksReachTheirProperties(*node, c.version, c.currentIndices);
        EXPECT_EQ(unmapped.elsewhere, c.unmapped.elsewhere);
        EXPECT_EQ(unmapped.otherKind, c.unmapped.otherKind);
    }
}

} // namespace

} // namespace light_records_test
