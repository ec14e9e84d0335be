// The stateful scene-shader sink with real programs: the state's pass picks the program made
// current for the source's uniforms.

#include "../stand_in_scene_shader.h"

#include "effect/core/streams/stateful_scene_shader_sink.h"
#include "gfx/binding/gl_api.h"
#include "gfx/shaders/program.h"
#include "gfx/state/gl_state_cache.h"
#include "tests/support/gl_fixture.h"

#include <gtest/gtest.h>

namespace scene_shader_sink_test {

namespace {

using namespace NodeTest;

std::shared_ptr<Ky::Program> linkedEmptyProgram() {
    std::shared_ptr<Ky::Program> program = Ky::Program::create();
    program->link();
    return program;
}

using SceneShaderSinkOnGl = KyTest::GlTest;

TEST_F(SceneShaderSinkOnGl, TheStatesPassChoosesTheProgramMadeCurrent) {
    StandInSceneShader source;
    source.programs.main = linkedEmptyProgram();
    source.programs.depth = linkedEmptyProgram();
    StatefulSceneShaderSink sink;
    ASSERT_TRUE(sink.attach(&source));
    SceneState state;
    // This kind of kept set has only the main and depth programs filled. The two variance programs
    // stay null, and the later steps rely on that.
    sink.bind(state, sink.requirements(state));
    EXPECT_FALSE(sink.isStale(state)) << "a set missing programs is kept like any other";

    state.mode = SceneState::DepthPass;
    // The second argument 3 gives 5 here and 0 gives 2 in the last step, so the result is two
    // above the number passed in.
    EXPECT_EQ(sink.setupUniforms(state, 3, nullptr), 5u);
    EXPECT_EQ(source.setUp, source.programs.depth);
    EXPECT_EQ(glStateCache.program, source.programs.depth->id());
    EXPECT_EQ(sink.program(state), source.programs.depth);

    // No program was set for this pass, so nothing may be made current. The cache must still hold
    // the depth program from the step before, which makes the order of the steps matter.
    state.mode = SceneState::PerspectiveVariancePass;
    EXPECT_EQ(sink.setupUniforms(state, 3, nullptr), StatefulSceneShaderSink::noUnit);
    EXPECT_EQ(glStateCache.program, source.programs.depth->id()) << "left as it was";
    EXPECT_EQ(sink.program(state), nullptr);

    state.mode = SceneState::NormalPass;
    EXPECT_EQ(sink.setupUniforms(state, 0, nullptr), 2u);
    EXPECT_EQ(glStateCache.program, source.programs.main->id());
    // The cache is global and outlives the test, while the programs are released with the source,
    // so none is left current.
    glStateCache.useProgram(0);
}

} // namespace

} // namespace scene_shader_sink_test
