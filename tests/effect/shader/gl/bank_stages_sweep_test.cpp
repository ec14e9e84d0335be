// The bank's built-in stage files compile and link for every lighting model over representative
// feature sets and light setups, with no "shaderbank:" message; the fallback program loads.

#include "base/data_bank.h"
#include "effect/shader/shader_bank.h"
#include "gfx/program.h"
#include "gfx/shader_caches.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/scoped_log_capture.h"

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

namespace {

using namespace Kyed::Effect::ShaderBank;

struct FlagSet {
    const char* name;
    std::uint32_t flags;
    std::uint8_t bones;
};

// Every feature bit appears in at least one set, each set together with lights of every kind.
const FlagSet litFlagSets[] = {
    {"diffuse", Options::Diffuse, 0},
    {"neutral", neutralOptionFlags, 0},
    {"textured",
     Options::Diffuse | Options::Specular | Options::Texture | Options::AlphaTest | Options::Fog |
         Options::Emission | Options::Normalize | Options::TwoSided,
     0},
    {"tangent-cube",
     Options::Specular | Options::Texture | Options::TangentMap | Options::Parallax |
         Options::ReflectionCube | Options::RefractionCube | Options::FakeFresnel | Options::Hdr,
     0},
    {"normal-sphere", Options::Diffuse | Options::NormalMap | Options::ReflectionSphere, 0},
    {"bump-plane-maps",
     Options::Diffuse | Options::Specular | Options::BumpMap | Options::ReflectionPlane |
         Options::AmbientMap | Options::AllLightMap | Options::TwoSided,
     0},
    {"vertex-divide-skinned",
     Options::Diffuse | Options::Specular | Options::VertexShadowDivide | Options::Attenuation |
         Options::PerVertexMatrix | Options::LocalViewer,
     4},
};

const FlagSet shadowFlagSets[] = {
    {"plain", 0, 0},
    {"alpha-textured", Options::Texture | Options::AlphaTest, 0},
    {"skinned", Options::PerVertexMatrix | Options::AlphaTest, 2},
};

LightDesc light(std::int32_t type, std::uint8_t flags = 0, std::uint8_t blur = 0) {
    LightDesc desc;
    desc.type = type;
    desc.flags = flags;
    desc.depthBlur = blur;
    return desc;
}

constexpr std::uint8_t shadow = LightDesc::Shadow;
constexpr std::uint8_t variance = LightDesc::Variance;
constexpr std::uint8_t projector = LightDesc::Projector;
constexpr std::uint8_t specular = LightDesc::SpecularLight;

struct LightCase {
    const char* name;
    LightSetup lights;
    std::uint8_t lightMapMask;
};

LightCase lightCase(const char* name, std::initializer_list<LightDesc> lights, std::uint8_t mask = 0) {
    LightCase result{name, {}, mask};
    std::size_t slot = 0;
    for (const LightDesc& desc : lights)
        result.lights[slot++] = desc;
    return result;
}

// Every light kind, with and without shadows, each depth-blur kind, light maps and specular
// lights; "none" has no light at all.
std::vector<LightCase> lightSetups() {
    using T = LightDesc;
    return {
        lightCase("none", {}),
        lightCase("plain", {light(T::Directional), light(T::Point), light(T::Spot)}),
        lightCase("shadowed",
              {light(T::Directional, shadow, 0), light(T::Spot, shadow, 1),
               light(T::Point, shadow | projector, 2), light(T::Directional, shadow, 3),
               light(T::Point, shadow)}),
        lightCase("variance",
              {light(T::Directional, variance), light(T::Spot, variance),
               light(T::Point, variance), light(T::Point, variance | projector),
               light(T::Point, projector)}),
        lightCase("mapped",
              {light(T::Directional), light(T::Point), light(T::Spot),
               light(T::Directional, shadow, 1), light(T::Spot, shadow, 2), light(T::Spot)},
              0x1f),
        lightCase("specular",
              {light(T::Directional, specular), light(T::Spot, specular | shadow, 3),
               light(T::Point, specular | variance), light(T::Directional, specular | variance),
               light(T::Spot, specular | variance), light(T::Point, specular),
               light(T::Directional, shadow, 1), light(T::Spot)}),
    };
}

class BankStagesSweepTest : public KyTest::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        clearShaderCaches();
    }
    void TearDown() override { clearShaderCaches(); }

    // Builds the program and records what failed.
    void build(const Options& options, const LightSetup& lights, const std::string& what) {
        ScopedLogCapture log;
        try {
            if (!getProgram(options, lights, true))
                failures.push_back(what + ": no program");
        } catch (const std::exception& error) {
            failures.push_back(what + ": " + error.what());
        }
        for (const std::string& message : log.messages())
            failures.push_back(what + ": " + message);
    }

    std::vector<std::string> failures;
};

TEST_F(BankStagesSweepTest, EveryModelCompilesAndLinksWithoutMessages) {
    const std::vector<LightCase> setups = lightSetups();
    for (const std::int32_t model : {Gouraud, Phong, ColorMap}) {
        for (const FlagSet& set : litFlagSets) {
            for (const LightCase& lights : setups) {
                Options options(model, set.flags);
                options.setBones(set.bones);
                options.lightMapMask = lights.lightMapMask;
                build(options, lights.lights,
                      "model " + std::to_string(model) + " " + set.name + " " + lights.name);
            }
        }
    }
    // The shadow models read no light: one light setup stands for all.
    for (const std::int32_t model : {Depth, PerspectiveVariance, OrthographicVariance}) {
        for (const FlagSet& set : shadowFlagSets) {
            Options options(model, set.flags);
            options.setBones(set.bones);
            build(options, setups[2].lights, "model " + std::to_string(model) + " " + set.name);
        }
    }
    std::string all;
    for (const std::string& failure : failures)
        all += failure + "\n";
    EXPECT_TRUE(failures.empty()) << all;
}

TEST_F(BankStagesSweepTest, AnOptionSetTheStagesCannotHonourFailsWithTheBanksMessage) {
    // Bone influences above four have no attributes to come from.
    Options options(Phong, Options::Diffuse);
    options.setBones(5);
    ScopedLogCapture log;
    try {
        getProgram(options, LightSetup{}, false);
    } catch (const std::exception&) {
    }
    bool logged = false;
    for (const std::string& message : log.messages())
        logged = logged || message.rfind("shaderbank: loadShader: sb/phong-v.glsl", 0) == 0;
    EXPECT_TRUE(logged);
}

TEST_F(BankStagesSweepTest, TheFallbackProgramLoadsAndLinks) {
    Kyed::Effect::DataBank bank(nullptr, 0);
    const auto program = Ky::Program::load("null.mf", true, true, &bank);
    ASSERT_TRUE(program);
    EXPECT_NE(program->id(), 0u);
}

} // namespace
