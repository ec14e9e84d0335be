// The player's graphics start and stop around its context: the shader bank's hooks run with them,
// and the bank's cached programs and stages are gone before the graphics layer stops.

#include "effect/shader/program_generator.h"
#include "gfx/binding/gl_api.h"
#include "gfx/shaders/program.h"
#include "gfx/shaders/shader.h"
#include "gfx/shaders/shader_cache_maps.h"
#include "player/front_end/player_graphics.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/stand_in_bank_stages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace player_hooks_test {

namespace {

using namespace Kyed::Effect::ShaderBank;

using PlayerHooks = KyTest::GlTest;

TEST_F(PlayerHooks, ShutdownEmptiesTheBankCachesWhileTheContextIsCurrent) {
    // The fixture started the graphics layer by itself; the player's start takes over.
    shutdownPlayer();
    initPlayer();

    KyTest::MemoryFileSystem stages;
    KyTest::writeStandInBankStages(stages);
    LightSetup lights;
    lights[0] = {LightDesc::Point, 0, 0};
    std::weak_ptr<Ky::Program> program = ProgramGenerator(&stages).getProgram(
        Options(Phong, Options::Diffuse), lights, nullptr, true);
    ASSERT_FALSE(program.expired());
    std::weak_ptr<Ky::Shader> stage = program.lock()->shaders().at(1);
    const std::uint32_t id = program.lock()->id();

    shutdownPlayer();
    EXPECT_TRUE(program.expired());
    EXPECT_TRUE(stage.expired());
    EXPECT_TRUE(Ky::programCache().empty());
    EXPECT_TRUE(Ky::otherShaderCache().empty());

    // Started again on the same context: the program's GL object was deleted, not left behind.
    initPlayer();
    EXPECT_EQ(glIsProgram(id), GL_FALSE);
}

} // namespace

} // namespace player_hooks_test
