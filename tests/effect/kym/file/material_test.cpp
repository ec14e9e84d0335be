/*
 * Checks how one material of a scene is read and what state it ends up in. Most tests write a
 * small scene with a KymWriter through oneMaterial, load it with a KymLoader in text or binary
 * encoding, and inspect the resulting material or the calls that loader.graphics recorded. The
 * expected colours depend on whether sRGB textures count as usable, so tests that compare colours
 * read from a stream hold an SrgbPose before loading. Failures are compared as message text, and
 * the last test changes a loaded material through its scene.
 */
#include "effect/kym/file/material.h"
#include "gfx/binding/gl_api.h"
#include "tests/effect/kym/kym_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace material_test {

namespace {

namespace Kym = Kyed::Effect::Kym;
using Kym::KymEncoding;
using Kym::KymWriter;
using KyTest::bothEncodings;
using KyTest::KymLoader;
using KyTest::SrgbPose;

// Prefix of the reader's error messages, compared verbatim in FailureMessages. It spells out the
// reader's full signature, so renaming deserialize or changing its parameters means changing this
// string too.
const std::string materialReader =
    "static Kyed::Effect::Kym::Material *Kyed::Effect::Kym::Material::deserialize(Kyed::DemoReader "
    "&, Kyed::Effect::Kym::LoadContext &)";

using MaterialBody = std::function<void(KymWriter&)>;

// The scene body of one material named "m" with the given keywords.
KyTest::SceneBody oneMaterial(const MaterialBody& body) {
    // The body is captured by copy because the returned function runs after the parameter
    // reference may have ended. The inner lambda can refer to that copy, as it is used while the
    // outer one is running.
    return [body](KymWriter& w) {
        w.materials(1, [&body](KymWriter& m, std::uint32_t) {
            m.word("m");
            body(m);
        });
    };
}

// Turns a colour into a vector so that one EXPECT_EQ compares all four channels, alpha included,
// and prints them on failure. The comparison is exact, so expected values must be the same floats
// that the reader computes.
std::vector<float> rgba(const Kyen::Rgba& c) {
    return {c.r, c.g, c.b, c.a};
}

TEST(KymMaterial, DefaultsAfterReading) {
    const SrgbPose pose(false);
    KymLoader loader;
    const Kym::ScenePtr scene = loader.load(KymEncoding::Text, oneMaterial([](KymWriter&) {}));
    const Kym::Material& m = *scene->materials()[0];
    EXPECT_EQ(m.name(), "m");
    // Ambient and emission start black with alpha 1, while specular starts with alpha 0, because
    // its alpha follows the shine, as the cases in the next test show.
    EXPECT_EQ(rgba(m.ambient()), (std::vector<float>{0, 0, 0, 1}));
    EXPECT_EQ(rgba(m.diffuse()), (std::vector<float>{0.8f, 0.8f, 0.8f, 1}));
    EXPECT_EQ(rgba(m.specular()), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(rgba(m.emission()), (std::vector<float>{0, 0, 0, 1}));
    // The MaterialFlag values are bit positions, hence the shifts. Comparing the whole word also
    // proves that no other switch is on by default.
    EXPECT_EQ(m.flags(), (1u << Kym::MaterialFlag::fakeFresnel) | (1u << Kym::MaterialFlag::diffuseOn));
    EXPECT_EQ(m.reflectivity(), 1);
    EXPECT_EQ(m.bumpScale(), 1);
    EXPECT_EQ(m.shading(), Kym::Material::Gouraud);
    EXPECT_EQ(loader.graphics.links, 0);
}

TEST(KymMaterial, IntensitiesAndComputedSwitches) {
    // Held for the whole table, since the expected colours below are the written numbers without
    // any sRGB conversion.
    const SrgbPose pose(false);
    struct Case {
        const char* what;
        MaterialBody body;
        std::function<void(const Kym::Material&)> check;
    };
    namespace Flag = Kym::MaterialFlag;
    // Each case writes a few keywords and checks what the reader derives from them. Hardness is
    // clamped to 0 to 128, so 200 becomes 128 and -5 becomes 0, and a repeated keyword overrides
    // the earlier one.
    const Case cases[] = {
        {"spec without shine", [](KymWriter& m) { m.word("spec").floats({1, 1, 1}); },
         [](const Kym::Material& m) {
             // Without shine the intensity is 0, so 1 * 0 leaves every channel at 0, and the
             // computed switch stays off even though a colour was given.
             EXPECT_EQ(rgba(m.specular()), (std::vector<float>{0, 0, 0, 0}));
             EXPECT_FALSE(m.flag(Flag::specularOn));
         }},
        {"spec with shine", [](KymWriter& m) { m.word("spec").floats({1, 1, 1}).word("shine").f32(0.5f); },
         [](const Kym::Material& m) {
             // Shine scales the colour, 1 * 0.5 = 0.5, and ends up in the alpha channel as well.
             EXPECT_EQ(rgba(m.specular()), (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f}));
             EXPECT_TRUE(m.flag(Flag::specularOn));
         }},
        {"no amb", [](KymWriter&) {},
         [](const Kym::Material& m) { EXPECT_FALSE(m.flag(Flag::ambientOn)); }},
        {"b_amb without amb", [](KymWriter& m) { m.word("b_amb").i32(1); },
         [](const Kym::Material& m) {
             // An explicit b_amb turns the switch on by itself and leaves the colour at its black
             // default.
             EXPECT_EQ(rgba(m.ambient()), (std::vector<float>{0, 0, 0, 1}));
             EXPECT_TRUE(m.flag(Flag::ambientOn));
         }},
        {"amb", [](KymWriter& m) { m.word("amb").f32(0.25f); },
         [](const Kym::Material& m) {
             // The keyword takes a single float, which is spread over red, green and blue; alpha
             // stays 1.
             EXPECT_EQ(rgba(m.ambient()), (std::vector<float>{0.25f, 0.25f, 0.25f, 1}));
             EXPECT_TRUE(m.flag(Flag::ambientOn));
         }},
        {"b_dif 0 over a colour", [](KymWriter& m) { m.word("b_dif").i32(0); },
         [](const Kym::Material& m) { EXPECT_FALSE(m.flag(Flag::diffuseOn)); }},
        {"alpha with dif_int", [](KymWriter& m) { m.word("alpha").f32(0.5f).word("dif_int").f32(2); },
         [](const Kym::Material& m) {
             // The default colour 0.8 times 2 gives 1.6, so there is no clamp at 1, and the alpha
             // 0.5 times 2 gives 1. Doubling a float is exact, which is why comparing with 1.6f
             // holds without a tolerance.
             EXPECT_EQ(rgba(m.diffuse()), (std::vector<float>{1.6f, 1.6f, 1.6f, 1}));
         }},
        {"black diffuse", [](KymWriter& m) { m.word("dif").floats({0, 0, 0}); },
         [](const Kym::Material& m) { EXPECT_FALSE(m.flag(Flag::diffuseOn)); }},
        {"emit", [](KymWriter& m) { m.word("emit").f32(0.75f); },
         [](const Kym::Material& m) {
             EXPECT_EQ(rgba(m.emission()), (std::vector<float>{0.75f, 0.75f, 0.75f, 1}));
             EXPECT_TRUE(m.flag(Flag::emissionOn));
         }},
        {"alpha test", [](KymWriter& m) { m.word("alpha_test").f32(0.5f); },
         [](const Kym::Material& m) {
             EXPECT_EQ(m.alphaTest(), 0.5f);
             EXPECT_TRUE(m.flag(Flag::alphaTestOn));
         }},
        {"hard 200", [](KymWriter& m) { m.word("hard").i32(200); },
         [](const Kym::Material& m) { EXPECT_EQ(m.hardness(), 128); }},
        {"hard -5", [](KymWriter& m) { m.word("hard").i32(-5); },
         [](const Kym::Material& m) { EXPECT_EQ(m.hardness(), 0); }},
        {"hard 77, last one wins", [](KymWriter& m) { m.word("hard").i32(3).word("hard").i32(77); },
         [](const Kym::Material& m) { EXPECT_EQ(m.hardness(), 77); }},
        {"switches", [](KymWriter& m) {
             // Covers three rules: 0 clears fakefresnel, which is on by default; a nonzero value
             // such as -1 counts as on; and the second parallax undoes the first.
             m.word("twosided").i32(1).word("fakefresnel").i32(0).word("fraccube").i32(-1);
             m.word("compress_normal").i32(1).word("parallax").i32(1).word("parallax").i32(0);
         },
         [](const Kym::Material& m) {
             EXPECT_TRUE(m.flag(Flag::twoSided));
             EXPECT_FALSE(m.flag(Flag::fakeFresnel));
             EXPECT_TRUE(m.flag(Flag::refractCube));
             EXPECT_TRUE(m.flag(Flag::compressNormal));
             EXPECT_FALSE(m.flag(Flag::parallax));
         }},
        {"shader phong", [](KymWriter& m) { m.word("shader").word("phong"); },
         [](const Kym::Material& m) { EXPECT_EQ(m.shading(), Kym::Material::Phong); }},
        {"shader default", [](KymWriter& m) { m.word("shader").word("phong").word("shader").word("default"); },
         [](const Kym::Material& m) { EXPECT_EQ(m.shading(), Kym::Material::Gouraud); }},
        {"values", [](KymWriter& m) {
             m.word("reflectivity").f32(0.25f).word("refractivity").f32(0.5f).word("fracratio").f32(1.5f);
             m.word("bump_scale").f32(3);
         },
         [](const Kym::Material& m) {
             EXPECT_EQ(m.reflectivity(), 0.25f);
             EXPECT_EQ(m.refractivity(), 0.5f);
             EXPECT_EQ(m.refractionRatio(), 1.5f);
             EXPECT_EQ(m.bumpScale(), 3);
         }},
    };
    for (const Case& c : cases) {
        for (KymEncoding encoding : bothEncodings) {
            SCOPED_TRACE(std::string(c.what) + ", " + KyTest::encodingName(encoding));
            KymLoader loader;
            // The temporary ScenePtr lives until the end of this full expression, so the material
            // is valid inside check. Do not keep the reference beyond this statement.
            c.check(*loader.load(encoding, oneMaterial(c.body))->materials()[0]);
        }
    }
}

// With sRGB usable, plain keywords are converted to linear and the _linear ones are stored as
// given. Without it the roles swap: plain values stay and _linear values are encoded to sRGB. By
// the sRGB curve 0.5 becomes ((0.5 + 0.055) / 1.055)^2.4, about 0.214041, and the reverse leads
// back to 0.5.
TEST(KymMaterial, ColoursFollowTheSrgbTextureFeature) {
    struct Case {
        bool srgbUsable;
        const char* keyword;
        float given;
        float stored;
    };
    const Case cases[] = {
        {true, "dif", 0.5f, 0.214041f},         {false, "dif", 0.5f, 0.5f},
        {false, "dif_linear", 0.214041f, 0.5f}, {true, "dif_linear", 0.5f, 0.5f},
        {true, "spec", 0.5f, 0.214041f},        {false, "spec_linear", 0.214041f, 0.5f},
    };
    for (const Case& c : cases) {
        // Set anew for each case and before the load, because the stored colour depends on it.
        const SrgbPose pose(c.srgbUsable);
        KymLoader loader;
        const Kym::ScenePtr scene = loader.load(KymEncoding::Binary, oneMaterial([&](KymWriter& m) {
            // A shine of 1 keeps the specular colour unscaled; without it the spec cases would
            // come out as 0. It does not affect the diffuse cases.
            m.word(c.keyword).floats({c.given, c.given, c.given}).word("shine").f32(1);
        }));
        const Kym::Material& m = *scene->materials()[0];
        // rfind with position 0 is a prefix test, so both dif and dif_linear select the diffuse
        // colour.
        const Kyen::Rgba& color = std::string(c.keyword).rfind("dif", 0) == 0 ? m.diffuse() : m.specular();
        // The conversion uses a power function and the table holds rounded decimals, so a
        // tolerance is needed here.
        EXPECT_NEAR(color.r, c.stored, 1e-5) << c.keyword << " " << c.srgbUsable;
        EXPECT_NEAR(color.b, c.stored, 1e-5) << c.keyword << " " << c.srgbUsable;
    }
}

TEST(KymMaterial, FilesAreNamedRelativeToTheModel) {
    KymLoader loader;
    const Kym::ScenePtr scene = loader.load(KymEncoding::Text, oneMaterial([](KymWriter& m) {
        m.word("shaderfile").word("skin.mf").word("vertexfile").word("v.glsl");
        m.word("fragmentfile").word("f.glsl").word("spheremap").word("env.png");
    }));
    const Kym::Material& m = *scene->materials()[0];
    EXPECT_EQ(m.shaderFile(), "models/skin.mf");
    EXPECT_EQ(m.vertexFile(), "models/v.glsl");
    EXPECT_EQ(m.fragmentFile(), "models/f.glsl");
    EXPECT_EQ(m.sphereMapFile(), "models/env.png");
    // Naming a sphere map is enough to turn on the reflection switch.
    EXPECT_TRUE(m.flag(Kym::MaterialFlag::reflectSphere));
    // A shaderfile is requested as a program, while the vertex and fragment files are requested as
    // separate shaders.
    EXPECT_EQ(loader.graphics.programs, (std::vector<std::string>{"models/skin.mf"}));
    // An ASSERT, since the next lines index the vector and must not run if it is shorter.
    ASSERT_EQ(loader.graphics.shaders.size(), 2u);
    EXPECT_EQ(loader.graphics.shaders[0], std::make_pair(std::uint32_t{GL_VERTEX_SHADER}, std::string("models/v.glsl")));
    EXPECT_EQ(loader.graphics.shaders[1], std::make_pair(std::uint32_t{GL_FRAGMENT_SHADER}, std::string("models/f.glsl")));
    EXPECT_EQ(loader.graphics.links, 0) << "empty shaders are never linked";
}

TEST(KymMaterial, SphereMapsTakeTheCompressionSwitchInForceWhenNamed) {
    KymLoader loader;
    loader.load(KymEncoding::Binary, oneMaterial([](KymWriter& m) {
        m.word("spheremap").word("a.png").word("compress_env").i32(1).word("flecspheremap").word("b.png");
        m.word("compress_env").i32(0);
    }));
    // The switch is sampled when a map is named: a.png comes before compress_env 1 and gets false,
    // b.png comes after it and gets true. The trailing compress_env 0 does not reach back to
    // b.png.
    EXPECT_EQ(loader.graphics.sphereMaps,
              (std::vector<std::pair<std::string, bool>>{{"models/a.png", false}, {"models/b.png", true}}));

    const Kym::ScenePtr emptyName = loader.load(KymEncoding::Binary, oneMaterial([](KymWriter& m) {
        m.word("spheremap").word("");
    }));
    // An empty name counts as no map: the switch stays off and the stored name is empty, not the
    // bare "models/" directory.
    EXPECT_FALSE(emptyName->materials()[0]->flag(Kym::MaterialFlag::reflectSphere));
    EXPECT_EQ(emptyName->materials()[0]->sphereMapFile(), "");
    const Kym::ScenePtr cleared = loader.load(KymEncoding::Binary, oneMaterial([](KymWriter& m) {
        m.word("spheremap").word("a.png").word("flecsphere").i32(0);
    }));
    // A later flecsphere 0 clears the switch but keeps the file name, so a stored name does not
    // imply that reflection is on.
    EXPECT_FALSE(cleared->materials()[0]->flag(Kym::MaterialFlag::reflectSphere));
    EXPECT_EQ(cleared->materials()[0]->sphereMapFile(), "models/a.png");
}

TEST(KymMaterial, CollectsItsFiles) {
    KymLoader loader;
    const Kym::ScenePtr scene = loader.load(KymEncoding::Text, oneMaterial([](KymWriter&) {}));
    std::set<std::string> files;
    // The name is added even when it is empty, so users of the set must expect an empty entry.
    scene->materials()[0]->collectFiles(files);
    EXPECT_EQ(files, (std::set<std::string>{""})) << "no sphere map adds the empty name";
}

TEST(KymMaterial, FailureMessages) {
    struct Case {
        MaterialBody body;
        std::string message;
    };
    // The scene defines no named shaders, so any name after vertexobj or fragmentobj is unknown.
    // The message quotes the offending word.
    const Case cases[] = {
        {[](KymWriter& m) { m.word("diffuse"); }, materialReader + ": unknown command 'diffuse'"},
        {[](KymWriter& m) { m.word("shader").word("blinn"); }, materialReader + ": unknown shader type 'blinn'"},
        {[](KymWriter& m) { m.word("vertexobj").word("wave"); }, materialReader + ": unknown vertex shader 'wave'"},
        {[](KymWriter& m) { m.word("fragmentobj").word("wave"); }, materialReader + ": unknown fragment shader 'wave'"},
    };
    for (const Case& c : cases) {
        for (KymEncoding encoding : bothEncodings) {
            KymLoader loader;
            EXPECT_EQ(loader.error(encoding, oneMaterial(c.body)), c.message);
        }
    }
    // A material without "end" before the stream ends.
    for (KymEncoding encoding : bothEncodings) {
        KymWriter writer(encoding);
        // Written by hand so that the stream stops right after the value of amb, where the reader
        // still expects another keyword.
        writer.magic().beginScene("s").word("materials").u32(1).word("m").word("amb").f32(1);
        KymLoader loader;
        const std::string error = loader.error(writer.bytes());
        // Text streams report a line and binary ones an offset. Only the start of the message is
        // compared, so the position itself may change.
        const char* place = encoding == KymEncoding::Text ? "stream error at line " : "stream error at offset ";
        EXPECT_EQ(error.rfind(place, 0), 0u) << error;
    }
}

TEST(KymMaterial, NamedShadersResolveFromTheScene) {
    KymLoader loader;
    const Kym::ScenePtr scene = loader.load(KymEncoding::Text, [](KymWriter& w) {
        // Each table is a count followed by pairs of name and source. The name "a" appears in
        // both, which shows that vertex and fragment shaders are looked up separately.
        w.word("vshaders").u32(2).word("a").word("void main() {}").word("b").word("// b");
        w.word("fshaders").u32(1).word("a").word("// f");
        w.materials(1, [](KymWriter& m, std::uint32_t) {
            m.word("m").word("vertexobj").word("b").word("fragmentobj").word("a");
        });
    });
    EXPECT_EQ(scene->materials().size(), 1u);
    // All three sources are compiled in the order written, including vertex shader "a", which the
    // material does not use.
    ASSERT_EQ(loader.graphics.compiled.size(), 3u);
    EXPECT_EQ(loader.graphics.compiled[0].first, std::uint32_t{GL_VERTEX_SHADER});
    EXPECT_EQ(loader.graphics.compiled[1].second, "// b");
    EXPECT_EQ(loader.graphics.compiled[2].first, std::uint32_t{GL_FRAGMENT_SHADER});
}

TEST(KymMaterial, SettersChangeTheSharedMaterial) {
    KymLoader loader;
    const Kym::ScenePtr scene = loader.load(KymEncoding::Binary, oneMaterial([](KymWriter&) {}));
    // Refers to the same object that materials() exposes, so the changes below are checked through
    // the scene and not through this reference.
    Kym::Material& m = scene->changeableMaterial(0);
    m.setHardness(9);
    // No spec or shine was read, so the switch comes from the setter alone.
    m.setSpecularOn(true);
    m.setAmbientOn(true);
    m.setAmbientOn(false);
    m.setDiffuse({0.1f, 0.2f, 0.3f, 0.4f});
    EXPECT_EQ(scene->materials()[0]->hardness(), 9);
    EXPECT_TRUE(scene->materials()[0]->flag(Kym::MaterialFlag::specularOn));
    EXPECT_FALSE(scene->materials()[0]->flag(Kym::MaterialFlag::ambientOn));
    // The setter stores all four channels as given, alpha included.
    EXPECT_EQ(rgba(scene->materials()[0]->diffuse()), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
}

} // namespace

} // namespace material_test
