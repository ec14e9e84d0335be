// The data bank's make files ("make/<name>.kyf") and patches ("patch/<name>.glsl"), which "db://"
// names reach: each make file loads, compiles and links from the bank; each patch applies to the
// bank's programs of every model and to a make file's program without a "shaderbank:" message,
// and its uniforms reach the lit program; a name the bank lacks fails to load.

#include "base/data_bank.h"
#include "effect/shader/shader_bank.h"
#include "gfx/shaders/program.h"
#include "gfx/shaders/shader_caches.h"
#include "gfx/shaders/shader_patch.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/scoped_log_capture.h"

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
#include <string>

namespace bank_library_test {

namespace {

using namespace Kyed::Effect::ShaderBank;

class BankLibraryTest : public KyTest::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        clearShaderCaches();
    }
    void TearDown() override { clearShaderCaches(); }

    Kyed::Effect::DataBank bank{nullptr, 0};
};

std::string makeFile(const char* name) {
    return std::string("make/") + name + ".kyf";
}

std::string patchFile(const char* name) {
    return std::string("patch/") + name + ".glsl";
}

TEST_F(BankLibraryTest, EveryMakeFileLoadsAndLinks) {
    struct Case {
        const char* name;
        const char* activeUniform; // proves the stages' setup: null when the program has none
    };
    const Case cases[] = {
        {"basic", "sb_front_color"},        {"gouraud", "sb_ltl0_color"},
        {"phong", "sb_ltl0_color"},         {"colormap", "sb_ltl0_color"},
        {"depth", "sb_modelview"},          {"variance-perspective", "sb_modelview"},
        {"variance-ortho", "sb_modelview"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Ky::Program> program;
        try {
            program = Ky::Program::load(makeFile(c.name).c_str(), true, true, &bank);
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
            continue;
        }
        ASSERT_TRUE(program);
        EXPECT_NE(program->id(), 0u);
        EXPECT_NE(program->uniformLocation(c.activeUniform, false), -1);
    }
}

TEST_F(BankLibraryTest, EveryPatchAppliesToEveryModelAndToAMakeFile) {
    struct Case {
        const char* name;
        const char* patchUniform; // declared by the patch and used by the lit program, or null
    };
    const Case cases[] = {
        {"toon", "toon_bands"},
        {"rim", "rim_color"},
        {"greyscale", nullptr},
        {"wave", "wave_amplitude"},
    };
    // The patch node's default features, with a shadowed light so that the map lookups are in.
    const Options lit(Phong, Options::LocalViewer | Options::Diffuse | Options::Specular |
                                 Options::Attenuation | Options::ScaleNormals);
    LightSetup lights;
    lights[0] = {LightDesc::Directional, 0, 0};
    lights[1] = {LightDesc::Spot, LightDesc::Shadow, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ky::ShaderPatch patch;
        ASSERT_NO_THROW(patch.load(patchFile(c.name).c_str(), &bank));
        ASSERT_FALSE(patch.empty());
        patch.name = std::string("db://") + c.name;
        for (const std::int32_t model :
             {Gouraud, Phong, ColorMap, Depth, PerspectiveVariance, OrthographicVariance}) {
            SCOPED_TRACE(model);
            Options options = lit;
            options.setModel(model);
            ScopedLogCapture log;
            std::shared_ptr<Ky::Program> program;
            EXPECT_NO_THROW(program = getProgram(options, lights, patch, true));
            EXPECT_TRUE(log.messages().empty()) << log.messages().front();
            ASSERT_TRUE(program);
            if (model == Phong && c.patchUniform != nullptr) {
                EXPECT_NE(program->uniformLocation(c.patchUniform, false), -1);
            }
        }
        std::shared_ptr<Ky::Program> made;
        EXPECT_NO_THROW(
            made = Ky::Program::loadPatched(makeFile("phong").c_str(), &patch, true, true, &bank));
        ASSERT_TRUE(made);
        if (c.patchUniform != nullptr) {
            EXPECT_NE(made->uniformLocation(c.patchUniform, false), -1);
        }
    }
}

TEST_F(BankLibraryTest, NamesTheBankLacksFailToLoad) {
    try {
        Ky::Program::load(makeFile("no-such-program").c_str(), true, true, &bank);
        ADD_FAILURE() << "a missing make file loaded";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "make/no-such-program.kyf: failed to read");
    }
    Ky::ShaderPatch patch;
    EXPECT_THROW(patch.load(patchFile("no-such-patch").c_str(), &bank), std::runtime_error);
    EXPECT_TRUE(patch.empty());
}

} // namespace

} // namespace bank_library_test
