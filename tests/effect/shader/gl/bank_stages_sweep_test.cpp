// The bank's built-in stage files compile and link for every lighting model over representative
// feature sets and light setups, with no "shaderbank:" message; the fallback program loads.

#include "base/data_bank.h"
#include "effect/shader/shader_bank.h"
#include "gfx/shaders/program.h"
#include "gfx/shaders/shader_caches.h"
#include "tests/support/bank_sweep.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/scoped_log_capture.h"

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

namespace bank_stages_sweep_test {

namespace {

using namespace Kyed::Effect::ShaderBank;

class BankStagesSweepTest : public KyTest::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // Empty caches make getProgram build its programs here instead of handing back one left by
        // an earlier test.
        clearShaderCaches();
    }
    void TearDown() override { clearShaderCaches(); }

    // Builds the program and records what failed.
    void build(const Options& options, const LightSetup& lights, const std::string& what) {
        // Created anew for each request, so that a message is filed under the request that caused
        // it. A request can fail in three ways, which all end up in failures: a null program, an
        // exception, or a logged message even though a program came back.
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
    for (const KyTest::BankSweepRequest& request : KyTest::bankSweep())
        build(request.options, request.lights, request.name);
    // Joining the failures, one to a line, lets a single run show which requests broke instead of
    // stopping at the first.
    std::string all;
    for (const std::string& failure : failures)
        all += failure + "\n";
    EXPECT_TRUE(failures.empty()) << all;
}

TEST_F(BankStagesSweepTest, AnOptionSetTheStagesCannotHonourFailsWithTheBanksMessage) {
    // More skinning slots than a mesh may have.
    Options options(Phong, Options::Diffuse);
    options.setBones(81);
    ScopedLogCapture log;
    // Whether getProgram throws is left open: an exception is swallowed and the check rests on the
    // log alone.
    try {
        getProgram(options, LightSetup{}, false);
    } catch (const std::exception&) {
    }
    bool logged = false;
    // rfind with position 0 can match only at the start, so this is a prefix test; what follows
    // the file name in the message is free.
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

} // namespace bank_stages_sweep_test
