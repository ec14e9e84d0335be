// The model-file matrix nodes and the model mirror over writer-made files, without a context: the
// camera's view and projection (placement inverted, random angles written out, the viewport's
// aspect, the orthographic scale, the index wrap); the object's factors and their inverse, its
// index over every kind and its time bases; empty, broken and emptied files; no allocation in a
// use; and the mirror's binding, time and plane.

#include "tests/effect/core/math/matrix_expectations.h"
#include "tests/effect/kym/kym_fixtures.h"
#include "tests/effect/kym/kym_test_support.h"
#include "tests/support/scoped_log_capture.h"
#include "tests/support/scratch_directory.h"

#include "base/allocation.h"
#include "effect/core/math/object_matrix.h"
#include "effect/core/math/rotation_matrix.h"
#include "effect/kym/nodes/kym_matrix_nodes.h"
#include "effect/kym/nodes/kym_reflect_node.h"
#include "gfx/binding/reference_driver.h"
#include "gfx/state/gl_state_cache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace kym_matrix_nodes_test {

namespace {

using namespace Kyed::Effect;
using Kym::KymWriter;
using MatrixTest::matricesNear;

using ObjectSlots = KymObjectMatrixNodeSlots;

Matrix4 rotation(float degrees, CoordinateAxis axis) {
    return rotationMatrix(degrees, axisVector(axis, 1, 0));
}

// Starts from the identity, so the result is the node's own contribution, and a node that
// contributes nothing gives the identity back. Matrices are stored by columns, with the
// translation in elements 12 to 14, which many tests read directly.
Matrix4 transformed(MatrixSource& node) {
    Matrix4 m = identityMatrix4;
    node.transform(m.data());
    return m;
}

// The same for the hook, through which the camera hands out its projection. The object node leaves
// the matrix alone here and acts in transform().
Matrix4 hooked(MatrixSource& node, std::uint32_t index = 0) {
    Matrix4 m = identityMatrix4;
    node.matrixHook(index, m.data());
    return m;
}

class KymMatrixFiles : public ::testing::Test {
protected:
    std::string write(const std::string& name, const KyTest::SceneBody& body) {
        // Raising the counter gives a new number even to a name written before. The camera test
        // rewrites turned.kym in each of its eight rounds and must see the new content, not an
        // earlier scene.
        folder_.write(name, KyTest::kymFile(Kym::KymEncoding::Text, body), ++second_);
        return folder_.file(name);
    }
    // Sets the path before init(), so the node comes back already bound if the file loads and
    // holds a fitting object. Index, time, layers and flags are at their defaults.
    template <class Node> std::unique_ptr<Node> node(const std::string& path) {
        auto made = std::make_unique<Node>();
        made->file().setPath(path);
        made->init();
        return made;
    }

    const Ky::ReferenceDriverPose pose_;
    ScratchDirectory folder_;
    long second_ = 4000;
};

TEST_F(KymMatrixFiles, TheCameraViewInvertsItsPlacement) {
    auto camera = node<KymCameraMatrixNode>(write("at.kym", [](KymWriter& w) {
        w.beginObject("camera", "Cam").word("loc").floats({0, 0, 10}).end();
    }));
    ASSERT_NE(camera->camera().camera(), nullptr);
    // The view is the inverse of the placement: a camera at z 10 moves the world by -10. The
    // tolerance 0 asks for an exact result.
    EXPECT_TRUE(matricesNear(translationMatrix(0, 0, -10).data(), transformed(*camera).data(), 0));

    // The fixed seed repeats the same engine sequence in each run. The distributions may map it
    // differently in another standard library, so the angles are put in the trace.
    std::mt19937 random(60);
    std::uniform_real_distribution<float> angle(-180, 180), offset(-20, 20);
    for (int i = 0; i < 8; ++i) {
        const Vector3 l = {offset(random), offset(random), offset(random)};
        const Vector3 r = {angle(random), angle(random), angle(random)};
        SCOPED_TRACE(std::to_string(r[0]) + ", " + std::to_string(r[1]) + ", " +
                     std::to_string(r[2]));
        camera = node<KymCameraMatrixNode>(write("turned.kym", [&](KymWriter& w) {
            w.beginObject("camera", "Cam").word("loc").floats({l[0], l[1], l[2]});
            w.word("rot").floats({r[0], r[1], r[2]}).end();
        }));
        // The inverse of a placement that turns about x, then y, then z and then moves. Inverting
        // reverses the order and negates each factor, so the view first brings the camera to the
        // origin and then undoes z, y and x.
        Matrix4 expected = rotation(-r[0], CoordinateAxis::x);
        multiplyRight(expected.data(), rotation(-r[1], CoordinateAxis::y));
        multiplyRight(expected.data(), rotation(-r[2], CoordinateAxis::z));
        multiplyRight(expected.data(), translationMatrix(-l[0], -l[1], -l[2]));
        const Matrix4 view = transformed(*camera);
        // The translation column can reach about 35 in size, where neighbouring floats are some
        // 4e-6 apart, so it needs more room than the rotation entries, which stay within 1.
        EXPECT_TRUE(matricesNear(expected.data(), view.data(), 2e-5f));
        // The rotation block written out, with cx = cos(-rx) and so on.
        const float cx = std::cos(-r[0] * degreesToRadians),
                    sx = std::sin(-r[0] * degreesToRadians);
        const float cy = std::cos(-r[1] * degreesToRadians),
                    sy = std::sin(-r[1] * degreesToRadians);
        const float cz = std::cos(-r[2] * degreesToRadians),
                    sz = std::sin(-r[2] * degreesToRadians);
        // The product of the x, y and z turns, listed column by column, which checks the factor
        // order without using multiplyRight. For angles 0, 0, 90 it has cz = 0 and sz = -1, so the
        // first column is 0, -1, 0 and the second 1, 0, 0.
        const float block[9] = {cy * cz,
                                cx * sz + sx * sy * cz,
                                sx * sz - cx * sy * cz,
                                -cy * sz,
                                cx * cz - sx * sy * sz,
                                sx * cz + cx * sy * sz,
                                sy,
                                -sx * cy,
                                cx * cy};
        // A column takes four elements in the view but three in the block, hence the two strides.
        // The view's fourth row is left out.
        for (int c = 0; c < 3; ++c) {
            for (int row = 0; row < 3; ++row)
                EXPECT_NEAR(view[4 * c + row], block[3 * c + row], 2e-6f) << c << ", " << row;
        }
    }
}

TEST_F(KymMatrixFiles, TheCameraIndexWrapsAndAChangeRebindsInTheBoundScene) {
    auto camera = node<KymCameraMatrixNode>(write("two.kym", [](KymWriter& w) {
        w.beginObject("camera", "First").word("loc").floats({0, 0, 1}).end();
        w.beginObject("camera", "Second").word("loc").floats({0, 0, 2}).end();
    }));
    // Two cameras, so even indices mean the first and odd ones the second, negative or not: 3 and
    // -1 give 1, -2 gives 0. The smallest int is even and must give 0; it has no positive
    // counterpart in int, so a wrap that negates the index would overflow.
    const std::pair<int, float> cases[] = {
        {3, -2}, {-1, -2}, {0, -1}, {-2, -1}, {1, -2}, {std::numeric_limits<int>::min(), -1}};
    for (const auto& [index, z] : cases) {
        // No staticPropChanged follows, so transform() itself has to notice the new index and bind
        // again in the scene it already has.
        camera->cameraIndex().setValue(index);
        EXPECT_EQ(transformed(*camera)[14], z) << index;
    }
}

TEST_F(KymMatrixFiles, TheProjectionTakesTheViewportsAspectOrTheOrthographicScale) {
    const std::string path = write("lenses.kym", [](KymWriter& w) {
        w.beginObject("camera", "Persp").word("persp").word("fovy").f32(90);
        w.word("clip").floats({1, 100}).end();
        w.beginObject("camera", "Ortho").word("ortho").word("scale").f32(2);
        w.word("clip").floats({1, 21}).end();
    });
    auto camera = node<KymCameraMatrixNode>(path);
    // The viewport is global state and is put back below. Only EXPECTs stand between, since a
    // failing ASSERT would return early and leave the changed viewport to later tests.
    const GlStateCache::Box saved = glStateCache.viewport;
    glStateCache.viewport = {0, 0, 1280, 720};
    const Matrix4 perspective = hooked(*camera, 7);
    // A vertical angle of 90 degrees gives 1 / tan 45 = 1 in element 5. Element 0 is that divided
    // by the aspect 1280 / 720, or 0.5625, so their ratio is the aspect again.
    EXPECT_FLOAT_EQ(perspective[5] / perspective[0], 1.7777778f);
    EXPECT_FLOAT_EQ(perspective[5], 1.0f);
    EXPECT_EQ(perspective[11], -1.0f);
    camera->cameraIndex().setValue(1);
    // A wide and a tall viewport must give the same matrix. Scale 2 maps -2 and 2 to the edges -1
    // and 1 on both axes, whatever the aspect.
    for (const GlStateCache::Box& viewport :
         {GlStateCache::Box{0, 0, 1280, 720}, GlStateCache::Box{0, 0, 100, 400}}) {
        glStateCache.viewport = viewport;
        const Matrix4 ortho = hooked(*camera);
        for (const float x : {-2.0f, 2.0f}) {
            EXPECT_FLOAT_EQ(ortho[0] * x + ortho[12], x / 2) << "x " << x;
            EXPECT_FLOAT_EQ(ortho[5] * x + ortho[13], x / 2) << "y " << x;
        }
    }
    glStateCache.viewport = saved;
    EXPECT_TRUE(matricesNear(identityMatrix4.data(), transformed(*camera).data(), 0))
        << "the orthographic camera sits at the origin";
}

TEST_F(KymMatrixFiles, TheObjectsFactorsAndTheirInverse) {
    const Vector3 l = {1, -2, 3}, r = {30, -40, 50}, s = {2, 3, 4};
    auto object = node<KymObjectMatrixNode>(write("object.kym", [&](KymWriter& w) {
        KyTest::KymFixture::redMaterial(w);
        w.beginObject("mesh", "Tri").word("loc").floats({l[0], l[1], l[2]});
        w.word("rot").floats({r[0], r[1], r[2]}).word("size").floats({s[0], s[1], s[2]});
        w.words("materials", {"red"}).vertices(6, KyTest::KymFixture::triangleSlots());
        w.faces({{1, 0, {}}}, {{0, 1, 2}}).end();
    }));
    // Sets all four flags at once, so no block below depends on what the one before it left
    // switched on.
    auto setFlags = [&](bool location, bool rotationOn, bool scale, bool invert) {
        object->flag<ObjectSlots::useLocation>().setValue(location);
        object->flag<ObjectSlots::useRotation>().setValue(rotationOn);
        object->flag<ObjectSlots::useScale>().setValue(scale);
        object->flag<ObjectSlots::invert>().setValue(invert);
    };
    setFlags(true, true, true, false);
    EXPECT_TRUE(matricesNear(objectMatrix(l, r, s).data(), transformed(*object).data(), 1e-5f));

    setFlags(false, false, false, false);
    // Sixteen different entries instead of the identity, so that a node which reset or replaced
    // the matrix would be noticed too.
    Matrix4 m = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const Matrix4 before = m;
    object->transform(m.data());
    EXPECT_EQ(m, before) << "all flags off";

    setFlags(true, false, false, true);
    EXPECT_TRUE(matricesNear(translationMatrix(-1, 2, -3).data(), transformed(*object).data(), 0));

    // Inverted, location and rotation undo the placement without scale; the scale comes last.
    setFlags(true, true, false, true);
    EXPECT_TRUE(matricesNear(identityMatrix4.data(),
                             product(transformed(*object), objectMatrix(l, r, {1, 1, 1})).data(),
                             1e-5f));
    setFlags(false, false, true, true);
    EXPECT_TRUE(matricesNear(scaleMatrix(2, 3, 4).data(), transformed(*object).data(), 0))
        << "the scale is not inverted";
    // Scale and inversion are still switched on here, yet the hook changes nothing.
    EXPECT_TRUE(matricesNear(identityMatrix4.data(), hooked(*object).data(), 0));
}

TEST_F(KymMatrixFiles, TheObjectIndexCountsMeshesLampsCamerasAndCurves) {
    // The file lists camera, lamp and mesh, the reverse of the counting order, so the index cannot
    // simply follow the file. Each object's z names it: mesh 1, lamp 2, camera 3.
    auto object = node<KymObjectMatrixNode>(write("kinds.kym", [](KymWriter& w) {
        KyTest::KymFixture::redMaterial(w);
        w.beginObject("camera", "Cam").word("loc").floats({0, 0, 3}).end();
        w.beginObject("lamp", "Lamp").word("loc").floats({0, 0, 2}).end();
        w.beginObject("mesh", "Tri").word("loc").floats({0, 0, 1}).words("materials", {"red"});
        w.vertices(6, KyTest::KymFixture::triangleSlots()).faces({{1, 0, {}}}, {{0, 1, 2}}).end();
    }));
    // Three objects in all, so -1 wraps to 2, the camera, and 4 wraps to 1, the lamp.
    for (const auto& [index, z] :
         {std::pair{0, 1.0f}, {1, 2.0f}, {2, 3.0f}, {-1, 3.0f}, {4, 2.0f}}) {
        object->objectIndex().setValue(index);
        EXPECT_EQ(transformed(*object)[14], z) << index;
    }
}

TEST_F(KymMatrixFiles, TimeRunsOverASegmentOrTheObjectsOwnKeys) {
    auto object = node<KymObjectMatrixNode>(write("timed.kym", [](KymWriter& w) {
        w.word("anim_bounds").u32(0).u32(40);
        w.beginObject("lamp", "Lamp");
        // LocX climbs from 0 at frame 10 to 10 at frame 20 and stays constant outside the keys, so
        // frame 40 still reads 10.
        w.curve({"linear", "const", "LocX", {{10, 0}, {20, 10}}}).end();
        w.word("markers").u32(2).i32(10).word("in").i32(20).word("out");
    }));
    object->time().setValue(1);
    EXPECT_NEAR(transformed(*object)[12], 10, 1e-4f) << "frame 40 of segment 0";
    object->segment().setValue(1);
    EXPECT_NEAR(transformed(*object)[12], 0, 1e-4f) << "frame 10 ends segment 1";
    // Segment 1 stays selected but no longer counts: half of a segment ending at frame 10 would
    // read 0. The lamp's own keys run from 10 to 20, so time 0.5 is frame 15 and reads 5.
    object->flag<ObjectSlots::ownRange>().setValue(true);
    object->staticPropChanged(&object->flag<ObjectSlots::ownRange>());
    object->time().setValue(0.5f);
    EXPECT_NEAR(transformed(*object)[12], 5, 1e-4f) << "frame 15, half of the lamp's keys";
}

TEST_F(KymMatrixFiles, EmptyBrokenAndEmptiedFilesLeaveMatricesAlone) {
    // An empty path: nothing loaded, nothing logged, the empty path still collected.
    {
        const ScopedLogCapture capture;
        KymCameraMatrixNode camera;
        KymObjectMatrixNode object;
        camera.init();
        object.init();
        EXPECT_TRUE(capture.messages().empty());
        // The casts give both nodes one common type, which the braced list needs for the loop to
        // deduce its element type.
        for (MatrixSource* node :
             {static_cast<MatrixSource*>(&camera), static_cast<MatrixSource*>(&object)}) {
            EXPECT_EQ(transformed(*node), identityMatrix4);
            EXPECT_EQ(hooked(*node), identityMatrix4);
        }
        std::set<std::string> files;
        camera.collectFiles(files);
        object.collectFiles(files);
        // Both nodes add their empty path, and the set merges the two into one entry.
        EXPECT_EQ(files, std::set<std::string>{""});
    }
    // A broken file: its text in the log, the nodes unbound.
    {
        const ScopedLogCapture capture;
        auto camera =
            node<KymCameraMatrixNode>(write("broken.kym", [](KymWriter& w) { w.word("bogus"); }));
        auto object = node<KymObjectMatrixNode>(folder_.file("broken.kym"));
        EXPECT_EQ(camera->camera().camera(), nullptr);
        EXPECT_EQ(object->object().object(), nullptr);
        EXPECT_EQ(transformed(*camera), identityMatrix4);
        const std::vector<std::string> logged = capture.messages();
        // One message for each node: the second one reports the failed load again and does not
        // stay silent because the first already did.
        ASSERT_EQ(logged.size(), 2u);
        EXPECT_NE(logged[0].find("unknown command 'bogus'"), std::string::npos) << logged[0];
    }
    // Nothing on the layers: unbound, and an index change alone cannot bind again.
    const std::string path = write("layered.kym", [](KymWriter& w) {
        w.beginObject("camera", "Cam").word("layers").u32(2).word("loc").floats({0, 0, 5}).end();
    });
    auto camera = node<KymCameraMatrixNode>(path);
    // The camera is on layer bits 2, and 2 & 4 is 0, so the node finds nothing to bind once it is
    // told of the new mask.
    camera->layers().setMask(4);
    camera->staticPropChanged(&camera->layers());
    EXPECT_EQ(camera->camera().camera(), nullptr);
    // The mask fits again, but the node has not been told. The next use sees the new index alone,
    // and without a scene that binds nothing.
    camera->layers().setMask(2);
    camera->cameraIndex().setValue(1);
    EXPECT_EQ(transformed(*camera), identityMatrix4) << "no scene to bind in";
    // Reporting the layers loads the scene again. Index 1 then wraps to 0 over the single camera,
    // whose z of 5 gives -5 in the view.
    camera->staticPropChanged(&camera->layers());
    EXPECT_EQ(transformed(*camera)[14], -5.0f);
    std::set<std::string> files;
    camera->collectFiles(files);
    EXPECT_EQ(files, std::set<std::string>{path});
}

// With near and far both 5 the depth terms divide by far - near = 0. The hook must then leave the
// matrix as it was, while the view, which does not use the clip range, still works.
TEST_F(KymMatrixFiles, ACameraWhoseMatricesAreNotFiniteContributesNothing) {
    auto camera = node<KymCameraMatrixNode>(write("flat.kym", [](KymWriter& w) {
        w.beginObject("camera", "Flat").word("loc").floats({0, 0, 1});
        w.word("clip").floats({5, 5}).end();
    }));
    ASSERT_NE(camera->camera().camera(), nullptr);
    EXPECT_EQ(hooked(*camera), identityMatrix4) << "near = far";
    EXPECT_EQ(transformed(*camera)[14], -1.0f) << "the view is fine";
}

TEST_F(KymMatrixFiles, UsesAllocateNothing) {
    const std::string path = write("moving.kym", [](KymWriter& w) {
        w.word("anim_bounds").u32(0).u32(10);
        KyTest::KymFixture::triangleMesh(w);
        w.beginObject("camera", "Cam").curve({"linear", "const", "LocX", {{0, 0}, {10, 5}}});
        w.curve({"linear", "const", "Lens", {{0, 40}, {10, 60}}}).end();
        w.beginObject("camera", "Other").end();
    });
    auto camera = node<KymCameraMatrixNode>(path);
    auto object = node<KymObjectMatrixNode>(path);
    object->flag<ObjectSlots::useScale>().setValue(true);
    float m[16];
    // File, nodes and first binding are done by now, so the count covers the uses alone.
    const std::uint64_t before = totalAllocationCount();
    // Time, both indices and the inversion change from round to round, so binding to another
    // object and evaluating curves are included in what must not allocate.
    for (int i = 0; i < 4; ++i) {
        camera->time().setValue(0.25f * float(i));
        camera->cameraIndex().setValue(i % 2);
        object->objectIndex().setValue(i % 3);
        object->flag<ObjectSlots::invert>().setValue(i % 2 == 0);
        camera->transform(m);
        camera->matrixHook(0, m);
        object->transform(m);
    }
    // Compared after the loop, so that the test library's own work is not counted.
    EXPECT_EQ(totalAllocationCount(), before);
}

// ---- The mirror's binding, time and plane. ----

// Two floor quads at heights 0 and 1 facing +z, the first sliding up over the timeline.
void floors(KymWriter& w) {
    // The timeline runs from frame 0 to 10, the same span as the keys of the sliding floor, so
    // time 0.5 puts that floor at height 1.
    w.word("anim_bounds").u32(0).u32(10);
    KyTest::KymFixture::redMaterial(w);
    for (const char* name : {"Low", "High"}) {
        w.beginObject("mesh", name).word("loc").floats({0, 0, name[0] == 'L' ? 0.0f : 1.0f});
        if (name[0] == 'L')
            w.curve({"linear", "const", "LocZ", {{0, 0}, {10, 2}}});
        w.words("materials", {"red"});
        // Four corners, each a position followed by the normal 0, 0, 1. The two triangles below
        // share the diagonal from corner 0 to 2 and run counterclockwise seen from +z.
        w.vertices(6, {-1, -1, 0, 0, 0, 1, 1, -1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, -1, 1, 0, 0, 0, 1});
        w.faces({{2, 0, {}}}, {{0, 1, 2}, {0, 2, 3}}).end();
    }
}

TEST_F(KymMatrixFiles, TheMirrorBindsByIndexAndKeepsItsMeshOnEmptyOrBrokenFiles) {
    const std::string path = write("floors.kym", floors);
    auto mirror = node<KymReflectNode>(path);
    ASSERT_NE(mirror->mirror().object(), nullptr);
    const Kym::Object* low = mirror->mirror().object();
    EXPECT_EQ(low->name, "Low");
    // Two meshes, so 2 wraps to 0, the mesh already bound, and the -1 below wraps to 1, the other
    // floor.
    mirror->meshIndex().setValue(2);
    mirror->staticPropChanged(&mirror->meshIndex());
    EXPECT_EQ(mirror->mirror().object(), low) << "equal modulo the count: the same binding";
    mirror->meshIndex().setValue(-1);
    mirror->staticPropChanged(&mirror->meshIndex());
    EXPECT_EQ(mirror->mirror().object()->name, "High");

    // Starts before the empty path is set, so the single message counted below also shows that the
    // empty path logs nothing.
    const ScopedLogCapture capture;
    mirror->file().setPath("");
    mirror->staticPropChanged(&mirror->file());
    EXPECT_EQ(mirror->mirror().object()->name, "High") << "an empty path keeps the mirror";
    mirror->file().setPath(write("broken.kym", [](KymWriter& w) { w.word("bogus"); }));
    mirror->staticPropChanged(&mirror->file());
    EXPECT_EQ(mirror->mirror().object()->name, "High") << "so does a broken file";
    EXPECT_EQ(capture.messages().size(), 1u);
    // A readable file again, so the layers alone decide what comes next. Mask 0 selects no mesh
    // and clears the binding, unlike the empty path and the broken file, which keep the old one.
    mirror->file().setPath(path);
    mirror->layers().setMask(0);
    mirror->staticPropChanged(&mirror->layers());
    EXPECT_EQ(mirror->mirror().object(), nullptr) << "no mesh on the layers";
}

TEST_F(KymMatrixFiles, TheMirrorsTimeSpansTheTimelineAndItsPlaneFacesTheEye) {
    auto mirror = node<KymReflectNode>(write("floors.kym", floors));
    mirror->time().setValue(0.5f);
    // Null names no particular property, yet the call brings the mirror up to the new time. The
    // location is read straight after it, with no render in between.
    mirror->staticPropChanged(nullptr);
    EXPECT_NEAR(mirror->mirror().location()[2], 1, 1e-6f) << "frame 5 of 0 to 10";

    // From above (eye at z 5) the floor at z 1 mirrors z into 2 - z; from below it faces away.
    float reflection[16];
    const Matrix4 above = translationMatrix(0, 0, -5);
    // Must stop the test on failure: a refused reflection leaves the output unwritten, and this
    // array is not initialised.
    ASSERT_TRUE(mirror->reflection(above.data(), reflection));
    // Mirroring in the plane z = h gives 2h - z, that is scale -1 and offset 2h. For h = 1 a point
    // at z 0 goes to 2, and the plane itself stays at 1.
    Matrix4 expected = scaleMatrix(1, 1, -1);
    expected[14] = 2;
    EXPECT_TRUE(matricesNear(expected.data(), reflection, 1e-6f));
    // An eye at z -5 looking up: the floor at z 1 first moves to 6, and the half turn puts it at
    // -6, in front of the eye. Its normal points away, so there is no reflection.
    Matrix4 below = rotationMatrix(180, {1, 0, 0});
    multiplyRight(below.data(), translationMatrix(0, 0, 5));
    // Zeroed so that a write would show: the reflection above has 1 in the first element.
    float untouched[16] = {};
    EXPECT_FALSE(mirror->reflection(below.data(), untouched));
    EXPECT_EQ(untouched[0], 0.0f);
}

} // namespace

} // namespace kym_matrix_nodes_test
