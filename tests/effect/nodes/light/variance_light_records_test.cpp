// The variance lights without a context: their keys, labels, shapes and category; their creators'
// requirement; defaults, clear values and the matrices of their map passes; the map and blur
// sizes their settings give; what each saves it loads again in both encodings; the older layouts
// of every version (the fields they hold load, the rest keeps its default); the animation blocks
// of older records reach the property they were stored for; cut records fail.

#include "tests/effect/core/node_test_support.h"
#include "tests/effect/nodes/light/light_record_support.h"
#include "tests/effect/nodes/light/light_test_support.h"
#include "tests/effect/nodes/light/variance_light_layouts.h"

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/blocks/time_block.h"
#include "effect/core/blur/blur_passes.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/math/vector_transforms.h"
#include "effect/core/util/target_size.h"
#include "effect/nodes/light/variance_light_nodes.h"
#include "effect/nodes/light/variance_point_light_node.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/reference_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace variance_light_records_test {

using namespace LightTest;
using NodeTest::nodeRecord;
using NodeTest::propertyText;
using NodeTest::readNodeRecord;
using namespace VarianceLightLayouts;

namespace {

// Each record test runs once for every entry, since the text and the binary form are written and
// read separately and a layout can hold in one and fail in the other.
const Encoding encodings[] = {Encoding::Text, Encoding::Binary};

using Dir = VarianceDirLightNodeSlots;
using Spot = VarianceSpotLightNodeSlots;
using Projector = VarianceProjectorPointLightNodeSlots;
using Point = VariancePointLightNodeSlots;

// What one light must report once registered. The counts are those of the current version; the
// older records in layouts() hold fewer properties, or the same ones in another place, and are
// checked apart from this table.
struct Shape {
    void (*registerNodes)(NodeRegistry&);
    // Compared with the registry's own list as a whole, so the order counts as well as the names.
    std::vector<std::string> keys; // in registration order, the current key among them
    const char* key;
    const char* label;
    std::uint16_t version;
    std::uint32_t inputs, statics, dynamics;
};

// One row per light. The version is one above the newest older layout in layouts(): the
// directional light is at 2 and has layouts 0 and 1, the point light is at 4 and has 0 to 3. A
// change to a record's layout therefore raises the version here and adds the former layout there.
// The first three lights count nine statics, the eight that withoutPrepareBoth() stores plus
// prepareBoth itself.
const Shape shapes[] = {
    {registerVarianceDirLightNode,
     {"lt.dir.variance", "sg-dir.light-v"},
     "lt.dir.variance",
     "lt.dir.v",
     2,
     1,
     9,
     11},
    {registerVarianceSpotLightNode,
     {"lt.spot.variance", "sg-spotlight-v"},
     "lt.spot.variance",
     "lt.spot.v",
     2,
     1,
     9,
     13},
    {registerVarianceProjectorPointLightNode,
     {"sg-ptlight-proj-v", "lt.proj.variance"},
     "lt.proj.variance",
     "lt.proj.v",
     1,
     2,
     9,
     13},
    {registerVariancePointLightNode,
     {"lt.pt.variance", "sg-ptlight-v"},
     "lt.pt.variance",
     "lt.pt.v",
     4,
     1,
     7,
     18},
};

// Creates a node from one registry shared by the tests, filled on the first call while it still
// has no keys. The driver pose is static as well because the creators check the driver's features
// each time they run, not at registration, so it has to stay in place for later calls. It is
// declared before the registry and so is destroyed after it.
std::unique_ptr<Node> make(const std::string& key) {
    static const Ky::ReferenceDriverPose pose;
    static NodeRegistry registry;
    if (registry.keys().empty()) {
        for (const Shape& shape : shapes)
            shape.registerNodes(registry);
    }
    return registry.create(key);
}

// Hands ownership from the base pointer to a typed one. The key has to name a node of type T: a
// failed dynamic_cast gives null, and the callers dereference the result straight away.
template <class T> std::unique_ptr<T> makeAs(const char* key) {
    std::unique_ptr<Node> node = make(key);
    return std::unique_ptr<T>(dynamic_cast<T*>(node.release()));
}

TEST(VarianceLightRecords, KeysLabelsShapesAndTheEmptyCategory) {
    const Ky::ReferenceDriverPose driver;
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.label);
        // A registry of its own for each light, so that the key list and the categories hold what
        // this one function registered and nothing from the other rows.
        NodeRegistry registry;
        shape.registerNodes(registry);
        EXPECT_EQ(registry.keys(), shape.keys);
        EXPECT_TRUE(registry.categories().empty()) << "listed in no named category";
        // Both keys of a light have to give the same node. One made under "sg-dir.light-v" still
        // reports "lt.dir.variance" as its type key, which is what lets EveryKeyLoadsWhatItSaved
        // reload it by typeKey().
        for (const std::string& key : shape.keys) {
            const auto node = registry.create(key);
            ASSERT_NE(node, nullptr);
            EXPECT_STREQ(node->label(), shape.label);
            // No name has been set yet, and name() then answers with the label.
            EXPECT_STREQ(node->name(), shape.label);
            EXPECT_STREQ(node->typeKey(), shape.key);
            EXPECT_EQ(node->formatVersion(), shape.version);
            // The counts are asserted rather than expected because the loops below index up to
            // them, and a shorter node would be read past its end.
            ASSERT_EQ(node->inputCount(), shape.inputs);
            ASSERT_EQ(node->staticPropCount(), shape.statics);
            ASSERT_EQ(node->dynamicPropCount(), shape.dynamics);
            for (std::uint32_t i = 0; i < shape.inputs; ++i)
                EXPECT_STREQ(node->input(i)->name(), "");
            for (std::uint32_t i = 0; i < shape.statics; ++i)
                EXPECT_STREQ(node->staticProp(i)->name(), "");
            for (std::uint32_t i = 0; i < shape.dynamics; ++i)
                EXPECT_STREQ(node->dynamicProp(i)->name(), "");
        }
    }
}

TEST(VarianceLightRecords, CreatorsNeedOpenGl21FrameBufferObjectsAndFloatTextures) {
    // A feature set that meets the whole requirement. Each of the three copies below takes away
    // one part of it, so a refusal can be traced to that part alone.
    const Ky::GlFeatures full = Ky::GlFeatures::fromStrings(Ky::referenceDriverStrings());
    Ky::GlFeatures gl20 = full;
    gl20.version = {2, 0, 0};
    Ky::GlFeatures noFbo = full;
    noFbo.extensions[Ky::GlExtension::ExtFramebufferObject] = false;
    Ky::GlFeatures noFloat = full;
    noFloat.extensions[Ky::GlExtension::ArbTextureFloat] = false;
    for (const Ky::GlFeatures& features : {gl20, noFbo, noFloat}) {
        // In force for one round of the loop and undone at its end, before the next feature set is
        // applied.
        const Ky::GlFeatureOverride pose(features);
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(shape.label);
            NodeRegistry registry;
            // Outside the try block on purpose: registering has to succeed without the features,
            // and only create() may throw.
            shape.registerNodes(registry);
            for (const std::string& key : shape.keys) {
                try {
                    registry.create(key);
                    ADD_FAILURE() << key << " made without its requirement";
                } catch (const std::runtime_error& error) {
                    // The message names the full requirement whichever part is missing, so one
                    // text fits all three feature sets.
                    EXPECT_STREQ(error.what(),
                                 "Missing required features: (OpenGL version >= 2.1.0 AND "
                                 "GL_EXT_framebuffer_object AND GL_ARB_texture_float)");
                }
            }
        }
    }
}

TEST(VarianceLightRecords, DefaultSettings) {
    for (const char* key : {"lt.dir.variance", "lt.spot.variance", "lt.proj.variance"}) {
        SCOPED_TRACE(key);
        const auto node = make(key);
        // The casts are to references, so a property of another kind throws std::bad_cast and
        // fails the test. The kind of each slot is thereby checked along with its value.
        const auto& mapSize = dynamic_cast<BoundedIntPropBase&>(*node->staticProp(0));
        EXPECT_EQ(mapSize.value(), 512);
        EXPECT_EQ(mapSize.minimum(), 1);
        EXPECT_EQ(mapSize.maximum(), 2048);
        EXPECT_EQ(dynamic_cast<BoundedIntPropBase&>(*node->staticProp(1)).value(), 0);
        EXPECT_EQ(dynamic_cast<BoundedIntPropBase&>(*node->staticProp(1)).maximum(), 32);
        EXPECT_EQ(dynamic_cast<EnumProp&>(*node->staticProp(2)).value(), GL_LINEAR_MIPMAP_LINEAR);
        EXPECT_EQ(dynamic_cast<BoundedFloatPropBase&>(*node->staticProp(3)).value(), 4.0f);
        EXPECT_EQ(dynamic_cast<BoundedFloatPropBase&>(*node->staticProp(4)).value(), 0.01f);
        EXPECT_EQ(dynamic_cast<BoundedFloatPropBase&>(*node->staticProp(5)).value(), 0.1f);
        EXPECT_EQ(dynamic_cast<BoundedIntPropBase&>(*node->staticProp(6)).value(), 256);
        EXPECT_EQ(dynamic_cast<EnumProp&>(*node->staticProp(7)).value(), 0);
        EXPECT_FALSE(dynamic_cast<BoolPropBase&>(*node->staticProp(8)).value());
        // These two are counted from the end because the lights differ in length: they are dynamic
        // properties 9 and 10 of the directional light's eleven, and 11 and 12 of the thirteen
        // that the other two have.
        const std::uint32_t last = node->dynamicPropCount() - 1;
        EXPECT_EQ(dynamic_cast<BoundedFloatPropBase&>(*node->dynamicProp(last - 1)).value(), 0);
        EXPECT_EQ(dynamic_cast<BoundedFloatPropBase&>(*node->dynamicProp(last - 1)).maximum(), 16);
        EXPECT_EQ(dynamic_cast<BoundedFloatPropBase&>(*node->dynamicProp(last)).value(), 1);
        EXPECT_EQ(dynamic_cast<BoundedFloatPropBase&>(*node->dynamicProp(last)).maximum(), 1023);
    }
    // The point light's tuning values are dynamic; a new state holds the same.
    const auto point = makeAs<VariancePointLightNode>("lt.pt.variance");
    EXPECT_EQ(dynamic_cast<BoundedFloatPropBase&>(*point->dynamicProp(Point::minVariance)).value(),
              0.01f);
    EXPECT_EQ(dynamic_cast<BoundedFloatPropBase&>(*point->dynamicProp(Point::minPMax)).value(),
              0.1f);
    // The scene reads these values through the light state and not through the properties, so the
    // state has to start out with the same numbers before any pass has run.
    EXPECT_EQ(point->lightState().minVariance(), 0.01f);
    EXPECT_EQ(point->lightState().minPMax(), 0.1f);
    // 0x3F has its six lowest bits set, one for each face of a cube.
    EXPECT_EQ(point->faceMask(), 0x3F);
    // The anisotropy reaches 16 on a driver that offers none above 1.
    EXPECT_EQ(
        dynamic_cast<BoundedFloatPropBase&>(*point->staticProp(Point::anisotropy)).maximum(),
        std::max(16.0f, Ky::glLimits().maxAnisotropy > 1 ? Ky::glLimits().maxAnisotropy : 16.0f));
}

TEST(VarianceLightRecords, StatesPublishTheirMapsAndMatrices) {
    const auto spot = makeAs<VarianceSpotLightNode>("lt.spot.variance");
    const SceneSource::LightState& spotState = spot->lightState();
    EXPECT_TRUE(spotState.hasVarianceMap());
    EXPECT_EQ(spotState.varianceMap(), nullptr); // no map before activation
    ASSERT_NE(spotState.shadowPreMatrix(), nullptr);
    // aimLight() has not run yet, so the matrix is already there but still the identity.
    // SpotMatricesFollowThePassModelView checks what it holds afterwards.
    EXPECT_EQ(matrixFromArray(spotState.shadowPreMatrix()), identityMatrix4);
    EXPECT_EQ(spotState.lightType(), 2);
    const auto point = makeAs<VariancePointLightNode>("lt.pt.variance");
    const SceneSource::LightState& pointState = point->lightState();
    EXPECT_TRUE(pointState.hasVarianceMap());
    // Unlike the other two lights here, the point light publishes no such matrix, and a reader of
    // the state has to expect null.
    EXPECT_EQ(pointState.shadowPreMatrix(), nullptr);
    EXPECT_EQ(pointState.lightType(), 1);
    const auto projector = makeAs<VarianceProjectorPointLightNode>("lt.proj.variance");
    EXPECT_TRUE(projector->lightState().hasProjectorImage());
    EXPECT_EQ(matrixFromArray(projector->lightState().shadowPreMatrix()), identityMatrix4);
}

TEST(VarianceLightRecords, ClearValues) {
    const auto spot = makeAs<VarianceSpotLightNode>("lt.spot.variance");
    // The default cut-off of 0 gives no usable projection, so an angle has to be set first. With
    // 45 degrees to each side the tangent is 1, and the distance to a far corner is far x sqrt(1 +
    // 1 + 1); for a far plane at 100 that is 173.2.
    setFloat(*spot, Spot::cutoffAngle, 45);
    EXPECT_NEAR(spot->clearValue(), 173.2f, 0.05f);
    const auto point = makeAs<VariancePointLightNode>("lt.pt.variance");
    EXPECT_NEAR(point->clearValue(), 173.205f, 0.001f);
    const auto projector = makeAs<VarianceProjectorPointLightNode>("lt.proj.variance");
    // The same corner distance for the default frustum: half of 70 degrees has a tangent of
    // 0.7002, and 100 x sqrt(1 + 2 x 0.4903) is 140.733. The 1.428 expected of the projection
    // matrix further down is 1 / 0.7002.
    EXPECT_NEAR(projector->clearValue(), 140.733f, 0.001f);
    // A 90-degree frustum of aspect 1: far x sqrt(3).
    setFloat(*projector, Projector::fieldOfView, 90);
    EXPECT_NEAR(projector->clearValue(), 173.205f, 0.001f);
    const auto dir = makeAs<VarianceDirLightNode>("lt.dir.variance");
    // Not a distance: the directional map stores depth from 0 at the near plane to 2 at the far
    // one, so its clear value is the depth of the far plane whatever the planes are.
    EXPECT_EQ(dir->clearValue(), 2.0f);
}

// m x (p, 1), all four components.
std::array<float, 4> apply(const Matrix4& m, const Vector3& p) {
    // Matrices are stored by column, as OpenGL has them: row r of column c is element 4 x c + r,
    // which puts the translation in elements 12 to 14. The result keeps its fourth component
    // undivided, so a caller that wants map coordinates from a perspective matrix divides by it.
    std::array<float, 4> r{};
    for (int row = 0; row < 4; ++row)
        r[std::size_t(row)] = m[std::size_t(row)] * p[0] + m[std::size_t(4 + row)] * p[1] +
                              m[std::size_t(8 + row)] * p[2] + m[std::size_t(12 + row)];
    return r;
}

// The tolerance is absolute, which suits the small coordinates used here; large values would need
// a wider one.
void expectNear(const std::array<float, 4>& got, const std::array<float, 4>& expected) {
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(got[i], expected[i], 1e-4f) << "component " << i;
}

TEST(VarianceLightRecords, DirectionalMapMatrixPutsTheBoxIntoZeroToTwo) {
    const auto dir = makeAs<VarianceDirLightNode>("lt.dir.variance");
    SceneState state;
    Matrix4 projection;
    Matrix4 view;
    // aimLight() fills both matrices and renews the node's map matrix. Its result says whether
    // there is a pass to draw, and the checks below mean nothing without one, hence the assert.
    ASSERT_TRUE(dir->aimLight(state, projection, view));
    const Matrix4& map = dir->currentMapMatrix();
    expectNear(apply(map, {0, 0, 0}), {0.5f, 0.5f, 1, 1});    // through the origin: 1
    expectNear(apply(map, {0, 0, 100}), {0.5f, 0.5f, 0, 1});  // near plane, towards the light
    expectNear(apply(map, {0, 0, -100}), {0.5f, 0.5f, 2, 1}); // far plane: the clear value
    // Across the box the map coordinate is 0.5 + x / 20, so 10 gives 1 and -10 gives 0, and y goes
    // the same way. Depth is 1 - z / 100, which leaves it at 1 for both of these points.
    expectNear(apply(map, {10, 10, 0}), {1, 1, 1, 1});
    expectNear(apply(map, {-10, -10, 0}), {0, 0, 1, 1});
    // Equal planes: no pass, the last matrix kept.
    setFloat(*dir, Dir::farPlane, -100);
    // The near plane is at -100, as the point at z = 100 with depth 0 shows, so a far plane of
    // -100 leaves the box no depth to divide by.
    EXPECT_FALSE(dir->aimLight(state, projection, view));
    EXPECT_EQ(dir->currentMapMatrix(), map);
}

TEST(VarianceLightRecords, SpotMatricesFollowThePassModelView) {
    const auto spot = makeAs<VarianceSpotLightNode>("lt.spot.variance");
    setFloat(*spot, Spot::cutoffAngle, 45);
    SceneState state;
    // Element 12 is the x translation. The shift has to turn up in the matrices that start from or
    // end in eye space, which is what the points below test.
    state.modelview[12] = 3; // the camera moved 3 along x
    Matrix4 projection;
    Matrix4 view;
    ASSERT_TRUE(spot->aimLight(state, projection, view));
    // Kept as a separate matrix, because the last check of this test compares it with what the
    // state holds after a refused aimLight().
    const Matrix4 eyeToMap = matrixFromArray(spot->lightState().shadowPreMatrix());
    // Node (0, 0, -9), 10 ahead of the light on its axis, is eye (3, 0, -9): the map's centre.
    const std::array<float, 4> centre = apply(eyeToMap, {3, 0, -9});
    EXPECT_NEAR(centre[0] / centre[3], 0, 1e-5f);
    EXPECT_NEAR(centre[1] / centre[3], 0, 1e-5f);
    // The fourth component is the distance along the light's axis, from the light at z = 1 to the
    // point at z = -9.
    EXPECT_NEAR(centre[3], 10, 1e-4f);
    // On the cone's edge (45 degrees): the map's edge.
    const std::array<float, 4> edge = apply(eyeToMap, {13, 0, -9});
    // Eye x = 13 is node x = 10 once the camera's 3 is taken off. At 10 ahead of the light that is
    // a tangent of 1, the edge of a 45-degree cone. The edge comes out as 1 and the centre as 0,
    // so this matrix maps to -1..1, not to 0..1 as the directional one does.
    EXPECT_NEAR(edge[0] / edge[3], 1, 1e-5f);
    // The light's frame in eye space: its origin at the light, looking along -z.
    const Matrix4 lightToEye = matrixFromArray(spot->lightState().projectorMatrix3());
    expectNear(apply(lightToEye, {0, 0, 0}), {3, 0, 1, 1});
    expectNear(apply(lightToEye, {0, 0, -1}), {3, 0, 0, 1});
    // The default cut-off 0 gives no finite projection: no pass, the matrices kept.
    setFloat(*spot, Spot::cutoffAngle, 0);
    // The state passed here lacks the shift by 3, so a matrix that was rewritten in spite of the
    // refusal would differ from the one kept above.
    EXPECT_FALSE(spot->aimLight(SceneState(), projection, view));
    EXPECT_EQ(matrixFromArray(spot->lightState().shadowPreMatrix()), eyeToMap);
}

TEST(VarianceLightRecords, ProjectorFrustumRollAndNodeSpaceView) {
    const auto projector = makeAs<VarianceProjectorPointLightNode>("lt.proj.variance");
    SceneState state;
    // A camera shift along y this time. It must leave the view alone and show only in the third
    // projector matrix, whose origin comes out at y = 2.
    state.modelview[13] = 2;
    Matrix4 projection;
    Matrix4 view;
    ASSERT_TRUE(projector->aimLight(state, projection, view));
    EXPECT_NEAR(projection[0], 1.428f, 0.001f);
    EXPECT_NEAR(projection[5], 1.428f, 0.001f);
    // The view is in node space whatever the camera: the projector at (0, 0, 1) looks along -z.
    expectNear(apply(view, {0, 0, 1}), {0, 0, 0, 1});
    expectNear(apply(view, {0, 0, 0}), {0, 0, -1, 1});
    // The first two matrices are the very ones the map pass draws with, so the picture and the map
    // cannot drift apart.
    EXPECT_EQ(matrixFromArray(projector->lightState().projectorMatrix1()), view);
    EXPECT_EQ(matrixFromArray(projector->lightState().projectorMatrix2()), projection);
    expectNear(apply(matrixFromArray(projector->lightState().projectorMatrix3()), {0, 0, 0}),
               {0, 2, 1, 1});
    // Roll 90: the picture's x axis is the frame's up, its y axis the frame's side reversed.
    setFloat(*projector, Projector::roll, 90);
    ASSERT_TRUE(projector->aimLight(SceneState(), projection, view));
    // Both points lie one unit beside the projector at its own depth, so z stays 0 and the roll
    // alone decides the result: one unit up lands on the picture's +x, one unit to the side on its
    // -y.
    expectNear(apply(view, {0, 1, 1}), {1, 0, 0, 1});
    expectNear(apply(view, {1, 0, 1}), {0, -1, 0, 1});
}

// Both sizes are powers of two rounded down, each with a smallest value: a map setting of 1 still
// gives a side of 2, and a blur resolution of 16 is raised to 32.
TEST(VarianceLightRecords, MapAndBlurSizes) {
    // Without driver limits the edge is the power of two at or below mapSize.
    for (const auto& [size, edge] : {std::pair<int, int>{600, 512}, {1, 2}, {2048, 2048}})
        EXPECT_EQ(Util::renderTargetSide(size), edge) << size;
    // The blur's work texture: blurResolution 63 (or less) gives 32, 64 gives 64.
    Util::BlurPasses blur(Util::gaussianWeight, 256, GL_SRGB, false, false, false);
    for (const auto& [resolution, work] :
         {std::pair<int, int>{63, 32}, {16, 32}, {32, 32}, {64, 64}, {256, 256}}) {
        // The same object is resized each time, going down, up and to its starting size again, so
        // the result may depend only on the last resolution given.
        blur.setSize(resolution);
        EXPECT_EQ(blur.size(), work) << resolution;
    }
}

TEST(VarianceLightRecords, EveryKeyLoadsWhatItSaved) {
    for (Encoding encoding : encodings) {
        for (const Shape& shape : shapes) {
            for (const std::string& key : shape.keys) {
                SCOPED_TRACE(key + " " + encodingName(encoding));
                const auto saved = make(key);
                // Moves the properties off their defaults. Without it a property that was never
                // written or never read would still compare equal.
                perturbAll(*saved);
                saved->setName("light");
                const std::string record = nodeRecord(*saved, encoding);
                // Made by the type key, not by the key of this round, so a light created under its
                // second key has to load in a node made under the current one.
                const auto loaded = make(saved->typeKey());
                readNodeRecord(*loaded, record, encoding, 1);
                EXPECT_STREQ(loaded->name(), "light");
                // Saving the loaded node again compares all that a record holds in one step, with
                // no list of properties to keep up to date here.
                EXPECT_EQ(nodeRecord(*loaded, encoding), record);
            }
        }
    }
}

// The layout's record with the source's values, followed by an i32 that belongs to whatever comes
// next in the file; cut after `keep` fields when keep is not negative.
std::string layoutRecord(const Layout& layout, Node& source, Encoding encoding, int keep = -1) {
    return recordFrom(encoding, [&](Kyed::DemoWriter& writer) {
        // A cut record ends right here. Were the trailing number added to it, a reader could take
        // those bytes for the missing field and not notice the cut.
        if (!writeLayout(layout, source, writer, keep))
            return;
        writer.write(std::int32_t(9));
    });
}

// Takes a field in the coded form of Layout: dynamic 0 is 0 and static 0 is -1, so the two can
// share one list without clashing. Callers pass a static index through staticField() first.
bool holds(const std::vector<int>& fields, int field) {
    return std::find(fields.begin(), fields.end(), field) != fields.end();
}

TEST(VarianceLightRecords, OlderLayoutsLoadTheirFieldsAndKeepTheRest) {
    for (Encoding encoding : encodings) {
        for (const Layout& layout : layouts()) {
            SCOPED_TRACE(std::string(layout.key) + " version " + std::to_string(layout.version) +
                         " " + encodingName(encoding));
            const auto source = make(layout.key);
            perturbAll(*source);
            // An untouched node supplies the expected value of what a layout lacks. For the
            // directional light's version 0 that is dynamic property 0 and the static prepareBoth;
            // its other properties are expected from the source.
            const auto fresh = make(layout.key);
            const auto loaded = make(layout.key);
            withReader(layoutRecord(layout, *source, encoding), encoding,
                       [&](Kyed::DemoReader& reader) {
                           // The version inside the record, not the node's own, has to decide
                           // which fields are read and in what order.
                           loaded->readHeader(reader);
                           std::int32_t next = 0;
                           // The 9 that layoutRecord() puts after the fields. Reading one field
                           // too many or too few would leave the reader at another place, and the
                           // number would come out wrong.
                           reader.read(next);
                           EXPECT_EQ(next, 9); // the record took no more than its own
                       });
            for (std::uint32_t i = 0; i < loaded->dynamicPropCount(); ++i) {
                Node& expected = holds(layout.fields, int(i)) ? *source : *fresh;
                EXPECT_EQ(propertyText(*loaded->dynamicProp(i)),
                          propertyText(*expected.dynamicProp(i)))
                    << "property " << i;
            }
            for (std::uint32_t i = 0; i < loaded->staticPropCount(); ++i) {
                Node& expected = holds(layout.fields, staticField(i)) ? *source : *fresh;
                EXPECT_EQ(propertyText(*loaded->staticProp(i)),
                          propertyText(*expected.staticProp(i)))
                    << "static " << i;
            }
        }
    }
}

TEST(VarianceLightRecords, CutRecordsFailWithAStreamError) {
    for (Encoding encoding : encodings) {
        for (const Layout& layout : layouts()) {
            // Stops one short of the field count, as keeping every field gives a whole record. At
            // 0 only the name and the version are left.
            for (int keep = 0; keep < int(layout.fields.size()); ++keep) {
                SCOPED_TRACE(std::string(layout.key) + " version " +
                             std::to_string(layout.version) + " cut at " + std::to_string(keep));
                // The defaults will do as values here, since it is the length of the record that
                // is tested and not its content.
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

// Blocks are mapped to the properties they were stored for: for every light but the projector
// (whose one older layout is the start of the current one), the stored index as it stands would
// give some of them to another property, some to one of another kind.
TEST(VarianceLightRecords, BlocksOfOlderRecordsReachTheirProperties) {
    // Summed over the versions of a light, because a single layout may have its dynamic properties
    // where the current one has them and then shows no difference.
    std::map<std::string, UnmappedBlocks> unmappedOf;
    for (const Layout& layout : layouts()) {
        SCOPED_TRACE(std::string(layout.key) + " version " + std::to_string(layout.version));
        // The dynamic properties a block can animate: those stored among the dynamic ones.
        std::vector<std::uint32_t> dynamics;
        for (int field : layout.fields) {
            // The point light's two tuning values are dynamic today, but the older layouts store
            // them in the midst of the static ones, before blurResolution. They had no place among
            // the dynamic properties then, so no block index of such a record stands for them.
            const bool tuning = std::string(layout.key) == "lt.pt.variance" &&
                                (field == Point::minVariance || field == Point::minPMax);
            if (field >= 0 && !tuning)
                dynamics.push_back(std::uint32_t(field));
        }
        // A new node for each layout, so blocks attached for one version cannot be mistaken for
        // those of the next.
        const auto node = make(layout.key);
        const UnmappedBlocks unmapped =
            expectBlocksReachTheirProperties(*node, layout.version, dynamics);
        unmappedOf[layout.key].elsewhere += unmapped.elsewhere;
        unmappedOf[layout.key].otherKind += unmapped.otherKind;
    }
    for (const char* key : {"lt.dir.variance", "lt.spot.variance", "lt.pt.variance"}) {
        // Guards the test itself: with a count of 0, using the stored index unchanged would pass
        // as well, and the check would say nothing about the mapping. In version 0 of the
        // directional light, for instance, the first dynamic property stored is today's number 1,
        // not 0.
        EXPECT_GT(unmappedOf[key].elsewhere, 0) << key;
        EXPECT_GT(unmappedOf[key].otherKind, 0) << key;
    }
}

} // namespace

} // namespace variance_light_records_test
