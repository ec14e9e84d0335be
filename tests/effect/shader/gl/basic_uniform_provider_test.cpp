/*
 * Feeds scene values, a light and textures through a BasicUniformProvider into linked GL programs
 * and compares what the driver then holds with hand-computed values. The tests of scene and light
 * values link a program, call bindUniforms, fill a SceneState, construct the provider with its
 * first free texture unit, call applyUniforms and read the uniforms back. The sampler test makes
 * the program current itself and calls the bind methods directly. All of them work through the
 * global glStateCache, which the fixture copies before a test and puts back after it.
 */
#include "effect/shader/basic_uniform_provider.h"

#include "effect/core/scene/scene_state.h"
#include "effect/shader/bank_codes.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_context.h"
#include "gfx/objects/texture.h"
#include "gfx/state/gl_state_cache.h"
#include "tests/effect/shader/gl/bank_test_shaders.h"
#include "tests/effect/shader/gl/linked_program.h"
#include "tests/effect/shader/gl/uniform_readback.h"
#include "tests/support/gl_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace basic_uniform_provider_test {

namespace {

using Kyed::Effect::SceneSource;
using Kyed::Effect::SceneState;
using Kyed::Effect::Util::BasicUniformProvider;
using KyTest::defaultsFragment;
using KyTest::passThroughVertex;
using KyTest::UniformValues;

// Light slot 0 in full and the plain values of slot 1.
constexpr const char* lightsFragment = R"(#version 120
uniform vec3 sb_ltl0_position;
uniform vec3 sb_ltl0_color;
uniform float sb_ltl0_energy;
uniform float sb_ltl0_linear_attenuation;
uniform float sb_ltl0_quadratic_attenuation;
uniform float sb_ltl0_distance;
uniform vec3 sb_ltl0_spot_direction;
uniform float sb_ltl0_spot_cos_cutoff;
uniform float sb_ltl0_spot_exponent;
uniform mat4 sb_ltl0_shadow_pre;
uniform float sb_ltl0_depth_interval;
uniform float sb_ltl0_min_variance;
uniform float sb_ltl0_min_p_max;
uniform sampler2D sb_ltl0_projector_image;
uniform sampler2D sb_ltl0_variance_map;
uniform sampler2DShadow sb_ltl0_depth_map;
uniform vec3 sb_ltl1_position;
uniform vec3 sb_ltl1_color;
uniform float sb_ltl1_energy;
uniform float sb_ltl1_spot_cos_cutoff;
uniform mat4 sb_ltl1_shadow_pre;
void main() {
    vec3 c = sb_ltl0_position + sb_ltl0_color + sb_ltl0_spot_direction + sb_ltl1_position
        + sb_ltl1_color;
    float f = sb_ltl0_energy + sb_ltl0_linear_attenuation + sb_ltl0_quadratic_attenuation
        + sb_ltl0_distance + sb_ltl0_spot_cos_cutoff + sb_ltl0_spot_exponent
        + sb_ltl0_depth_interval + sb_ltl0_min_variance + sb_ltl0_min_p_max + sb_ltl1_energy
        + sb_ltl1_spot_cos_cutoff;
    vec4 t = texture2D(sb_ltl0_projector_image, c.xy) + texture2D(sb_ltl0_variance_map, c.yz)
        + shadow2D(sb_ltl0_depth_map, c);
    gl_FragColor = sb_ltl0_shadow_pre * sb_ltl1_shadow_pre * (t + vec4(c, f));
}
)";

// Four samplers for the unit tests.
constexpr const char* samplersFragment = R"(#version 120
uniform sampler2D sb_texture;
uniform sampler2D sb_normal_map;
uniform sampler2D sb_bump_map;
uniform samplerCube sb_reflection_cube;
void main() {
    gl_FragColor = texture2D(sb_texture, vec2(0.5)) + texture2D(sb_normal_map, vec2(0.5))
        + texture2D(sb_bump_map, vec2(0.5)) + textureCube(sb_reflection_cube, vec3(1.0));
}
)";

// Scale by 2, then translate by (1, 2, 3).
constexpr float scaleAndMove[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};
// A quarter turn about z, then a step back along z; and its inverse.
constexpr float view[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
// Column-major like the others: the rotation part is transposed, and the step of -5 along z, which
// the turn about z leaves alone, becomes +5.
constexpr float inverseOfView[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1};
// view x scaleAndMove.
constexpr float viewOfModel[16] = {0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, -2, 1, -2, 1};
// Mirrors z.
constexpr float flipZ[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};

// The caller must pass an array of at least count floats, since a bare pointer carries no length.
std::vector<float> valuesOf(const float* matrix, int count = 16) {
    return std::vector<float>(matrix, matrix + count);
}

// A spot light with a value of its own for every query.
class TestLight : public SceneSource::LightState {
public:
    // Both textures stay null until a test sets them. image answers for the projector image and
    // the variance map alike, which lets a test see two samplers share one unit.
    std::shared_ptr<Ky::Texture> image;
    std::shared_ptr<Ky::Texture> depth;
    // Sixteen different elements, so that a transposed or shifted upload cannot pass for the right
    // one.
    float shadowMatrix[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

    std::int32_t lightType() const override { return 2; }
    Kyen::Vec3 position() const override { return {1, 2, 3}; }
    // The alpha of 0.75 has no place in the vec3 uniform; the light test expects only the first
    // three components.
    Kyen::Rgba color() const override { return {0.5f, 0.25f, 0.125f, 0.75f}; }
    float energy() const override { return 3; }
    float quadraticAttenuation() const override { return 0.25f; }
    float linearAttenuation() const override { return 0.125f; }
    float distance() const override { return 9; }
    Kyen::Vec3 spotDirection() const override { return {0, -1, 0}; }
    float spotCosCutoff() const override { return 0.5f; }
    float spotExponent() const override { return 4; }
    // Points into this object, so the light must outlive any use of the pointer.
    const float* shadowPreMatrix() const override { return shadowMatrix; }
    float depthInterval() const override { return 0.0625f; }
    std::shared_ptr<Ky::Texture> depthMap() const override { return depth; }
    std::shared_ptr<Ky::Texture> varianceMap() const override { return image; }
    std::shared_ptr<Ky::Texture> projectorImage() const override { return image; }
    float minVariance() const override { return 0.01f; }
    float minPMax() const override { return 0.375f; }
};

class BasicUniformProviderTest : public KyTest::GlTest {
protected:
    void SetUp() override {
        KyTest::GlTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so it has to be asked
        // for here. saved_ then stays empty, which TearDown checks because gtest runs it for
        // skipped tests too.
        if (IsSkipped())
            return;
        saved_ = glStateCache;
    }
    void TearDown() override {
        // Puts back front face, program and texture bindings through the cache, so that cache and
        // driver change together and the next test starts from the state this one found.
        if (saved_)
            glStateCache.applyDiff(*saved_);
    }

    static std::shared_ptr<Ky::Texture> texture2d() {
        return Ky::Texture::create2d(GL_RGBA8, 4, 4, Ky::TextureParams::defaults, false);
    }

    // Binds no texture anywhere, so that unit searches find only what a test binds.
    static void unbindTextures() {
        // A unit has separate bindings for 2D and cube textures, so both are cleared; a leftover
        // in either could be found by a unit search and shift the expected numbers.
        for (std::uint32_t unit = 0; unit < GlStateCache::textureUnitCapacity; ++unit) {
            glStateCache.bindTexture2dAtUnit(unit, 0);
            glStateCache.bindTextureCubeAtUnit(unit, 0);
        }
    }

    // The value of the sampler uniform of the current program.
    static GLint samplerUnit(const Ky::Program& program, const char* name) {
        // An inactive uniform has location -1, for which the query fails and writes nothing; the
        // -1 then remains and differs from the units the tests expect.
        GLint unit = -1;
        glGetUniformiv(program.id(), glGetUniformLocation(program.id(), name), &unit);
        return unit;
    }

    static GLint location(const Ky::Program& program, const char* name) {
        return glGetUniformLocation(program.id(), name);
    }

    std::optional<GlStateCache> saved_;
};

TEST_F(BasicUniformProviderTest, SceneValuesWithoutViewMatrices) {
    const auto program = KyTest::linkedProgram(passThroughVertex, defaultsFragment);
    Kyed::Effect::ShaderBank::bindUniforms(*program);
    SceneState state;
    std::copy(std::begin(scaleAndMove), std::end(scaleAndMove), state.modelview);
    std::copy(std::begin(flipZ), std::end(flipZ), state.projection);
    const float ambient[4] = {0.25f, 0.5f, 0.75f, 1};
    // Four floats go into the state, but the uniform is a vec3, so the alpha of 1 does not show up
    // in the expected values.
    std::copy(std::begin(ambient), std::end(ambient), state.ambientColor);
    // Only one component of the map scale and of the fog colour is changed; the ones expected in
    // the others are the defaults of SceneState.
    state.ambientMapScale[0] = 3;
    state.fogColor[1] = 0.5f;
    state.fogDensity = 0.125f;
    state.fogOffset = 4;
    // Set before applyUniforms because sb_mirror follows the front face: -1 for clockwise, 1 for
    // counter-clockwise.
    glStateCache.setFrontFace(GL_CW);

    BasicUniformProvider provider(&state, 0);
    provider.applyUniforms(program);

    // Undoing scale 2 and move (1, 2, 3) gives scale 0.5 and move -(1, 2, 3) / 2 = (-0.5, -1,
    // -1.5).
    const float inverse[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, -0.5f, -1, -1.5f, 1};
    // flipZ x scaleAndMove: only the z row changes sign, so the z scale becomes -2 and the z move
    // -3.
    const float projected[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -2, 0, 1, 2, -3, 1};
    // With no view matrix in the state, the modelview is expected as the view matrix and also as
    // the model matrix, and the inverse view is the inverse of the modelview.
    const UniformValues exact[] = {
        {"sb_ambient_color", {0.25f, 0.5f, 0.75f}},
        {"sb_ambient_map_scale", {3, 1, 1}},
        {"sb_fog_color", {1, 0.5f, 1, 1}},
        {"sb_fog_density", {0.125f}},
        {"sb_fog_offset", {4}},
        {"sb_mirror", {-1}},
        {"sb_modelview", valuesOf(scaleAndMove)},
        {"sb_projection", valuesOf(flipZ)},
        {"sb_modelview_projection", valuesOf(projected)},
        {"sb_view_matrix", valuesOf(scaleAndMove)},
        {"sb_model_matrix", valuesOf(scaleAndMove)},
        {"sb_inverse_view", valuesOf(inverse)},
        {"sb_front_color", {1, 1, 1, 1}}, // not a scene value: the default
    };
    for (const UniformValues& uniform : exact)
        KyTest::expectUniform(*program, uniform, 1e-6f);
    // The normal transform rests on estimates of about 12 bits.
    KyTest::expectUniform(*program, {"sb_normal_scale", {2}}, 2e-3f);
    // The inverse transpose of a scale by 2 has 0.5 on its diagonal; the normal scale of 2 brings
    // a unit normal back to length 1, as 0.5 * 2 = 1.
    KyTest::expectUniform(*program, {"sb_normal_matrix", {0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f}},
                          1e-3f);

    // The same provider is applied again: the front face has to be read at each applyUniforms, not
    // kept from construction.
    glStateCache.setFrontFace(GL_CCW);
    provider.applyUniforms(program);
    KyTest::expectUniform(*program, {"sb_mirror", {1}});
}

TEST_F(BasicUniformProviderTest, ModelMatrixTakesTheViewOut) {
    const auto program = KyTest::linkedProgram(passThroughVertex, defaultsFragment);
    Kyed::Effect::ShaderBank::bindUniforms(*program);
    SceneState state;
    // The model matrix has to come out as inverse view x modelview. For the move column, (-2, 1,
    // -2) is turned back to (1, 2, -2) and stepped by +5 along z to (1, 2, 3), the move of
    // scaleAndMove.
    std::copy(std::begin(viewOfModel), std::end(viewOfModel), state.modelview);
    state.viewMatrix = view;
    state.inverseViewMatrix = inverseOfView;

    BasicUniformProvider provider(&state, 0);
    provider.applyUniforms(program);
    KyTest::expectUniform(*program, {"sb_view_matrix", valuesOf(view)});
    KyTest::expectUniform(*program, {"sb_inverse_view", valuesOf(inverseOfView)});
    KyTest::expectUniform(*program, {"sb_model_matrix", valuesOf(scaleAndMove)}, 1e-6f);
}

TEST_F(BasicUniformProviderTest, LightValuesComeFromTheSlotsAndAnEmptySlotReadsTheNeutralLight) {
    const auto program = KyTest::linkedProgram(passThroughVertex, lightsFragment);
    Kyed::Effect::ShaderBank::bindUniforms(*program);
    TestLight light;
    light.image = texture2d();
    // A depth format, because the shader reads this map through a sampler2DShadow.
    light.depth =
        Ky::Texture::create2d(GL_DEPTH_COMPONENT24, 4, 4, Ky::TextureParams::defaults, false);
    ASSERT_TRUE(light.image && light.depth);
    // Done after the textures are made, so that a binding left over from their creation cannot be
    // found either.
    unbindTextures();
    SceneState state;
    // The slot holds the address of a local object, so light has to stay alive until the provider
    // is done.
    state.lights[0] = &light; // slot 1 stays empty

    // Starting at unit 1 tells an assigned sampler from an untouched one, which reads 0 after
    // linking.
    BasicUniformProvider provider(&state, 1);
    provider.applyUniforms(program);

    const UniformValues expected[] = {
        {"sb_ltl0_position", {1, 2, 3}},
        {"sb_ltl0_color", {0.5f, 0.25f, 0.125f}},
        {"sb_ltl0_energy", {3}},
        {"sb_ltl0_linear_attenuation", {0.125f}},
        {"sb_ltl0_quadratic_attenuation", {0.25f}},
        {"sb_ltl0_distance", {9}},
        {"sb_ltl0_spot_direction", {0, -1, 0}},
        {"sb_ltl0_spot_cos_cutoff", {0.5f}},
        {"sb_ltl0_spot_exponent", {4}},
        {"sb_ltl0_shadow_pre", valuesOf(light.shadowMatrix)},
        {"sb_ltl0_depth_interval", {0.0625f}},
        {"sb_ltl0_min_variance", {0.01f}},
        {"sb_ltl0_min_p_max", {0.375f}},
        {"sb_ltl1_position", {0, 0, 1}},
        {"sb_ltl1_color", {1, 1, 1}},
        {"sb_ltl1_energy", {1}},
        {"sb_ltl1_spot_cos_cutoff", {0.7071f}},
        {"sb_ltl1_shadow_pre", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    };
    // The tolerance leaves room for the rounded 0.7071, the cosine of 45 degrees.
    for (const UniformValues& uniform : expected)
        KyTest::expectUniform(*program, uniform, 1e-4f);

    // In code order: the projector image takes unit 1, the variance map (the same texture) finds
    // it there, the depth map takes unit 2.
    EXPECT_EQ(samplerUnit(*program, "sb_ltl0_projector_image"), 1);
    EXPECT_EQ(samplerUnit(*program, "sb_ltl0_variance_map"), 1);
    EXPECT_EQ(samplerUnit(*program, "sb_ltl0_depth_map"), 2);
    // Three samplers but two different textures: the counter goes from 1 to 3, not to 4.
    EXPECT_EQ(provider.nextUnit(), 3);
    EXPECT_EQ(glStateCache.textureBindingAtUnit(2, GlStateCache::TextureTarget::Texture2d),
              light.depth->id());
}

TEST_F(BasicUniformProviderTest, SamplersShareUnitsAndRunOutSilently) {
    const auto program = KyTest::linkedProgram(passThroughVertex, samplersFragment);
    const auto first = texture2d();
    const auto second = texture2d();
    const auto cube = Ky::Texture::createCube(GL_RGBA8, 4, 4, Ky::TextureParams::defaults, false);
    ASSERT_TRUE(first && second && cube);
    unbindTextures();
    // Sampler values go to the current program, and no applyUniforms runs here, so the test
    // selects it before any bind call.
    glStateCache.useProgram(program->id());
    SceneState state;

    // The first texture takes unit 2 and moves the counter to 3; the second call finds that
    // texture at unit 2 and leaves the counter alone.
    BasicUniformProvider provider(&state, 2);
    provider.bindTexture(location(*program, "sb_texture"), first);
    provider.bindTexture2d(location(*program, "sb_normal_map"), first);
    EXPECT_EQ(samplerUnit(*program, "sb_texture"), 2);
    EXPECT_EQ(samplerUnit(*program, "sb_normal_map"), 2);
    EXPECT_EQ(provider.nextUnit(), 3) << "one unit for one texture";

    // Three calls that must change neither a sampler nor the counter: a cube texture through the
    // 2D method, a 2D texture through the cube method, and a null texture.
    provider.bindTexture2d(location(*program, "sb_reflection_cube"), cube);
    provider.bindTextureCube(location(*program, "sb_bump_map"), second);
    provider.bindTexture(location(*program, "sb_bump_map"), nullptr);
    EXPECT_EQ(samplerUnit(*program, "sb_reflection_cube"), 0) << "wrong target, untouched";
    EXPECT_EQ(samplerUnit(*program, "sb_bump_map"), 0) << "wrong target or none, untouched";
    EXPECT_EQ(provider.nextUnit(), 3);
    provider.bindTextureCube(location(*program, "sb_reflection_cube"), cube);
    EXPECT_EQ(samplerUnit(*program, "sb_reflection_cube"), 3);

    // Units run from 0 to unitCount - 1, so a provider starting at unitCount has none to give out
    // and can only reuse a texture that is already bound.
    const auto unitCount = std::int32_t(Ky::glLimits().textureUnitCount);
    BasicUniformProvider full(&state, unitCount);
    // The cube is still bound at unit 3, so the sampler moves from 2 to 3 even without a free
    // unit. Its type does not fit the cube, which has no effect here because nothing is drawn.
    full.bindTexture(location(*program, "sb_texture"), cube);
    // This texture is bound nowhere, since its only earlier use was the rejected cube call, so the
    // search finds nothing.
    full.bindTexture(location(*program, "sb_bump_map"), second);
    EXPECT_EQ(samplerUnit(*program, "sb_texture"), 3) << "found below the next unit";
    EXPECT_EQ(samplerUnit(*program, "sb_bump_map"), 0) << "no unit left, untouched";
    EXPECT_EQ(full.nextUnit(), unitCount);
}

} // namespace

} // namespace basic_uniform_provider_test
