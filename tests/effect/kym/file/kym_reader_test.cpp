/*
 * Loads small scenes, written by KymWriter as text or binary, and checks the records, defaults and
 * error messages the reader gives. Many tests hand KymLoader a function that writes the scene's
 * body, then look at the loaded scene or at the message of the failure. Order within a file
 * matters: a mesh finds just the lamps and materials read before it, and its bones must come
 * before its vertices. Records point at one another inside the loaded scene, so checks often
 * compare addresses with the scene's own lists. An SrgbPose has to be made before the load it
 * should affect.
 */
#include "effect/kym/file/uv_layer_names.h"
#include "tests/effect/kym/file/scene_comparison.h"
#include "tests/effect/kym/kym_fixtures.h"
#include "tests/effect/kym/kym_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace kym_reader_test {

namespace {

namespace Kym = Kyed::Effect::Kym;
namespace Fixture = KyTest::KymFixture;
using Kym::KymBone;
using Kym::KymEncoding;
using Kym::KymWriter;
using KyTest::bothEncodings;
using KyTest::encodingName;
using KyTest::kymFile;
using KyTest::KymLoader;
using KyTest::SrgbPose;

// Failures found by a record's reader start with that function's full signature. These two
// prefixes are shared by several cases and must match the thrown text to the character.
const std::string meshReader =
    "static Kyed::Effect::Kym::Mesh *Kyed::Effect::Kym::Mesh::deserialize(Kyed::DemoReader &, "
    "Kyed::Effect::Kym::LoadContext &)";
const std::string boneReader =
    "static Kyed::Effect::Kym::Bone *Kyed::Effect::Kym::Bone::deserialize(Kyed::DemoReader &)";

// A mesh of count vertices of stride 6 and no faces.
void plainVertices(KymWriter& w, std::uint32_t count) {
    // 6 slots is the smallest stride of a mesh without bones, and enough as long as the mesh names
    // no uv layers.
    w.beginObject("mesh", "Grid")
        .vertices(6, std::vector<float>(std::size_t{count} * 6, 0.5f))
        .end();
}

// count bones side by side, none with an index.
std::vector<KymBone> flatBones(int count) {
    // Without an index on any bone the reader numbers them itself, so the whole count ends up in
    // boneCount.
    std::vector<KymBone> bones(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        bones[static_cast<std::size_t>(i)].name = "b" + std::to_string(i);
    return bones;
}

TEST(KymReader, TextAndBinaryTwinsLoadEqualRecords) {
    for (bool srgb : {false, true}) {
        const SrgbPose pose(srgb);
        KymLoader loader;
        const Kym::ScenePtr text = loader.load(KymEncoding::Text, Fixture::showcase);
        const Kym::ScenePtr binary = loader.load(KymEncoding::Binary, Fixture::showcase);
        // Both files go through one loader. If the second load gave back the first scene, the
        // comparison below would compare that scene with itself and prove nothing.
        ASSERT_NE(text, binary);
        KyTest::expectSameScene(*text, *binary);
    }
}

TEST(KymReader, ShowcaseRecords) {
    const SrgbPose pose(false);
    KymLoader loader;
    const Kym::ScenePtr scene = loader.load(KymEncoding::Binary, Fixture::showcase);
    EXPECT_EQ(scene->name, "scene");
    EXPECT_EQ(scene->animStart, 1);
    EXPECT_EQ(scene->animEnd, 60);
    EXPECT_EQ(scene->fps, 25);
    ASSERT_EQ(scene->markers.size(), 2u);
    EXPECT_EQ(scene->markers[1].frame, 30);
    EXPECT_EQ(scene->markers[1].name, "outro");
    ASSERT_EQ(scene->cameras.size(), 2u);
    EXPECT_EQ(scene->activeCamera, scene->cameras[0].get());
    // References between records are pointers to the scene's own objects, so identity is compared
    // and not names.
    EXPECT_EQ(scene->cameras[0]->trackTarget, scene->meshes[1].get());
    EXPECT_EQ(scene->cameras[0]->firstFrame, 0);
    EXPECT_EQ(scene->cameras[0]->lastFrame, 60);
    EXPECT_EQ(scene->cameras[1]->projection, 1);
    EXPECT_EQ(scene->cameras[1]->scale, 6);
    EXPECT_EQ(scene->cameras[1]->fovy, 60) << "defaults stay";
    ASSERT_EQ(scene->curves.size(), 1u);
    EXPECT_EQ(scene->curves[0]->points.size(), 3u) << "\"points\" may repeat";
    ASSERT_EQ(scene->lamps.size(), 2u);
    EXPECT_EQ(scene->lamps[0]->type, Kym::Lamp::Spot);
    EXPECT_EQ(scene->lamps[1]->type, Kym::Lamp::Hemi);
    EXPECT_EQ(loader.graphics.compiled.size(), 1u);

    const Kym::Mesh& floor = *scene->meshes[0];
    EXPECT_EQ(floor.layers, 3u);
    ASSERT_EQ(floor.uvLayers.size(), 2u);
    EXPECT_EQ(floor.uvLayers[1].kind, Kym::LayerKind::light);
    EXPECT_EQ(floor.uvLayers[1].lamp, scene->lamps[0].get());
    ASSERT_EQ(floor.ranges.size(), 2u);
    // The floor's two ranges use the scene's materials in reverse, so a range's position says
    // nothing about its material's position in the scene.
    EXPECT_EQ(floor.ranges[0].material, scene->materials()[1].get());
    EXPECT_EQ(floor.ranges[1].material, scene->materials()[0].get());
    EXPECT_EQ(floor.ranges[1].textureSlots, (std::vector<std::int16_t>{0, -1})) << "padded";
    EXPECT_EQ(floor.boundsMin, (Kym::Vector4{-1, -1, 0, 1}));
    EXPECT_EQ(floor.boundsMax, (Kym::Vector4{1, 1, 0, 1}));

    const Kym::Mesh& arm = *scene->meshes[1];
    EXPECT_EQ(arm.boneCount, 3u);
    // 6 base slots, one for the bone indices and 4 weights: the smallest skinned stride.
    EXPECT_EQ(arm.stride, 11);
    EXPECT_EQ(arm.vertexCount(), 6u);
    EXPECT_EQ(arm.firstFrame, 0);
    EXPECT_EQ(arm.lastFrame, 40) << "the bone curves' 0 ... 20 lies inside the mesh's own range";
    std::uint8_t bones[4];
    // The four bone indices are bytes packed into the float slot after the 6 base slots, and
    // memcpy takes them out without reading the bits as a float. 5 * 11 + 6 is that slot in the
    // last of the 6 vertices.
    std::memcpy(bones, &arm.vertices[5 * 11 + 6], 4);
    EXPECT_EQ(bones[0], 2);
}

// A name that finds nothing is no failure: the active camera stays null. The three track entries
// pair Cam with a missing name in both orders and then with itself, and none of them leaves a
// target.
TEST(KymReader, SceneDefaultsAndNamesThatFindNothing) {
    for (KymEncoding encoding : bothEncodings) {
        KymLoader loader;
        const Kym::ScenePtr scene = loader.load(encoding, [](KymWriter& w) {
            w.beginObject("camera", "Cam").end();
            w.word("active_camera").word("Other").word("track").word("Other").word("Cam");
            w.word("track").word("Cam").word("Nobody").word("track").word("Cam").word("Cam");
        });
        EXPECT_EQ(scene->animStart, 0);
        EXPECT_EQ(scene->animEnd, 1);
        EXPECT_EQ(scene->fps, 30);
        EXPECT_EQ(scene->activeCamera, nullptr);
        ASSERT_EQ(scene->cameras.size(), 1u);
        const Kym::Camera& camera = *scene->cameras[0];
        EXPECT_EQ(camera.trackTarget, nullptr);
        EXPECT_EQ(camera.layers, 1u);
        EXPECT_EQ(camera.size, (Kyed::Effect::Vector3{1, 1, 1}));
        EXPECT_EQ(camera.clipNear, 0.1f);
        EXPECT_EQ(camera.clipFar, 100);
        EXPECT_EQ(camera.up, (Kyed::Effect::Vector3{0, 0, 1}));
    }
}

// The first three characters choose the decoder, KYM for text and KBM for binary, so a body in the
// other encoding fails later, as a damaged stream. An unknown magic, or a file too short to hold
// one, gives "incorrect magic" and not a stream error.
TEST(KymReader, MagicAndEncodingMismatches) {
    KymLoader loader;
    const auto body = [](KymWriter& w) { w.word("fps").f32(24); };
    std::string textBodyBinaryMagic = kymFile(KymEncoding::Text, body);
    textBodyBinaryMagic.replace(0, 3, "KBM");
    std::string binaryBodyTextMagic = kymFile(KymEncoding::Binary, body);
    binaryBodyTextMagic.replace(0, 3, "KYM");
    std::string otherMagic = kymFile(KymEncoding::Binary, body);
    otherMagic.replace(0, 3, "KYX");
    // A damaged stream names where it stopped: the offset in binary, the line in text.
    EXPECT_EQ(loader.error(textBodyBinaryMagic), "stream error at offset 4");
    EXPECT_EQ(loader.error(binaryBodyTextMagic), "stream error at line 1");
    EXPECT_EQ(loader.error(otherMagic), "incorrect magic");
    EXPECT_EQ(loader.error("KY"), "incorrect magic");
    EXPECT_EQ(loader.error(""), "incorrect magic");
    try {
        // Called directly, because the loader's error() is given the bytes of a file, while this
        // case needs a path with no file behind it.
        Kym::loadKym("missing.kym", loader.files, loader.graphics);
        ADD_FAILURE() << "a missing file loaded";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "file open failed");
    }
}

TEST(KymReader, UvLayerNames) {
    const Kym::Lamp key;
    const std::unordered_map<std::string, const Kym::Lamp*> lamps{{"Key", &key}};
    struct Case {
        const char* name;
        std::int32_t kind;
        // Whether the layer must point at key. lt.all is a light layer without a lamp, while
        // lt.Fill names an unknown lamp and falls back to a plain colour layer with flags 3.
        bool lamp;
        std::uint8_t flags;
    };
    // The start of the name chooses the kind and its default flags, and the suffixes then switch
    // bits in order. In the flags 1 is sRGB, 2 mipmaps, 4 tri, 8 aniso, and 0x10 and 0x20 are
    // clamping in x and y. So ambient starts at 0x32 and .noxclamp clears 0x10, giving 0x22. On a
    // normal layer .srgb sets nothing: normal.nosrgb.srgb ends at 0x3e, without the 1.
    const Case cases[] = {
        {"diffuse.srgb.nomip", 0, false, 1},
        {"my.layer", 0, false, 3},
        {"aux.", 0, false, 3},
        {"aux.x", 6, false, 2},
        {"aux.mask.clamp", 6, false, 0x32},
        {"lt.Key", 2, true, 0x32},
        {"lt.Fill", 0, false, 3},
        {"lt.all", 2, false, 0x32},
        {"lt.", 0, false, 3},
        {"ambient", 1, false, 0x32},
        {"normal.noaniso", 3, false, 0x36},
        {"tangent", 4, false, 0x3e},
        {"bump.xclamp", 5, false, 0x1e},
        {"bump.yclamp.noyclamp", 5, false, 0x0e},
        {"ab", 0, false, 3},
        {"", 0, false, 3},
        {"color.tri.aniso.noclamp", 0, false, 0x0f},
        {"normal.nosrgb.srgb", 3, false, 0x3e},
        {".srgb", 0, false, 3},
        {"ambient.noxclamp.mip", 1, false, 0x22},
    };
    for (const Case& c : cases) {
        const Kym::UvLayer layer = Kym::uvLayerFromName(c.name, lamps);
        EXPECT_EQ(layer.kind, c.kind) << c.name;
        EXPECT_EQ(layer.lamp == &key, c.lamp) << c.name;
        EXPECT_EQ(layer.flags, c.flags) << c.name;
    }
}

// The lamp is looked up while the mesh is read, and not again later: in the mesh before the lamp,
// lt.Key is taken as a colour layer with the default flags 3.
TEST(KymReader, LightMapLayersOnlyFindLampsReadEarlier) {
    KymLoader loader;
    const Kym::ScenePtr scene = loader.load(KymEncoding::Text, [](KymWriter& w) {
        w.beginObject("mesh", "Before").words("uv_layers", {"lt.Key"}).end();
        w.beginObject("lamp", "Key").end();
        w.beginObject("mesh", "After").words("uv_layers", {"lt.Key"}).end();
    });
    EXPECT_EQ(scene->meshes[0]->uvLayers[0].kind, Kym::LayerKind::color);
    EXPECT_EQ(scene->meshes[0]->uvLayers[0].flags, 3);
    EXPECT_EQ(scene->meshes[1]->uvLayers[0].kind, Kym::LayerKind::light);
    EXPECT_EQ(scene->meshes[1]->uvLayers[0].lamp, scene->lamps[0].get());
}

// The largest accepted counts are tried beside the first refused ones: 65535 and 65536 vertices,
// 80 and 81 bones. error() gives an empty string for a file that loads.
TEST(KymReader, VertexAndBoneLimits) {
    KymLoader loader;
    EXPECT_EQ(loader.error(KymEncoding::Binary, [](KymWriter& w) { plainVertices(w, 65535); }), "");
    EXPECT_EQ(loader.error(KymEncoding::Binary, [](KymWriter& w) { plainVertices(w, 65536); }),
              meshReader + ": too many vertices (65536)");
    const auto boneMesh = [](int count) {
        // count is captured by value because the returned function runs after boneMesh() has
        // returned.
        return
            [count](KymWriter& w) { w.beginObject("mesh", "Body").bones(flatBones(count)).end(); };
    };
    for (KymEncoding encoding : bothEncodings) {
        const Kym::ScenePtr scene = loader.load(encoding, boneMesh(80));
        EXPECT_EQ(scene->meshes[0]->boneCount, 80u);
        EXPECT_EQ(loader.error(encoding, boneMesh(81)),
                  meshReader + ": Body: more bones than allowed (81 > 80)");
    }
}

TEST(KymReader, SkinningSlots) {
    KymLoader loader;
    // A (B (C), D), E: numbered in depth-first pre-order when no bone has an index.
    KymBone c{"C"};
    KymBone b{"B"};
    // children holds copies, so the tree has to be built from the leaf up: a later change to c or
    // b would not reach a.
    b.children = {c};
    KymBone a{"A"};
    a.children = {b, KymBone{"D"}};
    const Kym::ScenePtr numbered = loader.load(KymEncoding::Text, [&](KymWriter& w) {
        w.beginObject("mesh", "Body").bones({a, KymBone{"E"}}).end();
    });
    const Kym::Mesh& mesh = *numbered->meshes[0];
    EXPECT_EQ(mesh.boneCount, 5u);
    EXPECT_EQ(mesh.bones[0]->index, 0);
    EXPECT_EQ(mesh.bones[0]->children[0]->index, 1);
    EXPECT_EQ(mesh.bones[0]->children[0]->children[0]->index, 2);
    EXPECT_EQ(mesh.bones[0]->children[1]->index, 3);
    EXPECT_EQ(mesh.bones[1]->index, 4);

    // With any index given nothing is numbered and only the indexed bones count.
    KymBone given{"Given", 1};
    KymBone first{"First", 0};
    const Kym::ScenePtr indexed = loader.load(KymEncoding::Binary, [&](KymWriter& w) {
        w.beginObject("mesh", "Body").bones({KymBone{"Loose"}, given, first}).end();
    });
    const Kym::Mesh& partly = *indexed->meshes[0];
    // Loose has no index, stays at -1 and is not counted, so the given indices 0 and 1 fill the
    // range below boneCount.
    EXPECT_EQ(partly.boneCount, 2u);
    EXPECT_EQ(partly.bones[0]->index, -1);
    EXPECT_EQ(partly.bones[1]->index, 1);
}

TEST(KymReader, LampColours) {
    struct Case {
        bool srgbUsable;
        const char* keyword;
        float given;
        float stored;
    };
    const Case cases[] = {
        {true, "color", 0.5f, 0.214041f},
        {false, "color", 0.5f, 0.5f},
        {false, "color_linear", 0.214041f, 0.5f},
        {true, "color_linear", 0.214041f, 0.214041f},
    };
    for (const Case& c : cases) {
        const SrgbPose pose(c.srgbUsable);
        KymLoader loader;
        const Kym::ScenePtr scene = loader.load(KymEncoding::Text, [&](KymWriter& w) {
            w.beginObject("lamp", "L").word(c.keyword).floats({c.given, c.given, c.given}).end();
        });
        const Kym::Vector4& color = scene->lamps[0]->color;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(color[static_cast<std::size_t>(i)], c.stored, 1e-5)
                << c.keyword << " " << c.srgbUsable;
        // The file gives three components; the fourth is filled with 1.
        EXPECT_EQ(color[3], 1);
    }
}

// A texture entry is made for each new pair of path and layer flags. wall.png has flags 3 in layer
// a and 2 in b.nosrgb, so the first range makes entries 0 and 1. The second range reuses 0 and its
// empty name becomes -1; the third adds floor.png as 2 and has its missing slot filled with -1.
TEST(KymReader, TextureEntriesAreSharedByPathAndFlags) {
    KymLoader loader;
    const Kym::ScenePtr scene = loader.load(KymEncoding::Binary, [](KymWriter& w) {
        Fixture::redMaterial(w);
        w.beginObject("mesh", "M")
            .words("materials", {"red"})
            .words("uv_layers", {"a", "b.nosrgb"});
        w.faces({{0, 0, {"wall.png", "wall.png"}}, {0, 0, {"wall.png", ""}}, {0, 0, {"floor.png"}}},
                {});
        w.end();
    });
    const Kym::Mesh& mesh = *scene->meshes[0];
    ASSERT_EQ(mesh.textures().size(), 3u);
    EXPECT_EQ(mesh.textures()[0].path, "models/wall.png");
    EXPECT_EQ(mesh.textures()[0].flags, 3);
    EXPECT_EQ(mesh.textures()[1].flags, 2);
    EXPECT_EQ(mesh.textures()[0].ticket, -1);
    EXPECT_EQ(mesh.ranges[0].textureSlots, (std::vector<std::int16_t>{0, 1}));
    EXPECT_EQ(mesh.ranges[1].textureSlots, (std::vector<std::int16_t>{0, -1}));
    EXPECT_EQ(mesh.ranges[2].textureSlots, (std::vector<std::int16_t>{2, -1}));
}

// With no uv_layers entry the range with the most textures decides how many layers are made, here
// 2, of the default colour kind with flags 3. The shorter range is padded with -1.
TEST(KymReader, LayersAreMadeForSlotsWhenNoneWereDeclared) {
    KymLoader loader;
    const Kym::ScenePtr scene = loader.load(KymEncoding::Text, [](KymWriter& w) {
        Fixture::redMaterial(w);
        w.beginObject("mesh", "M").words("materials", {"red"});
        w.faces({{0, 0, {"one.png"}}, {0, 0, {"one.png", "two.png"}}}, {}).end();
    });
    const Kym::Mesh& mesh = *scene->meshes[0];
    ASSERT_EQ(mesh.uvLayers.size(), 2u);
    for (const Kym::UvLayer& layer : mesh.uvLayers) {
        EXPECT_EQ(layer.kind, 0);
        EXPECT_EQ(layer.flags, 3);
    }
    EXPECT_EQ(mesh.ranges[0].textureSlots, (std::vector<std::int16_t>{0, -1}));
    EXPECT_EQ(mesh.boundsMin, (Kym::Vector4{0, 0, 0, 1}))
        << "a mesh without vertices keeps the default box";
}

// A range naming more textures than the mesh has uv layers keeps them as stored: a slot beyond
// the layers takes the flags of a layer-less slot (sRGB and mipmaps), so that the same file gets a
// texture entry of its own; its material is the scene's.
TEST(KymReader, SlotsBeyondTheLayersAreKeptAsStored) {
    for (KymEncoding encoding : bothEncodings) {
        SCOPED_TRACE(encodingName(encoding));
        KymLoader loader;
        const Kym::ScenePtr scene = loader.load(encoding, Fixture::slotsBeyondTheLayers);
        const Kym::Mesh& mesh = *scene->meshes[0];
        ASSERT_EQ(mesh.uvLayers.size(), 1u);
        ASSERT_EQ(mesh.ranges.size(), 1u);
        EXPECT_EQ(mesh.ranges[0].textureSlots, (std::vector<std::int16_t>{0, 1, 2}));
        ASSERT_EQ(mesh.textures().size(), 3u);
        const std::uint8_t beyond = Kym::SamplingFlag::srgb | Kym::SamplingFlag::mipmaps;
        EXPECT_EQ(mesh.textures()[0].flags, mesh.uvLayers[0].flags);
        // The declared layer's flags have to differ from the layer-less ones: slots 0 and 1 share
        // a path, and with equal flags they would share one entry too.
        EXPECT_NE(mesh.textures()[0].flags, beyond);
        EXPECT_EQ(mesh.textures()[1].flags, beyond);
        EXPECT_EQ(mesh.textures()[1].path, mesh.textures()[0].path);
        EXPECT_EQ(mesh.textures()[2].flags, beyond);
        EXPECT_EQ(mesh.ranges[0].material, scene->materials().at(0).get());
    }
}

// A damaged file found by a maker (the showcase whose floor declares one uv layer, named across
// lines, while its vertices and its first range are made for two): it loads, each range drawn with
// the scene's material it names, its slots kept, the vertex layout inside the stride.
TEST(KymReader, AFloorWithFewerLayersThanItsRangeNamesLoadsWithTheScenesMaterials) {
    for (KymEncoding encoding : bothEncodings) {
        SCOPED_TRACE(encodingName(encoding));
        KymLoader loader;
        const Kym::ScenePtr scene = loader.load(encoding, Fixture::showcaseWithOneSwallowingLayer);
        const Kym::Mesh& floor = *scene->meshes.at(0);
        ASSERT_EQ(floor.uvLayers.size(), 1u);
        EXPECT_EQ(floor.uvLayers[0].kind, Kym::LayerKind::color);
        // One layer needs the base slots and two uv floats, 6 + 2 = 8, so a vertex must have at
        // least that many slots for the layout to stay inside it.
        EXPECT_GE(floor.stride, Kym::Mesh::baseSlots + 2 * floor.uvLayers.size());
        ASSERT_EQ(floor.ranges.size(), 2u);
        EXPECT_EQ(floor.ranges[0].textureSlots.size(), 2u);
        EXPECT_EQ(floor.ranges[1].textureSlots.size(), 1u);
        const char* const names[] = {"shell", "skin"};
        for (std::size_t i = 0; i < 2; ++i) {
            const Kym::Material* material = floor.ranges[i].material;
            ASSERT_NE(material, nullptr);
            EXPECT_EQ(material->name(), names[i]);
            const auto& materials = scene->materials();
            // The name alone would also fit a copy, so the pointer itself has to be found among
            // the scene's materials.
            EXPECT_TRUE(std::any_of(materials.begin(), materials.end(),
                                    [&](const auto& m) { return m.get() == material; }));
        }
    }
}

TEST(KymReader, DamagedValuesAreMendedWhereTheyCanBe) {
    KymLoader loader;
    const Kym::ScenePtr scene = loader.load(KymEncoding::Binary, [](KymWriter& w) {
        KymBone root{"Root"};
        // A rotation of length 0 cannot be normalized and is loaded as the identity.
        root.rotation = std::array<float, 4>{0, 0, 0, 0};
        w.beginObject("mesh", "M").bones({root, KymBone{"Other"}});
        // The mesh has two bones, so the indices 2 and 200 are out of range: both become 0 and so
        // do their weights. The other two weights keep 0.25, so the rest is not scaled back to a
        // sum of 1.
        w.skinnedVertices(11, {0, 0, 0, 0, 0, 1}, {1, 2, 200, 0}, {0.25f, 0.25f, 0.25f, 0.25f});
        w.end();
    });
    const Kym::Mesh& mesh = *scene->meshes[0];
    EXPECT_EQ(mesh.bones[0]->rotation, (Kym::Vector4{0, 0, 0, 1}));
    std::uint8_t bones[4];
    std::memcpy(bones, &mesh.vertices[6], 4);
    EXPECT_EQ(std::vector<int>(bones, bones + 4), (std::vector<int>{1, 0, 0, 0}));
    EXPECT_EQ(std::vector<float>(mesh.vertices.begin() + 7, mesh.vertices.end()),
              (std::vector<float>{0.25f, 0, 0, 0.25f}));
}

TEST(KymReader, FailureMessages) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::function<void(KymWriter&)> body;
        std::string message;
        // Set for the cases with a NaN or an infinity, which are run in the binary encoding alone.
        bool binaryOnly;
    };
    const std::string sceneReader =
        "static const ScenePtr Kyed::Effect::Kym::Scene::deserialize(Kyed::DemoReader &, const "
        "Kyed::Effect::Kym::Scene::CacheKey &)";
    const std::string cameraReader = "static Kyed::Effect::Kym::Camera "
                                     "*Kyed::Effect::Kym::Camera::deserialize(Kyed::DemoReader &)";
    const std::string lampReader =
        "static Kyed::Effect::Kym::Lamp *Kyed::Effect::Kym::Lamp::deserialize(Kyed::DemoReader &)";
    const std::string curveReader = "static Kyed::Effect::Kym::Curve "
                                    "*Kyed::Effect::Kym::Curve::deserialize(Kyed::DemoReader &)";
    const std::vector<Case> cases = {
        {"scene keyword", [](KymWriter& w) { w.word("meshes"); },
         sceneReader + ": unknown command 'meshes'", false},
        // Words and names from the file are quoted with their control bytes escaped.
        {"keyword with control bytes", [](KymWriter& w) { w.word("mesh\n\x1B[2J"); },
         sceneReader + ": unknown command 'mesh\\x0A\\x1B[2J'", false},
        {"camera keyword", [](KymWriter& w) { w.beginObject("camera", "C").word("lens").f32(1); },
         cameraReader + ": unknown command 'lens'", false},
        {"lamp keyword", [](KymWriter& w) { w.beginObject("lamp", "L").word("colour"); },
         lampReader + ": unknown command 'colour'", false},
        {"lamp type", [](KymWriter& w) { w.beginObject("lamp", "L").word("type").word("Spot"); },
         lampReader + ": unknown lamp type 'Spot'", false},
        {"curve keyword", [](KymWriter& w) { w.beginObject("curve", "P").word("point"); },
         curveReader + ": unknown command 'point'", false},
        {"bone keyword",
         [](KymWriter& w) { w.beginObject("mesh", "M").word("bones").u32(1).word("parent"); },
         boneReader + ": unknown command 'parent'", false},
        {"mesh keyword", [](KymWriter& w) { w.beginObject("mesh", "M").word("normals"); },
         meshReader + ": unknown command 'normals'", false},
        {"unknown material",
         [](KymWriter& w) {
             // The scene's material has to be written first, as a mesh looks up its material names
             // while it is read.
             Fixture::redMaterial(w);
             w.beginObject("mesh", "M").words("materials", {"red", "blue"});
         },
         meshReader + ": unknown material 'blue'", false},
        {"material name with control bytes",
         [](KymWriter& w) {
             Fixture::redMaterial(w);
             w.beginObject("mesh", "M").words("materials", {"bl\nue\x7F"});
         },
         meshReader + ": unknown material 'bl\\x0Aue\\x7F'", false},
        {"materials before the scene's",
         [](KymWriter& w) { w.beginObject("mesh", "M").words("materials", {"red"}); },
         meshReader + ": unknown material 'red'", false},
        {"material index",
         [](KymWriter& w) {
             // The list holds one material, so index 1 is the first one past it.
             Fixture::redMaterial(w);
             w.beginObject("mesh", "M").words("materials", {"red"}).faces({{0, 1, {}}}, {});
         },
         meshReader + ": M: material index out of range (1)", false},
        {"range without a material list",
         [](KymWriter& w) {
             w.beginObject("mesh", "M").faces({{0, 0, {}}}, {});
         },
         meshReader + ": M: material index out of range (0)", false},
        {"face index",
         [](KymWriter& w) {
             // Index 3 is one past the triangle's three vertices.
             Fixture::redMaterial(w);
             w.beginObject("mesh", "M")
                 .words("materials", {"red"})
                 .vertices(6, Fixture::triangleSlots())
                 .faces({{1, 0, {}}}, {{0, 1, 3}})
                 .end();
         },
         meshReader + ": M: face index out of range (3)", false},
        {"face index beyond 16 bits",
         [](KymWriter& w) {
             // 65537 cut to 16 bits would be 1, a valid index, so it has to be refused before it
             // is narrowed. The section has no end, so the check must come while the faces are
             // read, or a stream error would be reported instead.
             Fixture::redMaterial(w);
             w.beginObject("mesh", "M")
                 .words("materials", {"red"})
                 .vertices(6, Fixture::triangleSlots())
                 .faces({{1, 0, {}}}, {{0, 65537, 2}});
         },
         meshReader + ": M: face index out of range (65537)", false},
        {"faces without vertices",
         [](KymWriter& w) {
             // With no vertices even index 0 is out of range.
             Fixture::redMaterial(w);
             w.beginObject("mesh", "M")
                 .words("materials", {"red"})
                 .faces({{1, 0, {}}}, {{0, 0, 0}})
                 .end();
         },
         meshReader + ": M: face index out of range (0)", false},
        {"stride above 255",
         [](KymWriter& w) { w.beginObject("mesh", "M").word("vertices").u32(1).u32(256); },
         meshReader + ": bad vertex stride (256)", false},
        {"stride below 6",
         [](KymWriter& w) { w.beginObject("mesh", "M").word("vertices").u32(1).u32(5); },
         meshReader + ": bad vertex stride (5)", false},
        {"skinned stride below 11",
         [](KymWriter& w) {
             // Bones add 5 slots, one of indices and 4 of weights, so the smallest stride rises
             // from 6 to 11.
             w.beginObject("mesh", "M").bones(flatBones(1)).word("vertices").u32(1).u32(10);
         },
         meshReader + ": bad vertex stride (10)", false},
        {"stride changed",
         [](KymWriter& w) {
             // A second block of vertices must keep the stride of the first.
             w.beginObject("mesh", "M")
                 .vertices(6, Fixture::triangleSlots())
                 .vertices(7, std::vector<float>(7, 0));
         },
         meshReader + ": bad vertex stride (7)", false},
        {"stride too small for the layers",
         [](KymWriter& w) {
             // 7 passes the lower limit of 6 but not the need of one layer, 6 + 2 = 8.
             w.beginObject("mesh", "M")
                 .words("uv_layers", {"a"})
                 .vertices(7, std::vector<float>(7, 0))
                 .end();
         },
         meshReader + ": M: vertex stride too small for its layers (7)", false},
        {"skinned stride too small for the layers",
         [](KymWriter& w) {
             // The same with bones: 12 passes the limit of 11, but with one layer 6 + 2 + 5 = 13
             // slots are needed.
             w.beginObject("mesh", "M")
                 .bones(flatBones(1))
                 .words("uv_layers", {"a"})
                 .skinnedVertices(12, std::vector<float>(7, 0), {0, 0, 0, 0}, {1, 0, 0, 0})
                 .end();
         },
         meshReader + ": M: vertex stride too small for its layers (12)", false},
        {"bones after vertices",
         [](KymWriter& w) {
             // Bones decide whether a vertex has the 5 skinning slots, so they have to be known
             // before the first vertices are read.
             w.beginObject("mesh", "M").vertices(6, Fixture::triangleSlots()).bones(flatBones(1));
         },
         meshReader + ": M: bones after vertices", false},
        {"mesh name with control bytes",
         [](KymWriter& w) {
             w.beginObject("mesh", "M\r\n")
                 .vertices(6, Fixture::triangleSlots())
                 .bones(flatBones(1));
         },
         meshReader + ": M\\x0D\\x0A: bones after vertices", false},
        {"bone index",
         [](KymWriter& w) {
             // Two indexed bones allow the indices 0 and 1; a gap between given indices is not
             // closed up.
             w.beginObject("mesh", "M").bones({KymBone{"A", 0}, KymBone{"B", 2}});
         },
         meshReader + ": M: bone index out of range (2)", false},
        {"bones nested deeper than 64",
         [](KymWriter& w) {
             // The loop wraps the chain in one more parent 64 times, so the leaf ends at level 65,
             // one more than is allowed.
             KymBone chain{"leaf"};
             for (int depth = 1; depth < 65; ++depth) {
                 KymBone parent{"b" + std::to_string(depth)};
                 parent.children = {chain};
                 chain = parent;
             }
             w.beginObject("mesh", "M").bones({chain});
         },
         boneReader + ": bones nested deeper than 64", false},
        {"location not finite",
         [nan](KymWriter& w) {
             w.beginObject("camera", "C").word("loc").floats({0, nan, 0});
         },
         cameraReader + ": value of 'loc' not finite", true},
        {"rotation not finite",
         [nan](KymWriter& w) {
             w.beginObject("lamp", "L").word("rot").floats({nan, 0, 0});
         },
         lampReader + ": value of 'rot' not finite", true},
        {"size not finite",
         [](KymWriter& w) {
             w.beginObject("mesh", "M")
                 .word("size")
                 .floats({1, std::numeric_limits<float>::infinity(), 1});
         },
         meshReader + ": value of 'size' not finite", true},
        {"bone matrix not finite",
         [nan](KymWriter& w) {
             KymBone b{"B"};
             // The NaN is the tenth of the twelve values, so checking the first nine would not be
             // enough.
             b.matrix = std::array<float, 12>{1, 0, 0, 0, 1, 0, 0, 0, 1, nan, 0, 0};
             w.beginObject("mesh", "M").bones({b});
         },
         boneReader + ": value of 'matrix' not finite", true},
        {"curve point not finite",
         [nan](KymWriter& w) {
             w.beginObject("curve", "P").word("points").u32(1).floats({0, 0, nan, 1});
         },
         curveReader + ": value of 'points' not finite", true},
        {"bounds not finite",
         [nan](KymWriter& w) {
             w.beginObject("mesh", "M").word("bounds").floats({0, 0, 0, nan, 1, 1});
         },
         meshReader + ": value of 'bounds' not finite", true},
        {"truncated vertices",
         [](KymWriter& w) {
             // Announces 3 * 6 = 18 floats and gives 3.
             w.beginObject("mesh", "M").word("vertices").u32(3).u32(6).floats({1, 2, 3});
         },
         "stream error at ", false},
        {"section without end", [](KymWriter& w) { w.beginObject("camera", "C").word("fovy"); },
         "stream error at ", false},
    };
    for (const Case& c : cases) {
        for (KymEncoding encoding : bothEncodings) {
            if (c.binaryOnly && encoding == KymEncoding::Text)
                continue;
            // A new loader for each run, so nothing kept from an earlier failure can affect the
            // next.
            KymLoader loader;
            Kym::KymWriter writer(encoding);
            // The shared opening puts the body inside a scene. The bytes stop where the body does,
            // often in the middle of a section, so an expected message must be thrown before the
            // reader runs out of input.
            writer.magic().beginScene("scene");
            c.body(writer);
            const std::string error = loader.error(writer.bytes());
            // A damaged stream's message goes on with the place it stopped at.
            if (std::string(c.message).back() == ' ') {
                // Position 0 means that the message starts with the expected text.
                EXPECT_EQ(error.rfind(c.message, 0), 0u)
                    << error << ", " << c.what << ", " << encodingName(encoding);
            } else {
                EXPECT_EQ(error, c.message) << c.what << ", " << encodingName(encoding);
            }
        }
    }
}

// Keywords are matched with their case, so "Scene" is unknown. The scene's own reader has not
// started yet, and the message names loadKym().
TEST(KymReader, TheFirstKeywordMustBeScene) {
    for (KymEncoding encoding : bothEncodings) {
        KymWriter writer(encoding);
        writer.magic().word("Scene").word("x").word("end");
        KymLoader loader;
        EXPECT_EQ(
            loader.error(writer.bytes()),
            "const ScenePtr Kyed::Effect::Kym::loadKym(const char *, const Kyen::FileSystem &): "
            "unknown command 'Scene'");
    }
}

// An object's range covers its own curves and those of its bones. Still has no curve of its own
// and takes -5 ... 50 from the bone; Moving's own 10 ... 20 lies inside that and changes nothing.
TEST(KymReader, AnimatedObjectsTakeTheirFrameRanges) {
    KymLoader loader;
    const Kym::ScenePtr scene = loader.load(KymEncoding::Text, [](KymWriter& w) {
        KymBone bone{"B"};
        bone.curves = {{"linear", "const", "QuatX", {{-5, 0}, {50, 1}}}};
        w.beginObject("mesh", "Still").bones({bone}).end();
        w.beginObject("mesh", "Moving")
            .curve({"const", "const", "LocZ", {{10, 0}, {20, 1}}})
            .bones({bone})
            .end();
        // The key's left handle at 4 lies after its frame 3, so the key is dropped and the lamp
        // has no curve left to take a range from.
        w.beginObject("lamp", "Empty")
            .curve({"bezier", "const", "LocX", {{3, 0, 4, 0, 5, 0}}})
            .end();
    });
    EXPECT_EQ(scene->meshes[0]->firstFrame, -5);
    EXPECT_EQ(scene->meshes[0]->lastFrame, 50);
    EXPECT_EQ(scene->meshes[1]->firstFrame, -5);
    EXPECT_EQ(scene->meshes[1]->lastFrame, 50);
    EXPECT_TRUE(scene->lamps[0]->curves.empty()) << "a curve whose keys were all dropped is absent";
    EXPECT_EQ(scene->lamps[0]->lastFrame, 0);
}

} // namespace

} // namespace kym_reader_test
