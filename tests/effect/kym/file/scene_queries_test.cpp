// The read-only queries of a loaded scene: objects by index within a layer selection, by name,
// timeline segments, mesh layer lookups and the files a scene depends on.

#include "effect/kym/file/scene.h"
#include "tests/effect/kym/kym_fixtures.h"
#include "tests/effect/kym/kym_test_support.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace scene_queries_test {

namespace {

namespace Kym = Kyed::Effect::Kym;
using Kym::KymEncoding;
using Kym::KymWriter;
using KyTest::KymLoader;

// A mesh object with only a name and a layers word.
void layeredMesh(KymWriter& w, const std::string& name, std::uint32_t layers) {
    w.beginObject("mesh", name).word("layers").u32(layers).end();
}

// Turns a query result into text, so a missing object can stand in the tables as "(null)" and
// failures print names instead of addresses.
std::string nameOf(const Kym::Object* object) {
    return object != nullptr ? object->name : "(null)";
}

// An index counts just the meshes that the mask selects, and wraps around their number in both
// directions. With no mesh selected the answer is null for any index.
TEST(SceneQueries, MeshesByIndexWithinALayerSelection) {
    KymLoader loader;
    const Kym::ScenePtr scene = loader.load(KymEncoding::Text, [](KymWriter& w) {
        layeredMesh(w, "first", 1);
        layeredMesh(w, "second", 2);
        layeredMesh(w, "third", 1);
        layeredMesh(w, "nowhere", 0);
        layeredMesh(w, "top", 1u << 19);
    });
    struct Case {
        std::uint32_t mask;
        int index;
        const char* expected;
    };
    // Mask 1 selects "first" and "third", so index 2 wraps to 0 and -1 to 1; INT32_MIN is even and
    // lands on "first", INT32_MAX is odd and lands on "third". With all of the low twenty bits set
    // every mesh counts, even "nowhere" whose layers word is 0, so -2 among five gives index 3.
    // Mask 0x7FFFF leaves out "nowhere" and "top", so index 3 among the remaining three is "first"
    // again.
    const Case cases[] = {
        {1, 0, "first"},
        {1, 1, "third"},
        {1, 2, "first"},
        {1, -1, "third"},
        {4, 0, "(null)"},
        {0, 0, "(null)"},
        {0xFFFFF, 0, "first"},
        {0xFFFFF, 1, "second"},
        {0xFFFFF, 2, "third"},
        {0xFFFFF, 3, "nowhere"},
        {0xFFFFF, 4, "top"},
        {0xFFFFF, 5, "first"},
        {0xFFFFFFFF, 3, "nowhere"},
        {0xFFF00000 | 0xFFFFF, -2, "nowhere"},
        // Bit 19 clear: a selection by layers, which the top-layer mesh alone answers to bit 19.
        {0x7FFFF, 0, "first"},
        {0x7FFFF, 3, "first"},
        {0x80000, 0, "top"},
        {1, INT32_MIN, "first"},
        {1, INT32_MAX, "third"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "mask 0x" << std::hex << c.mask << std::dec << " index " << c.index);
        EXPECT_EQ(nameOf(scene->findMesh(c.index, c.mask)), c.expected);
        // The scene has no other kinds of object, so counting over all objects must agree with
        // counting over meshes.
        EXPECT_EQ(nameOf(scene->findObject(c.index, c.mask)), c.expected) << "only meshes here";
    }
}

// The file writes the camera before the lamp, so the index order checked here cannot come from the
// order in the file. The shared name "Twin" shows which list a search by name tries first.
TEST(SceneQueries, ObjectsCountLampsBeforeCamerasAndNamesSearchCamerasFirst) {
    KymLoader loader;
    const Kym::ScenePtr scene = loader.load(KymEncoding::Binary, [](KymWriter& w) {
        w.beginObject("camera", "Twin").end();
        w.beginObject("lamp", "Twin").end();
        w.beginObject("curve", "Path").end();
    });
    EXPECT_EQ(scene->findObject(0, 0xFFFFF), scene->lamps[0].get());
    EXPECT_EQ(scene->findObject(1, 0xFFFFF), scene->cameras[0].get());
    EXPECT_EQ(scene->findObject(2, 0xFFFFF), scene->curves[0].get());
    // No layers are written for these objects, yet mask 1 finds them and mask 2 below finds no
    // lamp, so they start out on the lowest layer. Index -1 among three is the last one, the
    // curve.
    EXPECT_EQ(scene->findObject(-1, 1), scene->curves[0].get());
    EXPECT_EQ(scene->findObjectByName("Twin"), scene->cameras[0].get());
    EXPECT_EQ(scene->findLampByName("Twin"), scene->lamps[0].get());
    EXPECT_EQ(scene->findCurveByName("Path"), scene->curves[0].get());
    // With a single camera every index wraps to it, as -5 does for the curve below.
    EXPECT_EQ(scene->findCamera(7, 1), scene->cameras[0].get());
    EXPECT_EQ(scene->findLamp(0, 2), nullptr);
    EXPECT_EQ(scene->findCurve(-5, 0xFFFFF), scene->curves[0].get());
    EXPECT_EQ(scene->findMeshByName("Twin"), nullptr);
    EXPECT_EQ(scene->findObjectByName("Twi"), nullptr) << "names are compared whole";
}

TEST(SceneQueries, MaterialsByIndexAndName) {
    KymLoader loader;
    const Kym::ScenePtr empty = loader.load(KymEncoding::Text, [](KymWriter&) {});
    // An empty list has nothing to wrap around, so the answer is null.
    EXPECT_EQ(empty->findMaterial(0), nullptr);
    const Kym::ScenePtr scene = loader.load(KymEncoding::Text, [](KymWriter& w) {
        w.materials(2, [](KymWriter& m, std::uint32_t i) { m.word(i == 0 ? "red" : "blue"); });
    });
    // Material indices wrap like object indices: -1 of two is the second, 2 is the first.
    EXPECT_EQ(scene->findMaterial(-1)->name(), "blue");
    EXPECT_EQ(scene->findMaterial(2)->name(), "red");
    EXPECT_EQ(scene->findMaterialByName("blue"), scene->materials()[1].get());
    EXPECT_EQ(scene->findMaterialByName("green"), nullptr);
}

// A segment is a stretch of the timeline bounded by markers or by the animation's ends, and t runs
// linearly through it.
TEST(SceneQueries, SegmentFrames) {
    struct Case {
        std::vector<std::int32_t> markers;
        int segment;
        double t;
        double frame;
    };
    // With markers 10, 20, 30 and bounds 0 to 100, segment 0 is the whole range, 1 is 0 to 10, 2
    // is 20 to 30 and 3 is 30 to 100, so t = 0.5 in segment 3 gives 30 + 35 = 65. The number
    // wraps: -1 is segment 3 and 4 is segment 0. A t of 2 is not clamped and gives 20 in segment
    // 1. Markers keep their file order: with {30, 10}, segment 2 runs from 10 to 100 and its
    // middle is 55.
    const Case cases[] = {
        {{}, 0, 0.5, 50},           {{}, 3, 0.25, 25},
        {{}, -7, 1, 100},           {{10, 20, 30}, 0, 0.5, 50},
        {{10, 20, 30}, 1, 0.5, 5},  {{10, 20, 30}, 2, 0.5, 25},
        {{10, 20, 30}, 3, 0.5, 65}, {{10, 20, 30}, -1, 0.5, 65},
        {{10, 20, 30}, 4, 0.5, 50}, {{10, 20, 30}, 1, 2, 20},
        {{40}, 0, 0.5, 50},         {{40}, 1, 0.5, 20},
        {{40}, 2, 0.5, 70},         {{40}, 3, 0.5, 50},
        {{30, 10}, 2, 0.5, 55},     {{5, 1, 2, 3, 4}, 3, 0.5, 3.5},
    };
    KymLoader loader;
    for (const Case& c : cases) {
        const Kym::ScenePtr scene = loader.load(KymEncoding::Text, [&c](KymWriter& w) {
            // The count comes first, then a frame and a name for each marker; all of them share
            // one name, since the segments depend on frames alone.
            w.word("markers").u32(static_cast<std::uint32_t>(c.markers.size()));
            for (std::int32_t frame : c.markers)
                w.i32(frame).word("m");
            w.word("anim_bounds").u32(0).u32(100);
        });
        SCOPED_TRACE(testing::Message() << c.markers.size() << " markers, segment " << c.segment);
        EXPECT_DOUBLE_EQ(scene->segmentFrame(c.segment, c.t), c.frame);
    }
}

TEST(SceneQueries, MeshLayersByRole) {
    KymLoader loader;
    const Kym::ScenePtr scene = loader.load(KymEncoding::Binary, [](KymWriter& w) {
        w.beginObject("lamp", "Key").end();
        w.beginObject("lamp", "Rim").end();
        w.beginObject("mesh", "Layered");
        // The expected numbers below are positions in this list, counted from 0 over layers of
        // every kind.
        w.words("uv_layers", {"diffuse", "lt.all", "aux.a", "lt.Key", "aux.b", "bump"}).end();
        w.beginObject("mesh", "KeyOnly").words("uv_layers", {"lt.Key"}).end();
    });
    const Kym::Mesh& mesh = *scene->meshes[0];
    const Kym::Lamp* key = scene->lamps[0].get();
    const Kym::Lamp* rim = scene->lamps[1].get();
    EXPECT_EQ(mesh.findLayer(Kym::LayerKind::color), 0);
    EXPECT_EQ(mesh.findLayer(Kym::LayerKind::light), 1);
    EXPECT_EQ(mesh.findLayer(Kym::LayerKind::bump), 5);
    EXPECT_EQ(mesh.findLayer(Kym::LayerKind::normal), -1);
    EXPECT_EQ(mesh.findLightLayer(Kym::LayerKind::light, nullptr), 1);
    EXPECT_EQ(mesh.findLightLayer(Kym::LayerKind::light, key), 3);
    // The search for a particular lamp's layer does not fall back to "lt.all"; hasLightLayerFor
    // below is the query that takes it into account.
    EXPECT_EQ(mesh.findLightLayer(Kym::LayerKind::light, rim), -1);
    // The argument counts auxiliary layers alone, so number 1 is "aux.b" at position 4. Beyond the
    // last one the answer is -1, without the wrapping of the object queries.
    EXPECT_EQ(mesh.findAuxLayer(0), 2);
    EXPECT_EQ(mesh.findAuxLayer(1), 4);
    EXPECT_EQ(mesh.findAuxLayer(2), -1);
    EXPECT_TRUE(mesh.hasLightLayerFor(rim)) << "the all-lamps layer counts for every lamp";
    const Kym::Mesh& keyOnly = *scene->meshes[1];
    EXPECT_TRUE(keyOnly.hasLightLayerFor(key));
    EXPECT_FALSE(keyOnly.hasLightLayerFor(rim));
    // A layer made for one lamp is not taken for the all-lamps layer that nullptr asks for.
    EXPECT_EQ(keyOnly.findLightLayer(Kym::LayerKind::light, nullptr), -1);
    // A mesh without bones has no place for them in its vertices, which is reported as -1.
    EXPECT_EQ(mesh.boneIndexOffset(), -1);
    EXPECT_EQ(mesh.boneWeightOffset(), -1);
}

TEST(SceneQueries, SkinnedMeshesGiveTheirBoneSlots) {
    KymLoader loader;
    const Kym::ScenePtr scene = loader.load(KymEncoding::Text, KyTest::KymFixture::showcase);
    const Kym::Mesh& arm = *scene->findMeshByName("Arm");
    // The two slots lie side by side in each vertex. The numbers follow the layout of "Arm" in the
    // shared showcase file and change with it.
    EXPECT_EQ(arm.boneIndexOffset(), 6);
    EXPECT_EQ(arm.boneWeightOffset(), 7);
}

TEST(SceneQueries, FilesAreTheMeshTexturesThenTheMaterialFiles) {
    KymLoader loader;
    const Kym::ScenePtr scene = loader.load(KymEncoding::Text, KyTest::KymFixture::showcase);
    EXPECT_EQ(scene->fileName(), "models/test.kym");
    std::set<std::string> meshFiles;
    scene->findMeshByName("Floor")->collectFiles(meshFiles);
    // The names come back with the model's own directory in front. The set is compared whole, so
    // an extra file would fail too.
    EXPECT_EQ(meshFiles, (std::set<std::string>{"models/floor.png", "models/light.png"}));
    EXPECT_EQ(scene->findMeshByName("Floor")->texturePath(1), "models/light.png");
    std::set<std::string> files;
    // A set is sorted and drops duplicates, so this checks which files are listed and not their
    // order. Other files of the showcase are allowed beside these two.
    scene->collectFiles(files);
    EXPECT_TRUE(files.count("models/floor.png") == 1 && files.count("models/light.png") == 1);
}

} // namespace

} // namespace scene_queries_test
