// Instances of scene objects: references with their animated channels, camera instances, bone
// poses and the skin matrices of a skeleton, and mesh instances without GPU resources.

#include "effect/core/math/object_matrix.h"
#include "effect/kym/scene/bone_pose.h"
#include "effect/kym/scene/mesh_instance.h"
#include "effect/kym/scene/object_ref.h"
#include "tests/effect/kym/kym_fixtures.h"
#include "tests/effect/kym/kym_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace scene_instances_test {

namespace {

namespace Kym = Kyed::Effect::Kym;
using Kyed::Effect::Matrix4;
using Kyed::Effect::Vector3;
using Kym::KymBone;
using Kym::KymCurve;
using Kym::KymEncoding;
using Kym::KymWriter;
using KyTest::KymLoader;

void expectNear(const float* actual, const std::vector<float>& expected, const char* what) {
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << "[" << i << "]";
}

// A lamp at rest location (1, 2, 3) whose x is animated linearly from 0 at frame 10 to 20 at
// frame 30, in a scene whose animation runs from 0 to 40.
void animatedLamp(KymWriter& w) {
    w.beginObject("lamp", "Key").word("loc").floats({1, 2, 3}).word("size").floats({2, 2, 2});
    w.curve({"linear", "const", "LocX", {{10, 0}, {30, 20}}}).end();
    w.word("anim_bounds").u32(0).u32(40);
}

TEST(ObjectRef, AnimatedChannelsAndRestValues) {
    KymLoader loader;
    const Kym::ScenePtr scene = loader.load(KymEncoding::Text, animatedLamp);
    Kym::ObjectRef ref(scene, "Key");
    ASSERT_TRUE(ref.bound());
    EXPECT_EQ(ref.location(), (Vector3{0, 2, 3}))
        << "an animated channel reads 0 before evaluation";
    EXPECT_TRUE(ref.evaluateAtFrame(20));
    EXPECT_EQ(ref.location(), (Vector3{10, 2, 3}));
    EXPECT_FALSE(ref.evaluateAtFrame(20)) << "nothing changed";
    EXPECT_TRUE(ref.evaluate(0, 0.75)); // frame 30
    EXPECT_EQ(ref.location()[0], 20);
    EXPECT_TRUE(ref.evaluateNormalized(0.25)); // the lamp's own keys: frame 15
    EXPECT_EQ(ref.location()[0], 5);
    EXPECT_EQ(ref.scale(), (Vector3{2, 2, 2}));
    EXPECT_EQ(ref.matrix(), Kyed::Effect::objectMatrix({5, 2, 3}, {0, 0, 0}, {2, 2, 2}));

    Kym::LampInstance lamp(scene, "Key");
    EXPECT_EQ(lamp.record(), scene->lamps[0].get());
    Kym::CurveInstance curve(scene, "Key");
    EXPECT_FALSE(curve.bound()) << "curves are searched among curves only";

    Kym::ObjectRef unbound;
    EXPECT_FALSE(unbound.evaluate(0, 0.5));
    EXPECT_FALSE(unbound.evaluateNormalized(0.5));
    EXPECT_EQ(unbound.location(), (Vector3{0, 0, 0}));
    EXPECT_EQ(unbound.scale(), (Vector3{1, 1, 1}));
    ref.clear();
    EXPECT_FALSE(ref.scene());
    EXPECT_FALSE(ref.evaluate(0, 0.5));
}

TEST(CameraInstance, FollowsItsTargetAndItsLens) {
    KymLoader loader;
    const Kym::ScenePtr scene = loader.load(KymEncoding::Binary, KyTest::KymFixture::showcase);
    Kym::CameraInstance camera(scene, "Cam");
    ASSERT_EQ(camera.camera(), scene->cameras[0].get());
    EXPECT_EQ(camera.target().object(), scene->findObjectByName("Arm"));
    EXPECT_EQ(camera.lens(), 0) << "the Lens channel is animated and not yet evaluated";
    EXPECT_TRUE(camera.evaluateAtFrame(30));
    EXPECT_FLOAT_EQ(camera.lens(), 42.5f);
    EXPECT_FLOAT_EQ(camera.target().location()[0], 1.5f) << "the target is evaluated too";
    Kym::CameraInstance top(scene, "Top");
    EXPECT_FALSE(top.target().bound());
    EXPECT_EQ(top.lens(), 60) << "fovy at rest";
    top.clear();
    EXPECT_EQ(top.camera(), nullptr);
}

// The hand computation of the two-bone strip below.
struct Strip {
    // Root A: slot 0, moved along x by its LocX curve (frame f gives x = f), matrix T(1, 0, 0),
    // binding T(-1, 0, 0). Child B: slot 1, matrix T(0, 2, 0), rest location (0, 0, 0.5), rest
    // quaternion a quarter turn about z, binding T(0, -3, 0).
    static void write(KymWriter& w) {
        KymBone b("B", 1);
        b.matrix = std::array<float, 12>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 0};
        b.binding = std::array<float, 12>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, -3, 0};
        b.location = std::array<float, 3>{0, 0, 0.5f};
        const float half = std::sqrt(0.5f);
        b.rotation = std::array<float, 4>{0, 0, half, half};
        KymBone a("A", 0);
        a.matrix = std::array<float, 12>{1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0};
        a.binding = std::array<float, 12>{1, 0, 0, 0, 1, 0, 0, 0, 1, -1, 0, 0};
        a.curves = {KymCurve{"linear", "const", "LocX", {{0, 0}, {10, 10}}}};
        a.children = {b};
        w.beginObject("mesh", "Strip").bones({a}).end();
    }

    // Skin of A at frame f under root T(0, 0, z): W = T(1 + f, 0, z), W x binding = T(f, 0, z).
    static std::vector<float> skinA(float f, float z) {
        return {1, 0, 0, 0, 1, 0, 0, 0, 1, f, 0, z};
    }
    // Skin of B: W = T(1 + f, 2, z + 0.5) x Rz(90); x binding moves by Rz(90) (0, -3, 0) = (3, 0, 0).
    static std::vector<float> skinB(float f, float z) {
        return {0, 1, 0, -1, 0, 0, 0, 0, 1, 4 + f, 2, z + 0.5f};
    }
};

TEST(MeshInstance, TwoBoneStripSkinMatricesEqualTheHandComputation) {
    KymLoader loader;
    const Kym::ScenePtr scene = loader.load(KymEncoding::Text, Strip::write);
    Kym::MeshInstance instance(scene, "Strip");
    ASSERT_EQ(instance.poses().size(), 1u);
    EXPECT_TRUE(instance.skinMatrices().empty());
    instance.evaluateAtFrame(0);
    ASSERT_EQ(instance.skinMatrices().size(), 24u);
    expectNear(&instance.skinMatrices()[0], Strip::skinA(0, 0), "A at 0");
    expectNear(&instance.skinMatrices()[12], Strip::skinB(0, 0), "B at 0");

    instance.evaluatePose({}, Kyed::Effect::translationMatrix(0, 0, 10), false, 5);
    expectNear(&instance.skinMatrices()[0], Strip::skinA(5, 10), "A at 5");
    expectNear(&instance.skinMatrices()[12], Strip::skinB(5, 10), "B at 5");

    // Nothing changed and nothing forced: the matrices stay as they are, whatever the root.
    instance.evaluatePose({}, Kyed::Effect::identityMatrix4, false, 5);
    expectNear(&instance.skinMatrices()[0], Strip::skinA(5, 10), "kept");
    instance.evaluatePose({}, Kyed::Effect::identityMatrix4, true, 5);
    expectNear(&instance.skinMatrices()[0], Strip::skinA(5, 0), "forced");

    // A callback takes the place of the computation.
    int calls = 0;
    instance.evaluatePose(
        [&calls](const Kym::BonePose& root, const Matrix4& matrix, std::vector<float>& skin) {
            ++calls;
            EXPECT_EQ(root.bone()->name, "A");
            root.writeSkinMatrix(skin, matrix);
        },
        Kyed::Effect::translationMatrix(7, 0, 0), true, 5);
    EXPECT_EQ(calls, 1);
    expectNear(&instance.skinMatrices()[0], {1, 0, 0, 0, 1, 0, 0, 0, 1, 6, 0, 0},
               "written by the callback");

    instance.evaluate(0, 0.5); // the scene's range 0 .. 1: frame 0.5
    expectNear(&instance.skinMatrices()[0], Strip::skinA(0.5f, 0), "by segment");
    instance.evaluateNormalized(1); // the mesh's range takes in the bone curves: frame 10
    expectNear(&instance.skinMatrices()[0], Strip::skinA(10, 0), "normalised");
}

TEST(BonePose, EulerOrQuaternion) {
    const float half = std::sqrt(0.5f);
    struct Case {
        const char* name;
        std::vector<KymCurve> curves;
        std::vector<float> firstColumn; // of the local rotation at frame 0
    };
    // Rest: a quarter turn about z by quaternion, a quarter turn about y by Euler angles.
    const Case cases[] = {
        {"neither: rest quaternion", {}, {0, 1, 0}},
        {"RotX alone: Euler degrees", {{"const", "const", "RotX", {{0, 0}}}}, {0, 0, -1}},
        {"RotX and QuatX: quaternion",
         {{"const", "const", "RotX", {{0, 0}}},
          {"const", "const", "QuatW", {{0, half}}},
          {"const", "const", "QuatX", {{0, 0}}}},
         {0, 1, 0}},
        {"QuatZ and QuatW: a half turn",
         {{"const", "const", "QuatZ", {{0, 1}}}, {"const", "const", "QuatW", {{0, 0}}}},
         {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KymLoader loader;
        const Kym::ScenePtr scene = loader.load(KymEncoding::Text, [&](KymWriter& w) {
            KymBone bone("Only");
            bone.rotation = std::array<float, 4>{0, 0, half, half};
            bone.euler = std::array<float, 3>{0, 90, 0};
            bone.curves = c.curves;
            w.beginObject("mesh", "M").bones({bone}).end();
        });
        Kym::BonePose pose;
        pose.bind(scene->meshes[0]->bones[0].get());
        pose.evaluate(0);
        const Matrix4 local = pose.localMatrix();
        expectNear(local.data(), c.firstColumn, "first column");
    }
}

TEST(BonePose, ScaleAndLocationPlaceTheLocalMatrix) {
    KymLoader loader;
    const Kym::ScenePtr scene = loader.load(KymEncoding::Binary, [](KymWriter& w) {
        KymBone bone("Scaled");
        bone.location = std::array<float, 3>{1, 2, 3};
        bone.size = std::array<float, 3>{2, 3, 4};
        w.beginObject("mesh", "M").bones({bone}).end();
    });
    Kym::BonePose pose;
    pose.bind(scene->meshes[0]->bones[0].get());
    const Matrix4 expected = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1};
    EXPECT_EQ(pose.localMatrix(), expected);
}

// A hand-made bone outside any file: slots beyond the skin array and chains deeper than the
// loader allows.
TEST(BonePose, WritesOnlySlotsOfTheArrayAndBindsNoDeeperThanTheLoader) {
    Kym::Bone beyond;
    beyond.index = 5;
    Kym::BonePose pose;
    pose.bind(&beyond);
    std::vector<float> skin(2 * Kym::BonePose::skinFloats, -1.0f);
    pose.computeSkinMatrices(Kyed::Effect::identityMatrix4, skin);
    EXPECT_EQ(skin, std::vector<float>(24, -1.0f)) << "slot 5 of 2 is not written";

    auto root = std::make_unique<Kym::Bone>();
    Kym::Bone* last = root.get();
    for (int depth = 1; depth < Kym::Bone::maxDepth + 10; ++depth) {
        last->children.push_back(std::make_unique<Kym::Bone>());
        last = last->children.back().get();
    }
    pose.bind(root.get());
    int depth = 1;
    for (const Kym::BonePose* p = &pose; !p->children().empty(); p = &p->children()[0])
        ++depth;
    EXPECT_EQ(depth, Kym::Bone::maxDepth);
    pose.evaluate(0);
    pose.computeSkinMatrices(Kyed::Effect::identityMatrix4, skin);
}

TEST(MeshInstance, BindingByNameAndTexturesOutsideTheList) {
    KymLoader loader;
    const Kym::ScenePtr scene = loader.load(KymEncoding::Text, KyTest::KymFixture::showcase);
    Kym::MeshInstance instance(scene, "Cam");
    EXPECT_EQ(instance.mesh(), nullptr) << "meshes only";
    instance.bindByName(scene, "Floor");
    ASSERT_EQ(instance.mesh(), scene->meshes[0].get());
    EXPECT_TRUE(instance.poses().empty()) << "no skinning slots";
    instance.evaluateAtFrame(3);
    EXPECT_TRUE(instance.skinMatrices().empty());
    EXPECT_FALSE(instance.texture(-1));
    EXPECT_FALSE(instance.texture(0)) << "no textures are held without GPU resources";
    EXPECT_FALSE(instance.texture(INT16_MAX));
    instance.bind(scene, scene->findMeshByName("Arm"));
    EXPECT_EQ(instance.poses().size(), 1u);
    instance.clear();
    EXPECT_EQ(instance.mesh(), nullptr);
    EXPECT_TRUE(instance.poses().empty());
    instance.evaluate(1, 0.5);
    instance.evaluateNormalized(0.5);
}

} // namespace

} // namespace scene_instances_test
