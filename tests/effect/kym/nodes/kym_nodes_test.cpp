// The model nodes without a context (scene, camera, the camera and object matrices, the mirror):
// keys, labels, shapes, categories and the scene node's requirement; what each saves it loads
// again; the older record layouts; the camera matrices of writer-made cameras (placement,
// tracking, orthographic and perspective projections, the viewport's aspect, the two time bases,
// matrices that are not finite); the camera picked by index; and the scene-shader sink a material
// map picks.

#include "tests/effect/core/block_record_support.h"
#include "tests/effect/core/node_test_support.h"
#include "tests/effect/core/stand_in_scene_shader.h"
#include "tests/effect/kym/kym_fixtures.h"
#include "tests/effect/kym/kym_test_support.h"
#include "tests/effect/kym/nodes/kym_matrix_records.h"
#include "tests/effect/kym/nodes/perturbed_props.h"
#include "tests/support/scoped_log_capture.h"
#include "tests/support/scratch_directory.h"

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/math/object_matrix.h"
#include "effect/kym/nodes/kym_camera_node.h"
#include "effect/kym/nodes/kym_matrix_nodes.h"
#include "effect/kym/nodes/kym_reflect_node.h"
#include "effect/kym/nodes/kym_scene_node.h"
#include "effect/kym/scene/camera_view.h"
#include "gfx/binding/reference_driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kym_nodes_test {

namespace {

using namespace Kyed::Effect;
using NodeTest::nodeRecord;
using NodeTest::propertyText;
using NodeTest::readNodeRecord;
using Kym::KymWriter;

// The two save-and-load tests below loop over both encodings, so a property whose text and binary
// forms are written by different code is checked in each.
const Encoding encodings[] = {Encoding::Text, Encoding::Binary};

// Built on the first call and shared by the tests after it. The check for empty keys keeps a
// second call from registering the same nodes again.
NodeRegistry& registry() {
    static NodeRegistry made;
    if (made.keys().empty()) {
        registerKymSceneNode(made);
        registerKymCameraNode(made);
        registerKymObjectMatrixNode(made);
        registerKymReflectNode(made);
        registerKymCameraMatrixNode(made);
    }
    return made;
}

// The pose lasts only while the node is created, which is enough for the scene node's OpenGL
// requirement. A test that needs the reference driver after that has to hold a pose of its own, as
// the KymNodeFiles fixture does.
std::unique_ptr<Node> make(const std::string& key) {
    const Ky::ReferenceDriverPose pose;
    return registry().create(key);
}

// Each group of nodes goes into a registry of its own, not the shared one, so that the key lists
// show exactly what each registration function adds.
TEST(KymNodes, KeysLabelsShapesAndCategories) {
    NodeRegistry scenes;
    registerKymSceneNode(scenes);
    EXPECT_EQ(scenes.keys(), std::vector<std::string>{"kym-scene"});
    EXPECT_TRUE(scenes.categories().empty()) << "listed under the unnamed category, no menu";
    NodeRegistry cameras;
    registerKymCameraNode(cameras);
    EXPECT_EQ(cameras.keys(), std::vector<std::string>{"kym-camera"});
    EXPECT_TRUE(cameras.categories().empty()) << "the camera is listed nowhere";
    NodeRegistry matrices;
    registerKymObjectMatrixNode(matrices);
    registerKymReflectNode(matrices);
    registerKymCameraMatrixNode(matrices);
    // Comparing vectors makes the order part of the check: keys come in registration order, not
    // sorted. The object matrix's single registration call gives two of them, "matrix-op-kym"
    // before "matrix.kym.obj".
    EXPECT_EQ(matrices.keys(), (std::vector<std::string>{"matrix-op-kym", "matrix.kym.obj",
                                                         "reflect.kym", "matrix.kym.camera"}));
    EXPECT_TRUE(matrices.categories().empty()) << "listed under the unnamed category, no menu";

    struct Shape {
        const char* key;
        const char* typeKey;
        const char* label;
        std::uint16_t version;
        std::uint32_t inputs, statics, dynamics;
    };
    // Both object matrix keys are listed with the same type key, "matrix.kym.obj": a node made
    // under "matrix-op-kym" names itself by the other key. The version column is the format
    // written now, so it has to move together with the older layouts listed further down.
    const Shape shapes[] = {
        {"kym-scene", "kym-scene", "kym.mesh", 10, 1, 11, 2},
        {"kym-camera", "kym-camera", "kym.cam", 3, 1, 4, 2},
        {"matrix.kym.camera", "matrix.kym.camera", "kym.cam", 0, 0, 3, 2},
        {"matrix.kym.obj", "matrix.kym.obj", "kym.obj", 4, 0, 7, 3},
        {"matrix-op-kym", "matrix.kym.obj", "kym.obj", 4, 0, 7, 3},
        {"reflect.kym", "reflect.kym", "reflect.kym", 0, 1, 3, 1},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.key);
        const auto node = make(shape.key);
        EXPECT_STREQ(node->label(), shape.label);
        EXPECT_STREQ(node->name(), shape.label);
        EXPECT_STREQ(node->typeKey(), shape.typeKey);
        EXPECT_EQ(node->formatVersion(), shape.version);
        // The counts are asserted, not just expected, because the code after them indexes inputs
        // and properties up to the expected count and would run past the end of a shorter node.
        ASSERT_EQ(node->inputCount(), shape.inputs);
        if (shape.inputs != 0) {
            EXPECT_STREQ(node->input(0)->name(), "");
        }
        ASSERT_EQ(node->staticPropCount(), shape.statics);
        ASSERT_EQ(node->dynamicPropCount(), shape.dynamics);
        for (std::uint32_t i = 0; i < shape.statics; ++i)
            EXPECT_STREQ(node->staticProp(i)->name(), "") << i;
        for (std::uint32_t i = 0; i < shape.dynamics; ++i)
            EXPECT_STREQ(node->dynamicProp(i)->name(), "") << i;
    }
    const auto scene = make("kym-scene");
    EXPECT_EQ(scene->input(0)->minSinks(), 0);
    EXPECT_EQ(scene->input(0)->maxSinks(), 0) << "any number of scene shaders";
    for (const char* key : {"kym-camera", "reflect.kym"}) {
        const auto node = make(key);
        EXPECT_EQ(node->input(0)->minSinks(), 1) << key;
        EXPECT_EQ(node->input(0)->maxSinks(), 1) << key;
    }
    EXPECT_NE(registry().create("matrix.kym.camera"), nullptr) << "no requirement";
}

// The reference driver's features are taken whole and only the version is lowered to 2.0, so the
// refusal can come from nothing but the version.
TEST(KymNodes, TheSceneNeedsOpenGl21AndSaysSoUnderAFeaturePose) {
    Ky::GlFeatures gl20 = Ky::GlFeatures::fromStrings(Ky::referenceDriverStrings());
    gl20.version = {2, 0, 0};
    const Ky::GlFeatureOverride pose(gl20);
    try {
        // This goes to the registry directly, since make() would set up a reference driver pose of
        // its own around the creation.
        registry().create("kym-scene");
        ADD_FAILURE() << "made without OpenGL 2.1";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Missing required features: OpenGL version >= 2.1.0");
    }
    EXPECT_NE(registry().create("kym-camera"), nullptr) << "the camera needs nothing";
}

TEST(KymNodes, Defaults) {
    const auto scene = make("kym-scene");
    auto& s = static_cast<KymSceneNode&>(*scene);
    EXPECT_EQ(s.file().path(), "");
    // The scene node starts on the lowest layer alone, while the other four nodes start on all of
    // the low twenty, 0xFFFFF.
    EXPECT_EQ(s.layers().mask(), 1u);
    EXPECT_TRUE(s.materialMap().entries().empty());
    using S = KymSceneNodeSlots;
    EXPECT_TRUE(s.flag<S::applyMaterial>().value());
    EXPECT_TRUE(s.flag<S::applyTransform>().value());
    EXPECT_TRUE(s.flag<S::skinning>().value());
    EXPECT_EQ(s.blending().value(), 0);
    EXPECT_FALSE(s.flag<S::opaqueInEnvironment>().value());
    EXPECT_FALSE(s.flag<S::ownRange>().value());
    EXPECT_TRUE(s.flag<S::cull>().value());
    EXPECT_FALSE(s.flag<S::drawSkeleton>().value());
    EXPECT_EQ(s.time().value(), 0.0f);
    EXPECT_EQ(s.segment().value(), 0);

    const auto camera = make("kym-camera");
    auto& c = static_cast<KymCameraNode&>(*camera);
    EXPECT_EQ(c.file().path(), "");
    EXPECT_EQ(c.layers().mask(), 0xFFFFFu);
    EXPECT_FALSE(c.depthPrePass().value());
    EXPECT_FALSE(c.ownRange().value());
    EXPECT_EQ(c.time().value(), 0.0f);
    EXPECT_EQ(c.cameraIndex().value(), 0);

    const auto view = make("matrix.kym.camera");
    auto& v = static_cast<KymCameraMatrixNode&>(*view);
    EXPECT_EQ(v.file().path(), "");
    EXPECT_EQ(v.layers().mask(), 0xFFFFFu);
    EXPECT_FALSE(v.ownRange().value());
    EXPECT_EQ(v.time().value(), 0.0f);
    EXPECT_EQ(v.cameraIndex().value(), 0);

    const auto object = make("matrix.kym.obj");
    auto& o = static_cast<KymObjectMatrixNode&>(*object);
    using O = KymObjectMatrixNodeSlots;
    EXPECT_EQ(o.file().path(), "");
    EXPECT_EQ(o.layers().mask(), 0xFFFFFu);
    // Location and rotation are applied by default but scale is not, so a new node gives a matrix
    // without the object's scaling.
    EXPECT_TRUE(o.flag<O::useLocation>().value());
    EXPECT_TRUE(o.flag<O::useRotation>().value());
    EXPECT_FALSE(o.flag<O::useScale>().value());
    EXPECT_FALSE(o.flag<O::invert>().value());
    EXPECT_FALSE(o.flag<O::ownRange>().value());
    EXPECT_EQ(o.time().value(), 0.0f);
    EXPECT_EQ(o.objectIndex().value(), 0);
    EXPECT_EQ(o.segment().value(), 0);

    const auto mirror = make("reflect.kym");
    auto& m = static_cast<KymReflectNode&>(*mirror);
    EXPECT_EQ(m.file().path(), "");
    EXPECT_EQ(m.layers().mask(), 0xFFFFFu);
    EXPECT_EQ(m.meshIndex().value(), 0);
    EXPECT_EQ(m.time().value(), 0.0f);
}

using KyTest::perturbAll;

// The values are moved off their defaults first, because a field lost in loading would otherwise
// go unnoticed: the new node would already hold the same value. Saving the loaded node again and
// comparing whole records then covers every stored property without naming any.
TEST(KymNodes, EachLoadsWhatItSaved) {
    for (Encoding encoding : encodings) {
        for (const char* key :
             {"kym-scene", "kym-camera", "matrix.kym.camera", "matrix.kym.obj", "reflect.kym"}) {
            SCOPED_TRACE(std::string(key) + " " + encodingName(encoding));
            const auto saved = make(key);
            perturbAll(*saved);
            saved->setName("model");
            const std::string record = nodeRecord(*saved, encoding);
            const auto loaded = make(key);
            readNodeRecord(*loaded, record, encoding, 1);
            EXPECT_STREQ(loaded->name(), "model");
            EXPECT_EQ(nodeRecord(*loaded, encoding), record);
        }
    }
}

// A stored layout: static properties by index, then dynamic ones by index.
struct Layout {
    // The key the node is created under; it also decides which node's slots the two index lists
    // refer to.
    const char* key;
    std::uint16_t version;
    std::vector<std::uint32_t> statics;
    std::vector<std::uint32_t> dynamics;
};

// The scene node is now at version 10, the camera at 3 and the object matrix at 4, so the rows
// cover every version before those. The camera matrix and the mirror are still at version 0 and
// have no older layout. Raising a node's version calls for a new row here holding the layout it
// had until then.
std::vector<Layout> layouts() {
    using S = KymSceneNodeSlots;
    // The seven static slots of version 5, in stored order. Versions 6 to 9 are built from this
    // list by adding slots at its end.
    const std::vector<std::uint32_t> upTo6 = {S::file,          S::layers,         S::materialMap,
                                              S::applyMaterial, S::applyTransform, S::skinning,
                                              S::blending};
    // The list is taken by value, so each call extends a copy and the shared base list stays as it
    // is for the next row.
    auto with = [](std::vector<std::uint32_t> list, std::initializer_list<std::uint32_t> more) {
        list.insert(list.end(), more);
        return list;
    };
    // The order within a row matters, because a record is a plain sequence of values with no slot
    // numbers. Version 9, for example, puts opaqueInEnvironment before ownRange, and version 3
    // puts materialMap between layers and applyTransform; neither just appends to the version
    // before it.
    return {
        {"kym-scene", 0, {S::file}, {0}},
        {"kym-scene", 1, {S::file, S::layers}, {0}},
        {"kym-scene", 2, {S::file, S::layers, S::applyTransform, S::skinning}, {0}},
        {"kym-scene", 3, {S::file, S::layers, S::materialMap, S::applyTransform, S::skinning}, {0}},
        {"kym-scene",
         4,
         {S::file, S::layers, S::materialMap, S::applyMaterial, S::applyTransform, S::skinning},
         {0}},
        {"kym-scene", 5, upTo6, {0}},
        {"kym-scene", 6, with(upTo6, {S::ownRange}), {0}},
        {"kym-scene", 7, with(upTo6, {S::ownRange}), {0, 1}},
        {"kym-scene", 8, with(upTo6, {S::ownRange, S::cull}), {0, 1}},
        {"kym-scene", 9, with(upTo6, {S::opaqueInEnvironment, S::ownRange, S::cull}), {0, 1}},
        {"kym-camera", 0, {0}, {0, 1}},
        {"kym-camera", 1, {0, 1}, {0, 1}},
        {"kym-camera", 2, {0, 1, 2}, {0, 1}},
        // Time and index; the segment came with version 4.
        {"matrix.kym.obj", 0, KymMatrixRecords::legacyObjectStatics(0), {0, 1}},
        {"matrix.kym.obj", 1, KymMatrixRecords::legacyObjectStatics(1), {0, 1}},
        {"matrix.kym.obj", 2, KymMatrixRecords::legacyObjectStatics(2), {0, 1}},
        {"matrix.kym.obj", 3, KymMatrixRecords::legacyObjectStatics(3), {0, 1}},
    };
}

// The layout's record with the source's values, followed by an i32 of whatever comes next.
std::string layoutRecord(const Layout& layout, Node& source, Encoding encoding) {
    // Writes by hand what the node itself no longer writes: the name, the old version number, then
    // the listed properties in order. The properties write their own values, so only the layout is
    // spelled out here.
    return recordFrom(encoding, [&](Kyed::DemoWriter& writer) {
        writer.writeString("");
        writer.write(layout.version);
        for (std::uint32_t i : layout.statics)
            source.staticProp(i)->write(writer);
        for (std::uint32_t i : layout.dynamics)
            source.dynamicProp(i)->write(writer);
        // An end marker for the reader. If loading takes a field too many or too few, the next
        // integer read is not this 9.
        writer.write(std::int32_t(9));
    });
}

bool holds(const std::vector<std::uint32_t>& list, std::uint32_t i) {
    return std::find(list.begin(), list.end(), i) != list.end();
}

// Three nodes of the same kind are compared: the source with changed values, an untouched one with
// the defaults, and the one loaded from the old record. A slot in the layout must match the
// source, any other slot the untouched node. For version 3 of the object matrix all seven statics
// and dynamics 0 and 1 come from the source, and only dynamic 2, the segment, keeps its default.
TEST(KymNodes, OlderLayoutsLoadTheirFieldsAndKeepTheRest) {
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
                           // Reads the name, the version and the fields of that version, and must
                           // leave the reader right at the marker that layoutRecord put after
                           // them.
                           loaded->readHeader(reader);
                           std::int32_t next = 0;
                           reader.read(next);
                           EXPECT_EQ(next, 9); // the record took no more than its own
                       });
            for (std::uint32_t i = 0; i < loaded->staticPropCount(); ++i) {
                Node& expected = holds(layout.statics, i) ? *source : *fresh;
                // Properties of different types are compared through their text form, which spares
                // a case for each type.
                EXPECT_EQ(propertyText(*loaded->staticProp(i)),
                          propertyText(*expected.staticProp(i)))
                    << "static " << i;
            }
            for (std::uint32_t i = 0; i < loaded->dynamicPropCount(); ++i) {
                Node& expected = holds(layout.dynamics, i) ? *source : *fresh;
                EXPECT_EQ(propertyText(*loaded->dynamicProp(i)),
                          propertyText(*expected.dynamicProp(i)))
                    << "dynamic " << i;
            }
        }
    }
}

// ---- Camera matrices. ----

void expectMatrix(const Matrix4& actual, const Matrix4& expected, float tolerance = 1e-5f) {
    // The tolerance is absolute, not relative, so it suits entries of about the size used here, up
    // to about ten.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "entry " << i;
}

class CameraMatrices : public ::testing::Test {
protected:
    // The first camera of a writer-made scene, bound and evaluated at t of segment 0.
    Kym::CameraInstance camera(const KyTest::SceneBody& body, double t = 0, bool ownRange = false) {
        // The scene is kept in the fixture and replaced by each call, so scene_ is that of the
        // latest camera only.
        scene_ = loader_.load(Kym::KymEncoding::Binary, body);
        // The checked at() turns a body that wrote no camera into an exception, not an access past
        // the end.
        Kym::CameraInstance instance(scene_, scene_->cameras.at(0).get());
        // The instance is evaluated before it is returned, so callers can ask for matrices
        // straight away. t runs from 0 at the start of the chosen range to 1 at its end.
        Kym::evaluateCamera(instance, t, ownRange);
        return instance;
    }

    KyTest::KymLoader loader_;
    Kym::ScenePtr scene_;
};

// A camera at z = 10 has to move the world by -10. Had the size of 3 been used, the diagonal
// entries would differ from 1 and the comparison would fail.
TEST_F(CameraMatrices, ThePlacementIsInvertedAndTheScaleIgnored) {
    const auto at = camera([](KymWriter& w) {
        w.beginObject("camera", "Cam").word("loc").floats({0, 0, 10});
        w.word("size").floats({3, 3, 3}).end();
    });
    const auto matrices = Kym::cameraMatrices(at, 1);
    ASSERT_TRUE(matrices);
    expectMatrix(matrices->view, translationMatrix(0, 0, -10));

    const auto turned = camera([](KymWriter& w) {
        w.beginObject("camera", "Cam").word("loc").floats({1, 2, 3});
        w.word("rot").floats({30, -40, 50}).end();
    });
    const Matrix4 placement = objectMatrix({1, 2, 3}, {30, -40, 50}, {1, 1, 1});
    // The view times the placement must give the identity, which proves the inverse without a
    // second inversion to compare with. The placement is built with scale 1, since the view leaves
    // the camera's size out.
    expectMatrix(product(Kym::cameraView(turned), placement), identityMatrix4);
}

// The camera stands at (0, -10, 0) and its target at the origin. Its stored rotation of (10, 20,
// 30) is there to be ignored: following it would turn the view away from the target and change the
// entries checked below.
TEST_F(CameraMatrices, ATrackingCameraLooksAtItsTarget) {
    const auto tracking = camera([](KymWriter& w) {
        KyTest::KymFixture::redMaterial(w);
        KyTest::KymFixture::triangleMesh(w, "Target");
        w.beginObject("camera", "Cam").word("loc").floats({0, -10, 0});
        w.word("rot").floats({10, 20, 30}).word("up").floats({0, 0, 1}).end();
        w.word("track").word("Cam").word("Target");
    });
    const Matrix4 view = Kym::cameraView(tracking);
    // The target at the origin lies 10 ahead on the view's negative z axis; up stays up.
    EXPECT_NEAR(view[14], -10, 1e-5f);
    // Entries 12 to 14 are the matrix's translation, which is where the world origin lands in view
    // space. With the target at the origin, zero in x and y means that it sits in the middle of
    // the picture.
    EXPECT_NEAR(view[12], 0, 1e-5f);
    EXPECT_NEAR(view[13], 0, 1e-5f);
    EXPECT_NEAR(view[9], 1, 1e-5f) << "world z maps to view y";
}

// The 16:9 aspect is passed in to show that it changes nothing: both the x and the y entry stay at
// 1 / 2 for a scale of 2.
TEST_F(CameraMatrices, AnOrthographicCameraIgnoresTheAspect) {
    const auto ortho = camera([](KymWriter& w) {
        w.beginObject("camera", "Cam").word("ortho").word("scale").f32(2);
        w.word("clip").floats({1, 21}).end();
    });
    const auto matrices = Kym::cameraMatrices(ortho, 16.0f / 9.0f);
    ASSERT_TRUE(matrices);
    // x in [-2, 2] spans the whole width, stretched on 16:9.
    EXPECT_FLOAT_EQ(matrices->projection[0], 0.5f);
    EXPECT_FLOAT_EQ(matrices->projection[5], 0.5f);
    // The depth range is 21 - 1 = 20, so the z factor is -2 / 20 = -0.1, and the offset is -(21 +
    // 1) / 20 = -1.1.
    EXPECT_FLOAT_EQ(matrices->projection[10], -0.1f);
    EXPECT_FLOAT_EQ(matrices->projection[14], -1.1f);
}

TEST_F(CameraMatrices, APerspectiveCameraTakesTheLensAndTheViewportsAspect) {
    EXPECT_FLOAT_EQ(Kym::viewportAspect(1280, 720), 1.7777778f);
    // A height of zero would divide by zero, so the aspect falls back to 1, whatever the width.
    EXPECT_EQ(Kym::viewportAspect(1280, 0), 1.0f) << "a zero-sized viewport";
    EXPECT_EQ(Kym::viewportAspect(0, 0), 1.0f);
    // The Lens curve holds 90 at both of its keys, so the angle does not depend on the evaluated
    // time. The fixed fovy of 30 is written as well, to show that the channel wins over it.
    const auto lens = camera([](KymWriter& w) {
        w.beginObject("camera", "Cam").curve({"linear", "const", "Lens", {{0, 90}, {10, 90}}});
        w.word("persp").word("fovy").f32(30).word("clip").floats({1, 100}).end();
    });
    const auto matrices = Kym::cameraMatrices(lens, Kym::viewportAspect(1280, 720));
    ASSERT_TRUE(matrices);
    // 1 / tan(90 / 2 degrees) is 1; the fixed 30 degrees would give about 3.73. The x entry is
    // this value divided by the aspect.
    EXPECT_FLOAT_EQ(matrices->projection[5], 1.0f) << "the Lens channel's 90 degrees";
    EXPECT_FLOAT_EQ(matrices->projection[0], 1.0f / 1.7777778f);
    // This entry copies the negated view z into w, which is what makes the division by depth
    // happen. It is 0 in an orthographic projection.
    EXPECT_FLOAT_EQ(matrices->projection[11], -1.0f);
}

// The two ranges are chosen to give different answers at time 1. The scene runs over frames 0 to
// 15 and the camera's keys lie at 10 and 20, with x going from 0 to 10 between them. Frame 15 is
// halfway and gives 5; the camera's own last key, frame 20, gives 10.
TEST_F(CameraMatrices, TimeOneEndsTheScenesAnimationOrTheCamerasOwnRange) {
    const KyTest::SceneBody body = [](KymWriter& w) {
        w.word("anim_bounds").u32(0).u32(15);
        w.beginObject("camera", "Cam");
        w.curve({"linear", "const", "LocX", {{10, 0}, {20, 10}}}).end();
    };
    EXPECT_NEAR(camera(body, 1, false).cameraRef().location()[0], 5, 1e-4f)
        << "frame 15 of the scene's animation";
    EXPECT_NEAR(camera(body, 1, true).cameraRef().location()[0], 10, 1e-4f)
        << "the camera's last key frame";
    // With the camera's own range, time 0 is its first key, frame 10, where x is 0.
    EXPECT_NEAR(camera(body, 0, true).cameraRef().location()[0], 0, 1e-4f);
}

TEST_F(CameraMatrices, MatricesThatAreNotFiniteAreRefused) {
    // Each case makes a different term of the projection or the view impossible to compute. The
    // second one has a field of view of 0, whose tangent is 0, so the projection's scale has no
    // finite value.
    const KyTest::SceneBody cases[] = {
        [](KymWriter& w) {
            // Equal near and far planes leave a depth range of 0 to divide by.
            w.beginObject("camera", "Cam").word("clip").floats({5, 5}).end();
        },
        [](KymWriter& w) { w.beginObject("camera", "Cam").word("fovy").f32(0).end(); },
        [](KymWriter& w) {
            // The orthographic factors are 1 / scale, which a scale of 0 makes infinite.
            w.beginObject("camera", "Cam").word("ortho").word("scale").f32(0).end();
        },
        [](KymWriter& w) {
            // The camera is given no location of its own and so stands on its target, which leaves
            // no direction to look in.
            KyTest::KymFixture::triangleMesh(w, "Target");
            w.beginObject("camera", "Cam").end();
            w.word("track").word("Cam").word("Target");
        },
    };
    int i = 0;
    for (const auto& body : cases) {
        SCOPED_TRACE(i++);
        // The material list is written ahead of each body because the last case also writes a
        // mesh.
        EXPECT_FALSE(Kym::cameraMatrices(camera([&](KymWriter& w) {
                                             KyTest::KymFixture::redMaterial(w);
                                             body(w);
                                         }),
                                         1));
    }
    // An instance without a camera must give no matrices either, so callers have one result to
    // test for both situations.
    EXPECT_FALSE(Kym::cameraMatrices(Kym::CameraInstance(), 1)) << "no camera";
}

// ---- Nodes over files. ----

class KymNodeFiles : public ::testing::Test {
protected:
    // Writes the scene in the text encoding and returns its full path. The counter gives each
    // write in a test a higher number than the one before, starting at 2001.
    std::string write(const std::string& name, const KyTest::SceneBody& body) {
        folder_.write(name, KyTest::kymFile(Kym::KymEncoding::Text, body), ++second_);
        return folder_.file(name);
    }

    // Held for the whole test, unlike the short pose in make(), because these tests load files and
    // build instances after the nodes exist. As the first member it is set up before the others
    // and torn down after them.
    const Ky::ReferenceDriverPose pose_;
    ScratchDirectory folder_;
    long second_ = 2000;
};

// Only the three cameras on mask 2 are counted; "Elsewhere", on mask 4, must neither be picked nor
// change the count. The index is taken modulo 3 with a result that is never negative: -1 gives 2,
// "Third", while 3 and -3 both give 0, "First". The plain C++ remainder of -1 would be -1 and
// point before the list.
TEST_F(KymNodeFiles, TheCameraIndexWrapsOverTheCamerasOnTheLayers) {
    const std::string path = write("three.kym", [](KymWriter& w) {
        for (const char* name : {"First", "Second", "Third"})
            w.beginObject("camera", name).word("layers").u32(2).end();
        w.beginObject("camera", "Elsewhere").word("layers").u32(4).end();
    });
    KymCameraNode node;
    node.file().setPath(path);
    node.layers().setMask(2);
    const std::pair<int, const char*> cases[] = {
        {0, "First"}, {1, "Second"}, {-1, "Third"}, {3, "First"}, {-3, "First"}};
    for (const auto& [index, name] : cases) {
        node.cameraIndex().setValue(index);
        // The test gives the change notice itself after setting a value. Null names no single
        // property, whereas the later call passes the layers property that was changed.
        node.staticPropChanged(nullptr);
        // Asserted because the next line reads the name through this pointer.
        ASSERT_NE(node.camera().camera(), nullptr) << index;
        EXPECT_EQ(node.camera().camera()->name, name) << index;
    }
    // Mask 8 shares no bit with 2 or 4, so there is no count to wrap the index into, and the node
    // must end up without a camera.
    node.layers().setMask(8);
    node.staticPropChanged(&node.layers());
    EXPECT_EQ(node.camera().camera(), nullptr) << "no camera on the layers";
}

TEST_F(KymNodeFiles, ABrokenFileLogsItsNameAndTextAndLeavesTheNodesEmpty) {
    // A name's control bytes are logged as "\xNN", as the diagnostics sink writes its lines: a
    // line feed in a name would otherwise start a line that seems a report of its own.
    const std::pair<const char*, const char*> names[] = {
        {"broken.kym", "broken.kym"}, {"bro\nken\x1b.kym", "bro\\x0Aken\\x1B.kym"}};
    // The file is written and opened under its raw name, while the log must show the escaped one:
    // the line feed as \x0A and the escape byte as \x1B.
    for (const auto& [name, logged] : names) {
        write(name, [](KymWriter& w) { w.word("bogus"); });
        // A new capture for each name, so that the count below covers just this round's two nodes.
        // The camera node loads on the change notice, the scene node in init().
        const ScopedLogCapture capture;
        KymCameraNode camera;
        camera.file().setPath(folder_.file(name));
        camera.staticPropChanged(nullptr);
        EXPECT_EQ(camera.camera().camera(), nullptr);
        const auto scene = make("kym-scene");
        auto& s = static_cast<KymSceneNode&>(*scene);
        s.file().setPath(folder_.file(name));
        s.init();
        EXPECT_TRUE(s.instances().empty());
        const std::vector<std::string> texts = capture.messages();
        // One message from each node. A load that is tried again and logged twice would fail here,
        // and so would a node that stays silent.
        ASSERT_EQ(texts.size(), 2u) << logged;
        for (const std::string& text : texts) {
            // The file first: the reading error itself names the function that failed.
            const std::string file = folder_.file(logged) + ": ";
            // Comparing the first file.size() characters tests that the message begins with the
            // file's name.
            EXPECT_EQ(text.compare(0, file.size(), file), 0) << text;
            EXPECT_NE(text.find("unknown command 'bogus'"), std::string::npos) << text;
        }
    }
}

// The scene node's default mask is 1. "Two" is on layer mask 2 and is left out; "Three" has 3,
// which shares bit 1 and is kept. "One" names no layers and is drawn too. The instances follow the
// order of the meshes in the file.
TEST_F(KymNodeFiles, TheSceneKeepsOneInstancePerMeshOnItsLayers) {
    const std::string path = write("layers.kym", [](KymWriter& w) {
        KyTest::KymFixture::redMaterial(w);
        KyTest::KymFixture::triangleMesh(w, "One");
        w.beginObject("mesh", "Two").word("layers").u32(2).words("materials", {"red"});
        w.vertices(6, KyTest::KymFixture::triangleSlots()).faces({{1, 0, {}}}, {{0, 1, 2}}).end();
        w.beginObject("mesh", "Three").word("layers").u32(3).words("materials", {"red"});
        w.vertices(6, KyTest::KymFixture::triangleSlots()).faces({{1, 0, {}}}, {{0, 1, 2}}).end();
    });
    const auto scene = make("kym-scene");
    auto& s = static_cast<KymSceneNode&>(*scene);
    s.file().setPath(path);
    s.init();
    ASSERT_EQ(s.instances().size(), 2u);
    EXPECT_EQ(s.instances()[0]->mesh()->name, "One");
    EXPECT_EQ(s.instances()[1]->mesh()->name, "Three");
    // A mask of 0 matches no mesh, so the change has to drop the instances that already exist.
    s.layers().setMask(0);
    s.staticPropChanged(&s.layers());
    EXPECT_TRUE(s.instances().empty());
    std::set<std::string> files;
    // The file is still reported with no mesh showing: what a node depends on follows from its
    // path, not from what it draws.
    s.collectFiles(files);
    EXPECT_EQ(files, std::set<std::string>{path});
}

// Three connected shaders make it visible which sink was chosen. Values wrap to a remainder that
// is never negative: 4 gives 1, -1 gives 2, and -4 gives 2, as -4 + 6.
TEST(KymRangeSources, AMaterialMapValueWrapsIntoTheSinkCount) {
    const Ky::ReferenceDriverPose pose;
    KymSceneNode node;
    auto& input = node.shaderInput();
    // The assertion also ends the loop: if the input refused another sink, the count would never
    // reach 3.
    while (input.sinkCount() < 3)
        ASSERT_TRUE(input.addSink());
    NodeTest::StandInSceneShader shaders[3];
    for (std::uint32_t i = 0; i < 3; ++i)
        ASSERT_TRUE(shaders[i].connect(input.sink(i)));
    KyTest::KymLoader loader;
    const Kym::ScenePtr scene = loader.load(Kym::KymEncoding::Text, [](KymWriter& w) {
        w.materials(2, [](KymWriter& m, std::uint32_t i) { m.word(i == 0 ? "skin" : "bone"); });
    });
    const Kym::Material& skin = *scene->materials()[0];
    const Kym::Material& bone = *scene->materials()[1];
    const Kym::RangeShaderSources sources{&input, &node.materialMap()};
    // The map is still empty here. No source is an ordinary answer, meaning that the range is
    // drawn with the shader bank, so callers have to expect null.
    EXPECT_EQ(sources.sourceFor(skin), nullptr) << "a name not in the map uses the bank";
    const std::pair<int, int> cases[] = {{-1, 2}, {0, 0}, {1, 1}, {4, 1}, {-4, 2}};
    for (const auto& [value, sink] : cases) {
        // Setting the same name again replaces its earlier value, so each round sees only its own
        // number.
        node.materialMap().set("skin", value);
        EXPECT_EQ(sources.sourceFor(skin), &shaders[sink]) << value;
    }
    // "bone" was never put in the map, and the entries for "skin" must not leak over to it.
    EXPECT_EQ(sources.sourceFor(bone), nullptr);
}

// The shader reached through the map brings its own options, and the material may only add to
// them. The material is two-sided and the mesh has a "normal" texture layer, so both flags can be
// told apart from the Texture flag that the shader sets itself.
TEST(KymRangeSources, ExternalOptionsGainTheMaterialsSwitchesButLoseNothing) {
    const Ky::ReferenceDriverPose pose;
    KymSceneNode node;
    NodeTest::StandInSceneShader shader;
    ASSERT_TRUE(shader.connect(node.shaderInput().sink(0)));
    // Without this entry sourceFor() would return null for "red", and the connected shader would
    // never be asked.
    node.materialMap().set("red", 0);
    KyTest::KymLoader loader;
    const Kym::ScenePtr scene = loader.load(Kym::KymEncoding::Text, [](KymWriter& w) {
        w.materials(1, [](KymWriter& m, std::uint32_t) { m.word("red").word("twosided").i32(1); });
        w.beginObject("mesh", "Tri").words("materials", {"red"}).words("uv_layers", {"normal"});
        // Eight floats a vertex: position, normal and one texture coordinate pair, which the
        // single texture layer needs.
        w.vertices(8, {0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 0, 1});
        w.faces({{1, 0, {"n.png"}}}, {{0, 1, 2}}).end();
    });
    Kym::MeshInstances instances;
    instances.push_back(std::make_unique<Kym::MeshInstance>(scene, scene->meshes[0].get()));
    Kym::RangePrograms programs;
    SceneState state;
    const Kym::RangeShaderSources sources{&node.shaderInput(), &node.materialMap()};
    // The same program set and state serve both rounds. Each rebuild asks the shader again, so
    // askedOptions holds the answer for the current switch only.
    for (bool applyMaterial : {true, false}) {
        SCOPED_TRACE(applyMaterial);
        Kym::RangeDrawSwitches switches;
        switches.applyMaterial = applyMaterial;
        programs.rebuild(instances, sources, switches, state, true);
        using O = ShaderBank::Options;
        EXPECT_EQ(shader.askedOptions.model, ShaderBank::Phong);
        EXPECT_TRUE(shader.askedOptions.hasFlag(O::Texture)) << "the source's own flag stays";
        // With the switch off, the two flags that come from the material and its texture layer
        // must be absent, while the model and the Texture flag above stay the same in both rounds.
        EXPECT_EQ(shader.askedOptions.hasFlag(O::TwoSided), applyMaterial);
        EXPECT_EQ(shader.askedOptions.hasFlag(O::NormalMap), applyMaterial);
        // The options are asked for even though no usable program comes of it here, which is why
        // the checks look at askedOptions and not at a finished program.
        EXPECT_EQ(programs.size(), 0u) << "an incomplete set is not kept";
    }
}

} // namespace

} // namespace kym_nodes_test
