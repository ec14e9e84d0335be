// The scene-shader patch and adapter nodes on GL: the uniforms the patch node sets for a draw,
// the programs it builds with and without a patch, and the programs the adapter hands out.

#include "effect/core/scene/scene_state.h"
#include "effect/core/streams/scene_shader_source.h"
#include "effect/shader/bank_codes.h"
#include "effect/shader/scene_shader_adapter_node.h"
#include "effect/shader/scene_shader_node.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/texture.h"
#include "gfx/shaders/program.h"
#include "gfx/state/gl_state_cache.h"
#include "tests/effect/core/node_test_support.h"
#include "tests/effect/shader/gl/bank_test_shaders.h"
#include "tests/effect/shader/gl/linked_program.h"
#include "tests/effect/shader/gl/shader_node_fixture.h"
#include "tests/effect/shader/gl/uniform_readback.h"
#include "tests/support/scoped_log_capture.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace scene_shader_nodes_test {

namespace {

using namespace Kyed::Effect;
using KyTest::UniformValues;
using Slots = SceneShaderNodeSlots;
using TextureNode = NodeTest::TestTexture<Texture2dSource>;

// Everything declared here feeds gl_FragColor, so the linker keeps it active and its location can
// be looked up. The pixel delta serves as a coordinate for that reason alone.
constexpr const char* samplersFragment = R"(#version 120
uniform sampler2D sb_texture;
uniform sampler2D sb_normal_map;
uniform sampler2D sb_bump_map;
uniform vec2 sb_bump_px_delta;
void main() {
    gl_FragColor = texture2D(sb_texture, vec2(0.5)) + texture2D(sb_normal_map, vec2(0.5))
        + texture2D(sb_bump_map, sb_bump_px_delta);
}
)";

class SceneShaderNodesTest : public KyTest::ShaderNodeTest {
protected:
    void SetUp() override {
        KyTest::ShaderNodeTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function. TearDown runs
        // even then, so saved_ stays empty to tell it that there is nothing to restore.
        if (IsSkipped() || HasFatalFailure())
            return;
        saved_ = glStateCache;
    }
    void TearDown() override {
        // Restores the state before the base class tears down, while its GL set-up is still there
        // to receive the calls.
        if (saved_)
            glStateCache.applyDiff(*saved_);
        KyTest::ShaderNodeTest::TearDown();
    }

    static std::shared_ptr<Ky::Program> bankBoundProgram(const char* fragment) {
        std::shared_ptr<Ky::Program> program =
            KyTest::linkedProgram(KyTest::passThroughVertex, fragment);
        // The nodes find uniforms by bank code through the program's slots. linkedProgram does not
        // fill these, so without this step setupUniforms would have nothing to write.
        ShaderBank::bindUniforms(*program);
        ShaderBank::bindAttributes(*program);
        return program;
    }

    // The 2D texture bound on the unit that the program's sampler names.
    static GLint boundTexture(const Ky::Program& program, const char* sampler) {
        GLint unit = -1;
        glGetUniformiv(program.id(), glGetUniformLocation(program.id(), sampler), &unit);
        GLint name = 0;
        // The binding query answers for the active unit, so that unit is switched by raw GL calls.
        // The line after the query returns to the unit the cache has on record, or the cache and
        // GL would disagree.
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
        glActiveTexture(GLenum(GL_TEXTURE0 + glStateCache.activeTexture));
        return name;
    }

    // A texture node on a new sink of the node's texture input.
    TextureNode& addTexture(SceneShaderNode& node, int width) {
        // Held by pointer so that a node keeps its address when the vector grows. Sinks and the
        // references returned earlier still refer to it.
        textures_.push_back(std::make_unique<TextureNode>());
        textures_.back()->texture_ =
            Ky::Texture::create2d(GL_RGBA8, width, 4, Ky::TextureParams::defaults, false);
        Input& input = *node.input(Slots::textures);
        input.addSink();
        EXPECT_TRUE(input.sink(input.sinkCount() - 1)->attach(textures_.back().get()));
        return *textures_.back();
    }

    SceneState state;
    // Belongs to the fixture, so it outlives the scene shader nodes that the test bodies declare
    // and attach to these textures.
    std::vector<std::unique_ptr<TextureNode>> textures_;
    std::optional<GlStateCache> saved_;
};

// Plays the drawing node that offers its own texture. given may stay null.
class OneTextureProvider : public SceneShaderSource::DataProvider {
public:
    std::shared_ptr<Ky::Texture> texture() override { return given; }
    std::shared_ptr<Ky::Texture> given;
};

TEST_F(SceneShaderNodesTest, MaterialUniformsComeFromTheProperties) {
    const auto program = bankBoundProgram(KyTest::defaultsFragment);
    SceneShaderNode node;
    // Properties are reached through their base type, and the slot number alone tells the real
    // one. The casts are unchecked, so a colour slot must go through colour and a numeric one
    // through number.
    auto colour = [&](std::uint32_t i) -> AbstractColorProp& {
        return static_cast<AbstractColorProp&>(*node.dynamicProp(i));
    };
    auto number = [&](std::uint32_t i) -> FloatPropBase& {
        return static_cast<FloatPropBase&>(*node.dynamicProp(i));
    };
    colour(Slots::frontColor).setRgba({1, 0, 0, 1});
    colour(Slots::backSpecular).setRgb({0, 1, 1});
    // Read back as 20: the sign of a shininess is dropped.
    number(Slots::frontShininess).setValue(-20);
    number(Slots::backShininess).setValue(7);
    // One number fills all three components of sb_emission.
    number(Slots::emission).setValue(3);
    colour(Slots::reflectionTint).setRgba({1, 0, 1, 0.5f});
    // The strength multiplies all four components, alpha included: (1, 0, 1, 0.5) times 2 is (2,
    // 0, 2, 1).
    number(Slots::reflectionTintStrength).setValue(2);
    colour(Slots::refractionTint).setRgba({0, 1, 0, 1});
    // A strength keeps its sign, unlike the shininess and the refraction ratio: (0, 1, 0, 1) times
    // -1 is (0, -1, 0, -1).
    number(Slots::refractionTintStrength).setValue(-1);
    number(Slots::refractionRatio).setValue(-2);
    number(Slots::bumpScale).setValue(5);

    glStateCache.useProgram(0);
    // The program has no samplers, so no unit is used and the first free unit, 2, comes back
    // unchanged.
    EXPECT_EQ(node.setupUniforms(program, state, 2, nullptr), 2u);
    EXPECT_EQ(glStateCache.program, 0u) << "the current program is put back";
    const UniformValues expected[] = {
        {"sb_front_color", {1, 0, 0, 1}},     {"sb_back_color", {1, 1, 1, 1}},
        {"sb_back_specular", {0, 1, 1}},      {"sb_front_shininess", {20}},
        {"sb_back_shininess", {7}},           {"sb_emission", {3, 3, 3}},
        {"sb_reflection_tint", {2, 0, 2, 1}}, {"sb_refraction_tint", {0, -1, 0, -1}},
        {"sb_refraction_ratio", {2}},         {"sb_bump_scale", {5}},
        {"sb_reflectivity", {0.5f}},          {"sb_alpha_test", {0.5f}},
    };
    // The colours are held as hue, saturation and value, which round their components a little.
    for (const UniformValues& uniform : expected)
        KyTest::expectUniform(*program, uniform, 1e-3f);
}

TEST_F(SceneShaderNodesTest, TextureIndicesChooseModuloTheTexturesElseTheDrawingNodes) {
    const auto program = bankBoundProgram(samplersFragment);
    SceneShaderNode node;
    OneTextureProvider provider;
    provider.given = Ky::Texture::create2d(GL_RGBA8, 2, 2, Ky::TextureParams::defaults, false);
    // With no texture connected, the drawing node's texture is used. It takes unit 0, so the next
    // free unit is 1.
    EXPECT_EQ(node.setupUniforms(program, state, 0, &provider), 1u);
    EXPECT_EQ(boundTexture(*program, "sb_texture"), GLint(provider.given->id()));

    // The widths differ so that the pixel delta checked below can come from only one of these
    // textures.
    TextureNode& first = addTexture(node, 8);
    TextureNode& second = addTexture(node, 4);
    TextureNode& third = addTexture(node, 16);
    // Indices wrap upwards over the three textures: -1 gives 2, the third, and 4 gives 1, the
    // second.
    node.indexProp(Slots::textureIndex).setValue(-1);
    node.indexProp(Slots::normalMapIndex).setValue(4);
    // The remainder of -2147483648 by 3 is -2 in C++, and adding 3 gives 1. Taking the absolute
    // value first would overflow, so the wrap has to work on the remainder.
    node.indexProp(Slots::bumpMapIndex).setValue(INT32_MIN); // 1 modulo 3
    // Starting at unit 1, the third texture takes unit 1 and the second takes unit 2, so the next
    // free unit is 3. The provider is still passed, but connected textures come before its own.
    EXPECT_EQ(node.setupUniforms(program, state, 1, &provider), 3u)
        << "the bump map shares the normal map's unit";
    EXPECT_EQ(boundTexture(*program, "sb_texture"), GLint(third.texture_->id()));
    EXPECT_EQ(boundTexture(*program, "sb_normal_map"), GLint(second.texture_->id()));
    EXPECT_EQ(boundTexture(*program, "sb_bump_map"), GLint(second.texture_->id()));
    // One texel of the chosen bump map, which is 4 by 4: 1 / 4 = 0.25 in each direction.
    KyTest::expectUniform(*program, {"sb_bump_px_delta", {0.25f, 0.25f}});
    (void)first;
}

TEST_F(SceneShaderNodesTest, AnEmptyProgramSetsNothing) {
    SceneShaderNode node;
    // Without a program no unit is used, so the first unit is returned as given.
    EXPECT_EQ(node.setupUniforms(nullptr, state, 4, nullptr), 4u);
}

TEST_F(SceneShaderNodesTest, APatchThatDoesNotBuildLeavesTheUnpatchedPrograms) {
    SceneShaderNode node;
    // Taken once and reused for every request below, so the programs can differ only through the
    // patch.
    const ShaderBank::Options options = node.requirements(state);
    const Util::ScenePrograms plain = node.shaders(state, options);
    ASSERT_TRUE(plain.isValid());

    // No notification follows, so shaders has to look at the path each time it is called.
    node.patchFile().setPath("db://wave");
    const Util::ScenePrograms waving = node.shaders(state, options);
    ASSERT_TRUE(waving.isValid());
    EXPECT_NE(waving.main, plain.main);
    // wave_amplitude is an active uniform only if the patch's text reached the stages, which a
    // different pointer alone would not prove.
    EXPECT_GE(waving.main->uniformLocation("wave_amplitude", false), 0);

    for (const char* patch : {"db://no-such-patch", "/p/no-such-file.glsl"}) {
        node.patchFile().setPath(patch);
        // The same pointer as before, so the fallback is the cached unpatched program and not a
        // second build of it.
        EXPECT_EQ(node.shaders(state, options).main, plain.main) << patch;
    }

    // The failure is logged under the patch's name, its control bytes escaped.
    const struct {
        const char* name;
        const char* logged;
    } badPatches[] = {{"/p/bad-patch.glsl", "/p/bad-patch.glsl"},
                      {"/p/bad\n\x1B-patch.glsl", "/p/bad\\x0A\\x1B-patch.glsl"}};
    for (const auto& bad : badPatches) {
        SCOPED_TRACE(bad.logged);
        // The patch itself parses, but the line it inserts is not GLSL, so the failure comes when
        // the stages are built.
        files->write(bad.name, "#insert \"declarations\"\nthis is not a declaration\n#endpatch\n");
        ScopedLogCapture log;
        node.patchFile().setPath(bad.name);
        const Util::ScenePrograms fallen = node.shaders(state, options);
        EXPECT_EQ(fallen.main, plain.main);
        // A shadow pass falls back together with the main one, so patched and unpatched programs
        // are not mixed in one set.
        EXPECT_EQ(fallen.orthographicVariance, plain.orthographicVariance);
        ASSERT_FALSE(log.messages().empty());
        // Other messages may come before it, so only the last one is compared, and only its
        // beginning, as the rest depends on the failure.
        EXPECT_EQ(log.messages().back().rfind(std::string(bad.logged) + ": ", 0), 0u)
            << log.messages().back();
    }
}

// A program source that hands out the program it is given.
class ProgramHolder : public NodeImpl<ShaderProgramSource, Detail::EmptyTypes<void>,
                                      Detail::EmptyTypes<void>, Detail::EmptyTypes<void>> {
public:
    const char* label() const override { return "program"; }
    std::shared_ptr<Ky::Program> program() override { return held; }
    std::shared_ptr<Ky::Program> bind(std::uint32_t firstUnit, std::uint32_t* nextUnit) override {
        // Without a program nothing is bound and nextUnit is not written, so the caller's value
        // stands.
        if (!held)
            return nullptr;
        glStateCache.useProgram(held->id());
        // Claims one unit although it binds no texture, so the unit the adapter returns shows
        // whether this source was bound.
        if (nextUnit != nullptr)
            *nextUnit = firstUnit + 1;
        return held;
    }
    // Public so that a test can swap or drop the program, as a rebuild in a real source would.
    std::shared_ptr<Ky::Program> held;
};

class SceneShaderAdapterTest : public SceneShaderNodesTest {
protected:
    void SetUp() override {
        SceneShaderNodesTest::SetUp();
        // An early return in the base SetUp does not stop this function, so the check is repeated
        // before the adapter builds its fallback program.
        if (IsSkipped() || HasFatalFailure())
            return;
        adapter.init();
        ASSERT_NE(adapter.fallbackProgram(), nullptr);
        // These programs are not bound to the bank's codes here; the tests expect the adapter to
        // do that.
        for (ProgramHolder& source : sources)
            source.held =
                KyTest::linkedProgram(KyTest::passThroughVertex, KyTest::defaultsFragment);
    }
    void connect(std::uint32_t count) {
        // All sources share input 0 and take its sinks in order, so index i of a pass chooses
        // sources[i]. count may be 3 at most, the size of the array.
        for (std::uint32_t i = 0; i < count; ++i) {
            adapter.input(0)->addSink();
            ASSERT_TRUE(sources[i].connect(adapter.input(0)->sink(i)));
        }
    }

    SceneShaderAdapterNode adapter;
    ProgramHolder sources[3];
};

TEST_F(SceneShaderAdapterTest, TheNormalPassTakesTheSourceAndTheShadowPassesTheFallback) {
    connect(1);
    // No index has been set, so this shows the defaults: the normal pass takes the first source
    // and the shadow passes the fallback.
    const Util::ScenePrograms programs = adapter.shaders(state, adapter.requirements(state));
    EXPECT_EQ(programs.main, sources[0].held);
    EXPECT_EQ(programs.depth, adapter.fallbackProgram());
    EXPECT_EQ(programs.perspectiveVariance, adapter.fallbackProgram());
    EXPECT_EQ(programs.orthographicVariance, adapter.fallbackProgram());
    EXPECT_FALSE(sources[0].held->uniformSlots().empty()) << "bound to the bank's codes";
}

TEST_F(SceneShaderAdapterTest, IndicesChooseModuloTheSourcesAndNegativeOnesTheFallback) {
    connect(3);
    // 5 modulo 3 is 2, the last source. The -1 on the next line does not wrap, unlike a texture
    // index: here a negative value asks for the fallback.
    adapter.passIndex(SceneShaderAdapterNodeSlots::normalProgram).setValue(5);
    adapter.passIndex(SceneShaderAdapterNodeSlots::depthProgram).setValue(-1);
    const Util::ScenePrograms programs = adapter.shaders(state, adapter.requirements(state));
    EXPECT_EQ(programs.main, sources[2].held);
    EXPECT_EQ(programs.depth, adapter.fallbackProgram());

    // The program argument is null because the adapter picks and binds one itself. The source
    // claims one unit from 2, hence 3. Unlike SceneShaderNode, the adapter leaves its program
    // current.
    EXPECT_EQ(adapter.setupUniforms(nullptr, state, 2, nullptr), 3u);
    EXPECT_EQ(glStateCache.program, sources[2].held->id());
    KyTest::expectUniform(*sources[2].held, {"sb_front_color", {1, 1, 1, 1}});
    state.mode = SceneState::DepthPass;
    // The depth index is -1, so the fallback is bound. It claims no unit, and 2 comes back.
    EXPECT_EQ(adapter.setupUniforms(nullptr, state, 2, nullptr), 2u);
    EXPECT_EQ(glStateCache.program, adapter.fallbackProgram()->id());
    // A mode of 0 selects no source, although the normal index still points at sources[2]: the
    // fallback is bound and the unit stays 6.
    state.mode = 0;
    // The fallback is still current from the depth check, so without this reset the last
    // comparison would pass even if nothing were bound.
    glStateCache.useProgram(0);
    EXPECT_EQ(adapter.setupUniforms(nullptr, state, 6, nullptr), 6u);
    EXPECT_EQ(glStateCache.program, adapter.fallbackProgram()->id());
}

TEST_F(SceneShaderAdapterTest, ARebuiltProgramRaisesTheRevisionOnceAndIsBoundOnce) {
    connect(1);
    const std::uint16_t first = adapter.revision();
    // Asking again without a change must not raise the number.
    EXPECT_EQ(adapter.revision(), first);
    sources[0].held = KyTest::linkedProgram(KyTest::passThroughVertex, KyTest::defaultsFragment);
    EXPECT_TRUE(sources[0].held->uniformSlots().empty());
    // revision itself looks at the sources, so this call both notices the new program and binds it
    // to the bank's codes. The sum is an int, and the cast wraps it as the counter does, from
    // 65535 to 0.
    EXPECT_EQ(adapter.revision(), std::uint16_t(first + 1));
    EXPECT_FALSE(sources[0].held->uniformSlots().empty());
    EXPECT_EQ(adapter.revision(), std::uint16_t(first + 1));
    // Losing the program counts as a change too, and the normal pass then takes the fallback.
    sources[0].held.reset();
    EXPECT_EQ(adapter.revision(), std::uint16_t(first + 2));
    EXPECT_EQ(adapter.shaders(state, ShaderBank::Options()).main, adapter.fallbackProgram());
}

} // namespace

} // namespace scene_shader_nodes_test
