/*
 * Runs applyUniforms on programs linked from GLSL text and checks two results: the values that
 * land in a program's bank uniforms, and which program is current afterwards. bindUniforms has to
 * fill a program's slot table first, because the provider writes through those slots. The current
 * program is compared both in glStateCache and in GL itself, since later code relies on the two
 * agreeing.
 */
#include "effect/shader/default_uniform_provider.h"

#include "effect/shader/bank_codes.h"
#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_cache.h"
#include "tests/effect/shader/gl/bank_test_shaders.h"
#include "tests/effect/shader/gl/linked_program.h"
#include "tests/effect/shader/gl/uniform_readback.h"
#include "tests/support/gl_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace default_uniform_provider_test {

namespace {

using Kyed::Effect::ShaderBank::DefaultUniformProvider;
using Kyed::Effect::ShaderBank::UniformProvider;
using KyTest::defaultsFragment;
using KyTest::passThroughVertex;
using KyTest::UniformValues;

const std::vector<float> identity4 = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class DefaultUniformProviderTest : public KyTest::GlTest {
protected:
    // Goes through the cache rather than a raw GL call, so the recorded program and the one GL
    // uses stay in step for the next test.
    void TearDown() override { glStateCache.useProgram(0); }
};

TEST_F(DefaultUniformProviderTest, DefaultValuesReadBack) {
    const auto program = KyTest::linkedProgram(passThroughVertex, defaultsFragment);
    Kyed::Effect::ShaderBank::bindUniforms(*program);
    const UniformValues expected[] = {
        {"sb_front_color", {1, 1, 1, 1}},
        {"sb_back_color", {1, 1, 1, 1}},
        {"sb_front_specular", {1, 1, 1}},
        {"sb_back_specular", {1, 1, 1}},
        {"sb_front_shininess", {1}},
        {"sb_back_shininess", {1}},
        {"sb_emission", {0, 0, 0}},
        {"sb_ambient_color", {0, 0, 0}},
        {"sb_bump_scale", {1}},
        {"sb_ambient_map_scale", {1, 1, 1}},
        {"sb_reflectivity", {0.5f}},
        {"sb_reflection_tint", {1, 1, 1, 1}},
        {"sb_refractivity", {0.5f}},
        {"sb_refraction_ratio", {1}},
        {"sb_refraction_tint", {1, 1, 1, 1}},
        {"sb_alpha_test", {0.5f}},
        {"sb_fog_color", {1, 1, 1, 1}},
        {"sb_fog_density", {1}},
        {"sb_fog_offset", {0}},
        {"sb_normal_scale", {1}},
        {"sb_mirror", {1}},
        {"sb_modelview", identity4},
        {"sb_projection", identity4},
        {"sb_modelview_projection", identity4},
        {"sb_normal_matrix", {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {"sb_view_matrix", identity4},
        {"sb_inverse_view", identity4},
        {"sb_model_matrix", identity4},
    };
    // Equal sizes make the table complete: a bank uniform added to the fragment stage without a
    // row here fails the test instead of going unchecked.
    ASSERT_EQ(program->uniformSlots().size(), std::size(expected));
    // GL starts uniforms at zero, so rows that expect 0, such as sb_emission and sb_fog_offset,
    // would pass even if nothing wrote them. No row holds a 7, so presetting it makes each match
    // proof of a write.
    for (const UniformValues& uniform : expected)
        KyTest::presetUniform(*program, uniform, 7);

    DefaultUniformProvider provider;
    provider.applyUniforms(program);
    for (const UniformValues& uniform : expected)
        KyTest::expectUniform(*program, uniform);
}

// A provider whose front colour fails.
class ThrowingProvider : public DefaultUniformProvider {
public:
    // The exception leaves applyUniforms partway through its work, which is the path where
    // restoring the previous program is easiest to lose.
    void frontColor(std::uint32_t) override { throw std::runtime_error("no colour"); }
};

GLint currentProgram() {
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    return current;
}

TEST_F(DefaultUniformProviderTest, PreviousProgramIsCurrentAgainAfterwards) {
    const auto previous = KyTest::linkedProgram(passThroughVertex, defaultsFragment);
    const auto program = KyTest::linkedProgram(passThroughVertex, defaultsFragment);
    // Declares no uniforms and is never given to bindUniforms, so its slot table is empty.
    const auto withoutUniforms = KyTest::linkedProgram(
        passThroughVertex, "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n");
    Kyed::Effect::ShaderBank::bindUniforms(*program);
    // A program other than 0 and other than the one being applied, so that resetting to 0 and
    // leaving the applied program current would both show up.
    glStateCache.useProgram(previous->id());

    ThrowingProvider throwing;
    EXPECT_THROW(throwing.applyUniforms(program), std::runtime_error);
    EXPECT_EQ(glStateCache.program, previous->id()) << "after a throw";
    EXPECT_EQ(currentProgram(), GLint(previous->id()));

    DefaultUniformProvider provider;
    provider.applyUniforms(withoutUniforms);
    EXPECT_EQ(glStateCache.program, previous->id()) << "after an empty table";
    provider.applyUniforms(program);
    EXPECT_EQ(glStateCache.program, previous->id()) << "after a full table";
    EXPECT_EQ(currentProgram(), GLint(previous->id()));

    // A null program is accepted and leaves the current program alone.
    provider.applyUniforms(nullptr);
    EXPECT_EQ(glStateCache.program, previous->id());
}

} // namespace

} // namespace default_uniform_provider_test
