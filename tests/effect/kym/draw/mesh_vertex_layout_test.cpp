// The vertex layout the model-mesh providers bind: stride, uv, bone and tangent slots of plain,
// skinned and auxiliary-layer meshes.

#include "effect/kym/draw/mesh_attrib_provider.h"
#include "tests/effect/kym/kym_fixtures.h"
#include "tests/effect/kym/kym_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace mesh_vertex_layout_test {

namespace {

namespace Kym = Kyed::Effect::Kym;
using Kym::KymBone;
using Kym::KymEncoding;
using Kym::KymWriter;
using KyTest::KymLoader;

// Strides and offsets are in bytes, the other sizes in 4-byte slots. A vertex starts with 6 slots
// (24 bytes), followed by 2 floats for each uv layer, then the tangent floats, then one slot of
// packed bone indices and 4 weights.
TEST(MeshVertexLayout, SlotsOfPlainAndSkinnedMeshes) {
    KymLoader loader;
    const Kym::ScenePtr scene = loader.load(KymEncoding::Binary, [](KymWriter& w) {
        KyTest::KymFixture::redMaterial(w);
        w.beginObject("mesh", "Plain").words("uv_layers", {"diffuse"});
        w.vertices(8, std::vector<float>(8, 0)).end();
        w.beginObject("mesh", "Skinned").words("uv_layers", {"diffuse", "bump"});
        w.bones({KymBone("root")});
        // 14 floats, one slot for the four index bytes and 4 weights make the 19 slots: 6 base, 4
        // uv, 4 tangent and 5 bone. So the tangent starts at 10 * 4 = 40, the indices at 56 and
        // the weights at 60, ending at 76.
        w.skinnedVertices(19, std::vector<float>(14, 0), {0, 0, 0, 0}, {1, 0, 0, 0}).end();
        w.beginObject("mesh", "Aux")
            .words("uv_layers", {"diffuse", "bump", "aux.one", "normal", "aux.two"});
        w.vertices(16, std::vector<float>(16, 0)).end();
    });
    struct Case {
        const char* mesh;
        std::uint32_t stride, uvFloats, boneFloats, tangentFloats, tangentOffset, boneIndexOffset;
    };
    const Case cases[] = {
        {"Plain", 32, 2, 0, 0, 32, 32},
        {"Skinned", 76, 4, 5, 4, 40, 56},
        {"Aux", 64, 10, 0, 0, 64, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mesh);
        const Kym::Mesh& mesh = *scene->findMeshByName(c.mesh);
        const Kym::MeshVertexLayout layout(mesh);
        EXPECT_EQ(layout.stride, c.stride);
        EXPECT_EQ(layout.uvFloats, c.uvFloats);
        EXPECT_EQ(layout.boneFloats, c.boneFloats);
        EXPECT_EQ(layout.tangentFloats, c.tangentFloats);
        // A part the mesh lacks has its offset at the end of the vertex: Plain gives 32 for
        // tangent and bone indices, the same as its stride.
        EXPECT_EQ(layout.tangentOffset(), c.tangentOffset);
        EXPECT_EQ(layout.boneIndexOffset(), c.boneIndexOffset);
        EXPECT_EQ(layout.boneWeightOffset(), c.boneIndexOffset + 4);
    }
    const Kym::Mesh& plain = *scene->findMeshByName("Plain");
    EXPECT_EQ(Kym::MeshVertexLayout(plain).layerOffset(plain.findLayer(Kym::LayerKind::color)),
              24u);
    const Kym::Mesh& skinned = *scene->findMeshByName("Skinned");
    EXPECT_EQ(Kym::MeshVertexLayout(skinned).layerOffset(skinned.findLayer(Kym::LayerKind::bump)),
              32u);
    const Kym::Mesh& aux = *scene->findMeshByName("Aux");
    // aux.two is auxiliary layer 1, counted from 0, but the fifth uv layer, and the index returned
    // is the one among the uv layers. Its offset is 24 + 4 * 8 = 56 bytes.
    EXPECT_EQ(aux.findAuxLayer(1), 4);
    EXPECT_EQ(Kym::MeshVertexLayout(aux).layerOffset(aux.findAuxLayer(1)), 24u + 32u);
}

} // namespace

} // namespace mesh_vertex_layout_test
