// The sampling that the flags of a mesh texture entry choose.

#include "effect/kym/file/records.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/texture.h"
#include "tests/effect/kym/kym_fixtures.h"
#include "tests/effect/kym/kym_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace mesh_texture_params_test {

namespace {

namespace Kym = Kyed::Effect::Kym;
using Kym::KymEncoding;
using Kym::KymWriter;
using KyTest::KymLoader;

// Each row gives a flag byte and the whole set of parameters expected from it, so a flag that
// leaks into an unrelated parameter fails as well.
TEST(MeshTextureParams, FlagsChooseTheSampling) {
    struct Case {
        std::uint8_t flags;
        std::uint32_t minFilter;
        std::uint32_t wrapS;
        std::uint32_t wrapT;
        bool srgb;
        float anisotropy;
    };
    using namespace Kym::SamplingFlag;
    // The minifying filter depends on two flags together: mipmaps alone gives
    // GL_LINEAR_MIPMAP_NEAREST, mipmaps with trilinear gives GL_LINEAR_MIPMAP_LINEAR, and
    // trilinear without mipmaps stays at plain GL_LINEAR. Wrapping repeats unless the clamp flag
    // of that axis is set, and anisotropy is 1 unless its flag raises it to 4.
    const Case cases[] = {
        {srgb | mipmaps, GL_LINEAR_MIPMAP_NEAREST, GL_REPEAT, GL_REPEAT, true, 1},
        {0, GL_LINEAR, GL_REPEAT, GL_REPEAT, false, 1},
        {srgb | trilinear, GL_LINEAR, GL_REPEAT, GL_REPEAT, true, 1},
        {mipmaps | trilinear | anisotropic | clampS | clampT, GL_LINEAR_MIPMAP_LINEAR,
         GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, false, 4},
        {mipmaps | clampT, GL_LINEAR_MIPMAP_NEAREST, GL_REPEAT, GL_CLAMP_TO_EDGE, false, 1},
    };
    for (const Case& c : cases) {
        // The cast makes the trace print a number; a std::uint8_t would be streamed as a
        // character.
        SCOPED_TRACE(int(c.flags));
        const Ky::TextureParams params = Kym::meshTextureParams(c.flags);
        EXPECT_EQ(params.minFilter, c.minFilter);
        EXPECT_EQ(params.wrapS, c.wrapS);
        EXPECT_EQ(params.wrapT, c.wrapT);
        // The third axis has no flag of its own here and is expected to follow T.
        EXPECT_EQ(params.wrapR, c.wrapT);
        EXPECT_EQ(params.srgb, c.srgb);
        EXPECT_EQ(params.maxAnisotropy, c.anisotropy);
    }
}

TEST(MeshTextureParams, ATrilinearLayerWithoutMipmapsSamplesLinearly) {
    KymLoader loader;
    const Kym::ScenePtr scene = loader.load(KymEncoding::Text, [](KymWriter& w) {
        KyTest::KymFixture::redMaterial(w);
        w.beginObject("mesh", "Tri")
            .words("materials", {"red"})
            .words("uv_layers", {"skin.tri.nomip"});
        // Eight floats per vertex: position, normal, then one texture coordinate pair for the
        // single layer.
        w.vertices(8, {0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 0, 1});
        w.faces({{1, 0, {"skin.png"}}}, {{0, 1, 2}}).end();
    });
    const Kym::Mesh& mesh = *scene->meshes[0];
    // An assertion rather than an expectation, because the next line reads element 0.
    ASSERT_EQ(mesh.textures().size(), 1u);
    EXPECT_EQ(Kym::meshTextureParams(mesh.textures()[0].flags).minFilter, std::uint32_t{GL_LINEAR});
}

} // namespace

} // namespace mesh_texture_params_test
