// The light-ray nodes without a context: keys, labels, shapes, defaults and their creators'
// requirement; what each saves it loads again; the version 0 layouts (their fields load, the rest
// keeps its default, cut records fail, the spot rays' blocks reach their properties); and what
// the nodes work out before drawing: the light they choose among the slots, the slice count by
// parity, the unit disc, the frustum corners of spots and projectors and the program file of
// each configuration.

#include "tests/effect/core/node_test_support.h"
#include "tests/effect/nodes/light/light_record_support.h"
#include "tests/effect/nodes/light/light_test_support.h"
#include "tests/effect/nodes/light/ray_light_stubs.h"

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/blocks/time_block.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/math/matrix4.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/scene/shadow_map_light_state.h"
#include "effect/nodes/light/light_ray_geometry.h"
#include "effect/nodes/light/light_ray_nodes.h"
#include "gfx/binding/reference_driver.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace light_ray_nodes_test {

using namespace LightTest;
using NodeTest::nodeRecord;
using NodeTest::propertyText;
using NodeTest::readNodeRecord;

namespace {

using Point = VariancePointRayNodeSlots;
using Spot = SpotProjectorRayNodeSlots;
using Config = SpotProjectorRayNode::Configuration;

// The record tests run through both encodings, as a field order or size that works in one need not
// work in the other.
const Encoding encodings[] = {Encoding::Text, Encoding::Binary};

// A node is made from its registering function and key alone, so a test can run over both node
// types without naming their classes.
struct Shape {
    void (*registerNodes)(NodeRegistry&);
    const char* key;
    const char* label;
    std::uint32_t statics, dynamics;
};

const Shape shapes[] = {
    {registerVariancePointRayNode, "ray.pt2", "ray.pt", 3, 5},
    {registerSpotProjectorRayNode, "ray.proj2", "rays", 4, 5},
};

// Makes a node through the registry, as a loader would, so its creator's check for the needed
// features runs too. Both statics are set up on the first call and stay for the rest of the run;
// the driver pose comes first so that it is in place before the first create.
std::unique_ptr<Node> make(const std::string& key) {
    static const Ky::ReferenceDriverPose pose;
    static NodeRegistry registry;
    // The registry is filled on the first call only; later calls find its keys and go straight to
    // create.
    if (registry.keys().empty()) {
        for (const Shape& shape : shapes)
            shape.registerNodes(registry);
    }
    return registry.create(key);
}

// Each shape gets a fresh registry, so that the list of keys shows exactly what its one
// registering function adds. The properties have empty names, so callers have to find them by
// index.
TEST(LightRayNodes, KeysLabelsShapesAndNoCategory) {
    const Ky::ReferenceDriverPose driver;
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.label);
        NodeRegistry registry;
        shape.registerNodes(registry);
        EXPECT_EQ(registry.keys(), std::vector<std::string>{shape.key});
        EXPECT_TRUE(registry.categories().empty());
        const auto node = registry.create(shape.key);
        ASSERT_NE(node, nullptr);
        EXPECT_STREQ(node->label(), shape.label);
        EXPECT_STREQ(node->typeKey(), shape.key);
        EXPECT_EQ(node->formatVersion(), 1);
        EXPECT_EQ(node->inputCount(), 0u);
        ASSERT_EQ(node->staticPropCount(), shape.statics);
        ASSERT_EQ(node->dynamicPropCount(), shape.dynamics);
        for (std::uint32_t i = 0; i < shape.statics; ++i)
            EXPECT_STREQ(node->staticProp(i)->name(), "");
        for (std::uint32_t i = 0; i < shape.dynamics; ++i)
            EXPECT_STREQ(node->dynamicProp(i)->name(), "");
    }
}

// Registering works on any driver; the version is checked when a node is created. The features are
// a copy of the reference driver's with nothing but the version lowered to 2.0, so the version
// alone can be the reason for the refusal.
TEST(LightRayNodes, CreatorsNeedOpenGl21) {
    Ky::GlFeatures gl20 = Ky::GlFeatures::fromStrings(Ky::referenceDriverStrings());
    gl20.version = {2, 0, 0};
    const Ky::GlFeatureOverride pose(gl20);
    for (const Shape& shape : shapes) {
        NodeRegistry registry;
        shape.registerNodes(registry);
        try {
            // If create returns, the next line records the failure and the loop goes on to the
            // other shape. An exception of another type is not caught here and fails the test by
            // itself.
            registry.create(shape.key);
            ADD_FAILURE() << shape.key << " made without OpenGL 2.1";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Missing required features: OpenGL version >= 2.1.0");
        }
    }
}

// Reads an integer from whichever of three property kinds holds it, so the tests need not know
// which. The last cast is to a reference and throws std::bad_cast for a property that is none of
// them.
std::int32_t intOf(StaticProperty& property) {
    if (auto* bounded = dynamic_cast<BoundedIntPropBase*>(&property))
        return bounded->value();
    if (auto* choice = dynamic_cast<EnumProp*>(&property))
        return choice->value();
    return dynamic_cast<IntPropBase&>(property).value();
}

// Defaults matter beyond a new node: a field that a version 0 record does not store keeps the
// value checked here.
TEST(LightRayNodes, Defaults) {
    const auto point = make("ray.pt2");
    EXPECT_EQ(intOf(*point->staticProp(Point::lightIndex)), 0);
    EXPECT_EQ(intOf(*point->staticProp(Point::segments)), 16);
    EXPECT_EQ(dynamic_cast<BoundedIntPropBase&>(*point->staticProp(Point::segments)).minimum(), 3);
    EXPECT_EQ(dynamic_cast<BoundedIntPropBase&>(*point->staticProp(Point::segments)).maximum(),
              128);
    EXPECT_EQ(intOf(*point->staticProp(Point::falloff)), 4);
    EXPECT_EQ(dynamic_cast<FloatPropBase&>(*point->dynamicProp(Point::intensity)).value(), 1.0f);
    EXPECT_EQ(dynamic_cast<FloatPropBase&>(*point->dynamicProp(Point::radius)).value(), 1.0f);
    EXPECT_EQ(dynamic_cast<FloatPropBase&>(*point->dynamicProp(Point::power)).value(), 2.0f);
    EXPECT_EQ(intOf(*point->dynamicProp(Point::slices)), 32);
    EXPECT_EQ(dynamic_cast<BoundedIntPropBase&>(*point->dynamicProp(Point::slices)).maximum(),
              4096);
    EXPECT_EQ(intOf(*point->dynamicProp(Point::sliceParity)), 0);

    const auto spot = make("ray.proj2");
    EXPECT_EQ(intOf(*spot->staticProp(Spot::lightIndex)), 0);
    EXPECT_EQ(intOf(*spot->staticProp(Spot::slices)), 128);
    EXPECT_EQ(dynamic_cast<BoundedIntPropBase&>(*spot->staticProp(Spot::slices)).minimum(), 2);
    EXPECT_EQ(dynamic_cast<BoundedIntPropBase&>(*spot->staticProp(Spot::slices)).maximum(), 8192);
    EXPECT_EQ(intOf(*spot->staticProp(Spot::falloff)), 2);
    EXPECT_FALSE(dynamic_cast<BoolPropBase&>(*spot->staticProp(Spot::showFrustum)).value());
    EXPECT_TRUE(dynamic_cast<BoolPropBase&>(*spot->dynamicProp(Spot::shadowed)).value());
    EXPECT_EQ(dynamic_cast<FloatPropBase&>(*spot->dynamicProp(Spot::nearDistance)).value(), 0.0f);
    EXPECT_EQ(dynamic_cast<FloatPropBase&>(*spot->dynamicProp(Spot::farDistance)).value(), 1.0f);
    EXPECT_EQ(dynamic_cast<FloatPropBase&>(*spot->dynamicProp(Spot::power)).value(), 2.0f);
}

// Changes a property to a value other than its default, of its kind and within its bounds.
void perturb(StaticProperty& property, float seed) {
    // The values differ from the defaults checked above: minimum + 5 gives 8 segments instead of
    // 16 and 7 slices instead of 128, choice 1 is neither 0, 2 nor 4, and the floats are negative.
    // The seed sets floats of one node apart, so that two fields loaded in swapped order are
    // noticed. A new property kind needs its own branch here, or FAIL stops the test.
    if (auto* flag = dynamic_cast<BoolPropBase*>(&property))
        flag->setValue(!flag->value());
    else if (auto* count = dynamic_cast<BoundedIntPropBase*>(&property))
        count->setValue(count->minimum() + 5);
    else if (auto* choice = dynamic_cast<EnumProp*>(&property))
        choice->setValue(1);
    else if (auto* number = dynamic_cast<IntPropBase*>(&property))
        number->setValue(-3);
    else if (auto* real = dynamic_cast<FloatPropBase*>(&property))
        real->setValue(-0.5f - seed);
    else
        FAIL() << "a property of no known kind";
}

// Dynamic property i gets the seed i + 1, so its float, if it is one, becomes -1.5 - i: -1.5 for
// the first, -2.5 for the second.
void perturbAll(Node& node) {
    for (std::uint32_t i = 0; i < node.staticPropCount(); ++i)
        perturb(*node.staticProp(i), float(i));
    for (std::uint32_t i = 0; i < node.dynamicPropCount(); ++i)
        perturb(*node.dynamicProp(i), float(i + 1));
}

// Saves a changed node, loads the record into a fresh one and saves that again. Equal records mean
// that no stored value was lost or moved. What is never written would go unnoticed, so the name is
// checked on its own.
TEST(LightRayNodes, EachLoadsWhatItSaved) {
    for (Encoding encoding : encodings) {
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(std::string(shape.key) + " " + encodingName(encoding));
            const auto saved = make(shape.key);
            perturbAll(*saved);
            saved->setName("rays");
            const std::string record = nodeRecord(*saved, encoding);
            const auto loaded = make(shape.key);
            // The last argument is the format version, 1 for both nodes as the shapes test checks;
            // a new version has to be followed here.
            readNodeRecord(*loaded, record, encoding, 1);
            EXPECT_STREQ(loaded->name(), "rays");
            EXPECT_EQ(nodeRecord(*loaded, encoding), record);
        }
    }
}

// A field of the version 0 layouts: a static property (negative: -1 - index) or a dynamic one.
constexpr int staticField(std::uint32_t index) {
    // The shift by 1 keeps the two kinds apart: static 0 becomes -1 and static 3 becomes -4, while
    // 0 and up stay free for dynamic properties. A plain minus sign would make static 0 and
    // dynamic 0 the same number.
    return -1 - int(index);
}

// The fields are listed in the order in which the old record stores them, which need not be the
// order of the properties today.
struct Layout {
    const char* key;
    std::vector<int> fields; // in stored order
};

// Version 0 lacks one property of each node: the point rays' sliceParity and the spot rays'
// shadowed. In the point record the slices, now a dynamic property, stand between two static ones,
// so the statics cannot simply be read first. These lists describe files already written and must
// not follow later changes to the nodes.
const Layout versionZero[] = {
    {"ray.pt2",
     {staticField(Point::lightIndex), Point::slices, staticField(Point::segments),
      staticField(Point::falloff), Point::intensity, Point::radius, Point::power}},
    {"ray.proj2",
     {staticField(Spot::lightIndex), staticField(Spot::slices), staticField(Spot::falloff),
      staticField(Spot::showFrustum), Spot::intensity, Spot::nearDistance, Spot::farDistance,
      Spot::power}},
};

// Undoes staticField: -1 - (-4) is static property 3, while 0 and up are dynamic indices as they
// stand.
StaticProperty& fieldOf(Node& node, int field) {
    return field < 0 ? *node.staticProp(std::uint32_t(-1 - field))
                     : *node.dynamicProp(std::uint32_t(field));
}

// The layout's record with the source's values, followed by an i32 that belongs to whatever comes
// next in the file; cut after `keep` fields when keep is not negative.
std::string layoutRecord(const Layout& layout, Node& source, Encoding encoding, int keep = -1) {
    // The fields follow a string and the 16-bit version number 0, which makes the node take its
    // old loading path.
    return recordFrom(encoding, [&](Kyed::DemoWriter& writer) {
        writer.writeString("");
        writer.write(std::uint16_t(0));
        int written = 0;
        for (int field : layout.fields) {
            // The count is compared before it goes up, so keep = 2 writes two fields and stops at
            // the third, and keep = 0 writes none. The return also leaves out the closing i32,
            // whose bytes could otherwise be read as the missing field.
            if (keep >= 0 && written++ == keep)
                return;
            fieldOf(source, field).write(writer);
        }
        writer.write(std::int32_t(9));
    });
}

// Three nodes are at work: the source with changed values, a fresh one for the defaults, and the
// loaded one, whose every property has to match one of the other two.
TEST(LightRayNodes, VersionZeroRecordsLoadTheirFieldsAndKeepTheRest) {
    for (Encoding encoding : encodings) {
        for (const Layout& layout : versionZero) {
            SCOPED_TRACE(std::string(layout.key) + " " + encodingName(encoding));
            const auto source = make(layout.key);
            perturbAll(*source);
            const auto fresh = make(layout.key);
            const auto loaded = make(layout.key);
            withReader(layoutRecord(layout, *source, encoding), encoding,
                       [&](Kyed::DemoReader& reader) {
                           loaded->readHeader(reader);
                           // Reads the number placed after the record. If the node read a field
                           // too many or too few, the reader would stand elsewhere and not find
                           // the 9.
                           std::int32_t next = 0;
                           reader.read(next);
                           EXPECT_EQ(next, 9); // the record took no more than its own
                       });
            // Runs over all properties in the numbering of staticField. For ray.proj2 with 4
            // static and 5 dynamic ones that is -4 to 4: the static ones from the last to the
            // first, then the dynamic ones.
            for (int field = -int(loaded->staticPropCount()); field < int(loaded->dynamicPropCount());
                 ++field) {
                // A field in the layout must have come from the record, and any other must still
                // have its default, so a property added later is covered without a change here.
                const bool stored =
                    std::find(layout.fields.begin(), layout.fields.end(), field) !=
                    layout.fields.end();
                Node& expected = stored ? *source : *fresh;
                EXPECT_EQ(propertyText(fieldOf(*loaded, field)),
                          propertyText(fieldOf(expected, field)))
                    << "field " << field;
            }
        }
    }
}

// Cuts the record before each field in turn, from no field at all to all but the last. A node that
// took its default for a missing field would load half a record without a word; it has to throw
// instead.
TEST(LightRayNodes, CutVersionZeroRecordsFailWithAStreamError) {
    for (Encoding encoding : encodings) {
        for (const Layout& layout : versionZero) {
            for (int keep = 0; keep < int(layout.fields.size()); ++keep) {
                SCOPED_TRACE(std::string(layout.key) + " cut at " + std::to_string(keep));
                const auto source = make(layout.key);
                const auto loaded = make(layout.key);
                EXPECT_THROW(withReader(layoutRecord(layout, *source, encoding, keep), encoding,
                                        [&](Kyed::DemoReader& reader) {
                                            loaded->readHeader(reader);
                                        }),
                             std::runtime_error);
            }
        }
    }
}

// Blocks are mapped to the properties they were stored for: the stored index as it stands would
// give the spot rays' blocks to another property, the first to `shadowed`, a bool. The point
// rays' version 0 properties are the current ones' start, so their blocks keep their index (and
// one beyond them reaches `slices`).
TEST(LightRayNodes, BlocksOfVersionZeroRecordsReachTheirProperties) {
    // `dynamics` lists the property that each stored block belongs to, by its old index.
    // `unmapped` tells what would happen without the mapping: for the spot rays all 4 blocks would
    // land on another property, 1 of them on one of another kind; for the point rays none would.
    const struct {
        const char* key;
        std::vector<std::uint32_t> dynamics;
        bool beyondRefused;
        UnmappedBlocks unmapped;
    } cases[] = {
        {"ray.pt2", {Point::intensity, Point::radius, Point::power}, false, {0, 0}},
        {"ray.proj2",
         {Spot::intensity, Spot::nearDistance, Spot::farDistance, Spot::power},
         true,
         {4, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const auto node = make(c.key);
        // The 0 is the format version of the record. The helper checks the mapping itself and
        // returns the counts for the unmapped case, which show that the mapping makes a difference
        // for the spot rays.
        const UnmappedBlocks unmapped =
            expectBlocksReachTheirProperties(*node, 0, c.dynamics, c.beyondRefused);
        EXPECT_EQ(unmapped.elsewhere, c.unmapped.elsewhere);
        EXPECT_EQ(unmapped.otherKind, c.unmapped.otherKind);
    }
}

// ---- Light selection ----

TEST(LightRaySelection, CandidateIndicesWrapBothWays) {
    // The index counts candidates, not slots. Here the candidates are in slots 1 and 4; the plain
    // lights in 0 and 2 and the empty slot 3 are passed over.
    VariancePointStub first;
    VariancePointStub second;
    SpotLightState plainSpot;
    PointLightState plainPoint;
    SceneState state;
    state.lights[0] = &plainPoint;
    state.lights[1] = &first;
    state.lights[2] = &plainSpot;
    state.lights[4] = &second;
    // With two candidates even indices give slot 1 and odd ones slot 4, below zero as well: -1 is
    // the last candidate and -3 is the same again. The remainder in C++ keeps the sign of the
    // index, so a bare % would give -1 here. INT_MIN is even and has no positive counterpart, so
    // taking its absolute value would overflow.
    const struct {
        std::int32_t index;
        int slot;
    } cases[] = {{0, 1}, {1, 4}, {2, 1}, {-1, 4}, {-2, 1}, {-3, 4}, {INT_MIN, 1}, {INT_MAX, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(rayLightSlot(state, isPointRayCandidate, c.index), c.slot) << c.index;
    // INT_MIN among three: 2^31 mod 3 is 2, one before the end.
    VariancePointStub third;
    state.lights[7] = &third;
    EXPECT_EQ(rayLightSlot(state, isPointRayCandidate, INT_MIN), 4);
    EXPECT_EQ(chosenCandidate(INT_MIN, 3), 1);
    // With no candidates there is nothing to divide by, so the answer has to be -1 before any
    // remainder is taken. The caller passes the same -1 on as its slot.
    EXPECT_EQ(chosenCandidate(5, 0), -1);
    // No candidate at all.
    EXPECT_EQ(rayLightSlot(SceneState(), isPointRayCandidate, 0), -1);
}

// The choice goes by the type of the light state. A light needs a shadow map to be shown at all,
// which is why the plain spot and projector match neither node, and the variance projector is the
// one that both accept.
TEST(LightRaySelection, WhichLightsEachNodeShows) {
    const ShadowMapLightState<SpotLightState> shadowSpot;
    const ShadowMapLightState<ProjectorLightState> shadowProjector;
    const ShadowMapLightState<DirLightState> shadowDirectional;
    const VarianceSpotStub varianceSpot;
    const VarianceProjectorStub varianceProjector;
    const VariancePointStub variancePoint;
    const SpotLightState plainSpot;
    const ProjectorLightState plainProjector;
    const struct {
        const SceneSource::LightState* light;
        bool point, spotProjector;
        const char* what;
    } cases[] = {
        {&shadowSpot, false, true, "depth-shadow spot"},
        {&shadowProjector, false, true, "depth-shadow projector"},
        {&shadowDirectional, false, false, "depth-shadow directional"},
        {&varianceSpot, false, true, "variance spot"},
        {&varianceProjector, true, true, "variance projector (a point light)"},
        {&variancePoint, true, false, "variance point"},
        {&plainSpot, false, false, "plain spot"},
        {&plainProjector, false, false, "plain projector"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isPointRayCandidate(*c.light), c.point) << c.what;
        EXPECT_EQ(isSpotProjectorRayCandidate(*c.light), c.spotProjector) << c.what;
    }
}

// Parity 0 makes the count odd by taking one away, 32 to 31, and parity 1 makes it even by adding
// one, 7 to 8. A count that already fits stays, and so does every count under any other parity
// value, 2, 3 or -1. A single slice therefore never becomes none: 1 stays 1 or turns into 2.
TEST(LightRayGeometry, SliceCountsByParity) {
    const struct {
        std::int32_t slices, parity, count;
    } cases[] = {{32, 0, 31}, {32, 1, 32}, {32, 2, 32}, {7, 0, 7},  {7, 1, 8},
                 {7, 2, 7},   {1, 0, 1},   {1, 1, 2},   {32, 3, 32}, {32, -1, 32}};
    for (const auto& c : cases)
        EXPECT_EQ(sliceCountForParity(c.slices, c.parity), c.count) << c.slices << " " << c.parity;
}

// The disc is a triangle fan: the centre, then segments + 1 points round the rim, the last one
// meeting the first. That makes segments + 2 vertices of two floats, 36 floats for 16 segments,
// and the caller has to provide that much room.
TEST(LightRayGeometry, TheUnitDisc) {
    for (std::int32_t segments : {3, 16, 128}) {
        SCOPED_TRACE(segments);
        // No coordinate of the unit disc can be -7, so a vertex that was not written shows up in
        // the comparisons below.
        std::vector<float> fan(std::size_t(2 * (segments + 2)), -7.0f);
        unitFanVertices(segments, fan.data());
        EXPECT_EQ(fan[0], 0.0f);
        EXPECT_EQ(fan[1], 0.0f);
        EXPECT_EQ(fan[2], 1.0f); // vertex 1 exactly (1, 0)
        EXPECT_EQ(fan[3], 0.0f);
        // The step is rounded to float first and widened again for each angle. The exact
        // comparisons below depend on this order; working it out in double throughout could change
        // the last bit.
        const float step = 6.2831855f / float(segments);
        for (std::int32_t k = 0; k <= segments; ++k) {
            const double angle = double(k) * double(step);
            // Rim point k has its x at 2 + 2k and its y right after it, behind the two floats of
            // the centre.
            EXPECT_EQ(fan[std::size_t(2 + 2 * k)], float(std::cos(angle)));
            EXPECT_EQ(fan[std::size_t(3 + 2 * k)], float(std::sin(angle)));
        }
        // This is the x of the last rim point, k = segments. It is near 1 but not always exactly
        // 1, because the rounded step times the segment count need not be a full turn.
        EXPECT_NEAR(fan[std::size_t(2 * segments + 2)], 1.0f, 1e-6f); // closed round
    }
}

// The 24 floats are eight corners of x, y and z, the four near ones before the four far ones.
// Dividing the index by 3 names the corner in the message.
void expectCorners(const float (&actual)[24], const std::vector<float>& expected) {
    for (int i = 0; i < 24; ++i)
        EXPECT_NEAR(actual[i], expected[std::size_t(i)], 1e-5f) << "corner " << i / 3;
}

// The corners are those of the square pyramid around the cone, cut at the near and the far
// distance. Each four go round in the same order: (+, +), (-, +), (-, -), (+, -).
TEST(LightRayGeometry, SpotCornersFollowTheCone) {
    RayLightState<ShadowMapLightState<SpotLightState>> spot;
    spot.setSpotCosCutoff(std::sqrt(0.5f)); // 45 degrees: half extent = distance
    float corners[24];
    ASSERT_TRUE(lightFrustumCorners(spot, 1, 3, corners));
    // At 45 degrees the tangent is 1, so the half extent is 1 at distance 1 and 3 at distance 3.
    // The light looks down its own -z axis, which makes the z values -1 and -3.
    expectCorners(corners, {1, 1,  -1, -1, 1,  -1, -1, -1, -1, 1, -1, -1,
                            3, 3,  -3, -3, 3,  -3, -3, -3, -3, 3, -3, -3});
    // Moved into eye space by the light-to-eye matrix.
    RayLightState<ShadowMapLightState<SpotLightState>> moved;
    moved.setSpotCosCutoff(0.5f); // 60 degrees: tan = sqrt(3)
    Matrix4 lightToEye = identityMatrix4;
    // The matrix is stored column by column, so elements 12 to 14 are the translation; this one
    // moves the light by 10 in x and by -2 in z.
    lightToEye[12] = 10;
    lightToEye[14] = -2;
    moved.setLightToEye(lightToEye);
    ASSERT_TRUE(lightFrustumCorners(moved, 0, 1, corners));
    const float t = std::sqrt(3.0f);
    // At near distance 0 the four near corners fall together in the light's place, (10, 0, -2).
    // The far ones are at z = -2 - 1 = -3 and reach sqrt(3) to each side of x = 10.
    expectCorners(corners, {10, 0,  -2, 10,     0,  -2, 10,     0,  -2, 10,     0,  -2,
                            10 + t, t, -3, 10 - t, t, -3, 10 - t, -t, -3, 10 + t, -t, -3});
    // A cut-off cosine of 0 opens the cone without bound.
    spot.setSpotCosCutoff(0);
    EXPECT_FALSE(lightFrustumCorners(spot, 1, 3, corners));
    // A spot that tells no frame.
    const ShadowMapLightState<SpotLightState> frameless;
    EXPECT_FALSE(lightFrustumCorners(frameless, 1, 3, corners));
}

// Whether the point lies on the inner side of every plane and within the sphere of the bounds.
bool withinBounds(const Util::SliceBounds& bounds, const double p[3]) {
    // Plane values above 0 are outside and a point exactly on a plane is inside. There is no
    // tolerance, so any slack must already be in the bounds. With no planes and no sphere every
    // point passes.
    for (int i = 0; i < bounds.planeCount; ++i) {
        const float* plane = bounds.planes[i];
        if (plane[0] * p[0] + plane[1] * p[1] + plane[2] * p[2] + plane[3] > 0)
            return false;
    }
    // A radius of 0 means that there is no sphere, not that it has shrunk to a point.
    if (bounds.radius <= 0)
        return true;
    const double d[3] = {p[0] - bounds.centre[0], p[1] - bounds.centre[1], p[2] - bounds.centre[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) <= bounds.radius;
}

TEST(LightRayGeometry, AFrameHoldsTheConeWhenItIsThePyramidRoundIt) {
    // A spot at (1, 2, -3) shining down -y; its frame looks down its own -z axis.
    const Matrix4 down = {-1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 2, -3, 1};
    const float c = std::cos(0.3f);
    const float s = std::sin(0.3f);
    const Matrix4 roll = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The x axis turned 0.01 towards z: every axis keeps its length and z stays along the
    // direction, so only the right angle between x and z tells it apart.
    const float towardsZ = std::sin(0.01f);
    const Matrix4 xLeaningToZ = {std::cos(0.01f), 0, towardsZ, 0, 0, 1, 0, 0, 0, 0, 1, 0,
                                 0,               0, 0,        1};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The spot direction is stored against the beam, so a spot shining down -y has the direction
    // (0, 1, 0), which is also the z axis of `down`. Turning the frame about that axis or scaling
    // all axes alike leaves the pyramid around the cone; the rows with false each break one
    // condition. The direction (0.01, 0.99995, 0) still has length 1 to within float rounding, so
    // it is refused for its lean alone.
    const struct {
        const char* what;
        Matrix4 frame;
        Kyen::Vec3 direction;
        bool holds;
    } cases[] = {
        {"its own frame", down, {0, 1, 0}, true},
        {"rolled about its axis", product(down, roll), {0, 1, 0}, true},
        {"scaled alike", product(down, scaleMatrix(2, 2, 2)), {0, 1, 0}, true},
        {"leaning 0.01 away", down, {0.01f, 0.99995f, 0}, false},
        {"its place moved", product(translationMatrix(0, 0, 0.01f), down), {0, 1, 0}, false},
        {"scaled across", product(down, scaleMatrix(1, 1.5f, 1)), {0, 1, 0}, false},
        {"sheared", product(down, {1, 0, 0, 0, 0.2f, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
         {0, 1, 0},
         false},
        {"its x axis leaning towards z", product(down, xLeaningToZ), {0, 1, 0}, false},
        {"a direction twice as long", down, {0, 2, 0}, false},
        {"a frame not a number", product(down, scaleMatrix(nan, 1, 1)), {0, 1, 0}, false},
    };
    // The position is fixed at the place that `down` has in its last column. The moved frame
    // differs from it by just 0.01 in z, which already has to be refused.
    for (const auto& k : cases) {
        RayLightState<ShadowMapLightState<SpotLightState>> spot;
        spot.setPosition({1, 2, -3});
        spot.setSpotDirection(k.direction);
        spot.setLightToEye(k.frame);
        EXPECT_EQ(frameHoldsCone(spot), k.holds) << k.what;
    }
    // No frame, or not a spot.
    SpotLightState plain;
    // The plain spot has no frame to compare and the projector has no cone, so the answer is false
    // for both and not an error.
    EXPECT_FALSE(frameHoldsCone(plain));
    ShadowMapLightState<ProjectorLightState> projector;
    EXPECT_FALSE(frameHoldsCone(projector));
}

TEST(LightRayGeometry, SpotBoundsHoldTheConeWithinReachAndCutWhatLiesOutside) {
    // A 20 degree spot at (1, 2, -3) whose beam runs along (0, -0.6, -0.8), the reversed
    // direction stored twice as long as a unit: the bounds follow the cosine the shader compares.
    SpotLightState spot;
    // The stored direction has length sqrt(1.44 + 2.56) = 2, and the cutoff below is doubled to
    // match. The dot product with a unit vector towards the light is then 2 cos(angle), so
    // comparing it with 2 cos(20 degrees) still gives a 20 degree cone. Normalising only one of
    // the two would change the angle.
    spot.setPosition({1, 2, -3});
    spot.setSpotDirection({0, 1.2f, 1.6f});
    const double halfAngle = 20 * 3.14159265358979 / 180;
    spot.setSpotCosCutoff(float(2 * std::cos(halfAngle)));
    const Util::SliceBounds bounds = spotRayBounds(spot, 4, true);
    ASSERT_EQ(bounds.planeCount, Util::SliceBounds::maxPlanes);
    // The sphere is a thousandth larger than the reach, 4.004 for 4, so that rounding does not cut
    // points at its very end.
    EXPECT_FLOAT_EQ(bounds.radius, 4 * 1.001f);
    const double axis[3] = {0, -0.6, -0.8};
    // Together with the axis these two form a right-angled set of unit vectors: (0, 0.8, -0.6)
    // times (0, -0.6, -0.8) is -0.48 + 0.48 = 0. Every direction around the beam can be built from
    // them.
    const double across[2][3] = {{1, 0, 0}, {0, 0.8, -0.6}};
    // Goes round the beam in steps of 5 degrees, because a few flat planes stand in for a round
    // cone and a gap could lie at any turn.
    for (int turn = 0; turn < 360; turn += 5) {
        const double phi = turn * 3.14159265358979 / 180;
        // Gives the point at this angle from the beam and this distance from the light, on the
        // side that phi names, and then moves it to the light's place.
        const auto pointAt = [&](double angle, double distance, double out[3]) {
            for (int i = 0; i < 3; ++i) {
                const double side = std::cos(phi) * across[0][i] + std::sin(phi) * across[1][i];
                out[i] = distance * (std::cos(angle) * axis[i] + std::sin(angle) * side);
            }
            out[0] += 1;
            out[1] += 2;
            out[2] -= 3;
        };
        double p[3];
        for (double distance : {0.0, 1e-5, 0.5, 3.999}) {
            // The angle halfAngle lies on the cone itself, where the planes come closest, and must
            // still count as inside. The tiny distances test the same right at the tip, where
            // rounding weighs most against the size of the cone.
            for (double angle : {0.0, halfAngle / 2, halfAngle}) {
                pointAt(angle, distance, p);
                EXPECT_TRUE(withinBounds(bounds, p)) << turn << " " << angle << " " << distance;
            }
        }
        // Out of the cone, beyond the reach, behind the light.
        pointAt(halfAngle + 0.05, 2, p);
        // The point is 2 away, well inside the sphere, so the planes alone must refuse it. The
        // margin of 0.05, almost 3 degrees, also limits how far the corners between two planes may
        // stick out of the cone.
        EXPECT_FALSE(withinBounds(bounds, p)) << turn;
        pointAt(0, 4.1, p);
        // This point is on the axis, inside all planes, so only the sphere can refuse it.
        EXPECT_FALSE(withinBounds(bounds, p)) << turn;
        pointAt(3.14159265358979, 1, p);
        // An angle of half a turn puts the point behind the light at distance 1, within the
        // sphere, so here it is again up to the planes.
        EXPECT_FALSE(withinBounds(bounds, p)) << turn;
    }
    // No sphere where the colour does not fade out, no bounds for anything but a spot or for a
    // cone too wide.
    EXPECT_EQ(spotRayBounds(spot, 4, false).radius, 0);
    const ShadowMapLightState<ProjectorLightState> projector;
    const Util::SliceBounds none = spotRayBounds(projector, 4, true);
    EXPECT_EQ(none.planeCount, 0);
    EXPECT_EQ(none.radius, 0);
    // With a direction of length 2 this is a cosine of 0.005, an angle of about 89.7 degrees,
    // which is nearly a half space.
    spot.setSpotCosCutoff(0.01f);
    EXPECT_EQ(spotRayBounds(spot, 4, true).planeCount, 0);
    // The cutoff goes back up first, since the wide cone above already gives no planes and would
    // hide the effect of the position.
    spot.setSpotCosCutoff(0.9f);
    spot.setPosition({std::numeric_limits<float>::quiet_NaN(), 0, 0});
    const Util::SliceBounds nowhere = spotRayBounds(spot, 4, true);
    // A comparison with NaN is false, so withinBounds would find no point outside such planes, but
    // none inside such a sphere either. Bounds that hold nothing back are the answer here, with
    // both counts at 0.
    EXPECT_EQ(nowhere.planeCount, 0);
    EXPECT_EQ(nowhere.radius, 0);
}

// The field of view is the full vertical angle and the aspect widens x alone. At distance 2 the
// half height is 2 * 0.5 = 1 and the half width 1 * 2 = 2; at distance 4 they are 2 and 4.
TEST(LightRayGeometry, ProjectorCornersFollowFieldOfViewAndAspect) {
    ShadowMapLightState<ProjectorLightState> projector;
    projector.setFieldOfView(2 * std::atan(0.5f)); // tan of half = 0.5
    projector.setAspect(2);
    float corners[24];
    ASSERT_TRUE(lightFrustumCorners(projector, 2, 4, corners));
    expectCorners(corners, {2, 1,  -2, -2, 1,  -2, -2, -1, -2, 2, -1, -2,
                            4, 2,  -4, -4, 2,  -4, -4, -2, -4, 4, -2, -4});
}

// The first value of a configuration decides first: when it is false the plain file is used,
// whatever the second says. When it is true, the second picks the variance file or the other one.
// The third chooses between spot and projector in every case.
TEST(LightRayGeometry, ProgramFilePerConfiguration) {
    const struct {
        Config configuration;
        const char* file;
    } cases[] = {
        {{false, false, true, 0}, "ray-spot-plain.mf"},
        {{false, true, true, 0}, "ray-spot-plain.mf"},
        {{false, false, false, 0}, "ray-projector-plain.mf"},
        {{false, true, false, 0}, "ray-projector-plain.mf"},
        {{true, true, true, 0}, "ray-spot-variance.mf"},
        {{true, true, false, 0}, "ray-projector-variance.mf"},
        {{true, false, true, 0}, "ray-spot.mf"},
        {{true, false, false, 0}, "ray-projector.mf"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(SpotProjectorRayNode::programFile(c.configuration), c.file);
}

} // namespace

} // namespace light_ray_nodes_test
