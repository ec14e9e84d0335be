/*
 * Builds small node graphs and checks the programs they yield, the pixels these draw and the
 * messages they log. Stage nodes load their files on init or when told that a path changed; the
 * linker takes their shaders through its inputs and links on demand, in program() or bind(). A
 * make node does both jobs from one make file or data bank name. bind leaves its program current
 * in glStateCache, so the tests set program 0 again when they are done.
 */
#include "effect/shader/program_nodes.h"

#include "base/demo_writer.h"
#include "effect/core/properties/vector_property.h"
#include "effect/shader/shader_stage_nodes.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/texture.h"
#include "gfx/shaders/program.h"
#include "gfx/shaders/shader.h"
#include "gfx/state/gl_state_cache.h"
#include "tests/effect/core/node_test_support.h"
#include "tests/effect/shader/gl/shader_node_fixture.h"
#include "tests/support/scoped_log_capture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace program_nodes_test {

namespace {

using namespace Kyed::Effect;
using KyTest::Rgba8;
using KyTest::ShaderNodeTest;

class ProgramNodeTest : public ShaderNodeTest {
protected:
    // Stage nodes of the given files, initialised, connected to the linker.
    void connect(const char* vertexFile, const char* fragmentFile) {
        // The path comes first because init loads the stage from it.
        vertex.stageFile().setPath(vertexFile);
        vertex.init();
        fragment.stageFile().setPath(fragmentFile);
        fragment.init();
        // Input 0 takes the vertex stage and input 1 the fragment stage. An input has to be given
        // a sink before anything can be connected to it.
        for (std::uint32_t i = 0; i < 2; ++i) {
            linker.input(i)->addSink();
            // The two nodes have different types, so casting one to Node& gives the conditional
            // expression a common type. A failed assertion returns from this helper only; the
            // calling test goes on.
            ASSERT_TRUE(
                (i == 0 ? static_cast<Node&>(vertex) : fragment).connect(linker.input(i)->sink(0)));
        }
    }

    VertexShaderNode vertex;
    FragmentShaderNode fragment;
    // Declared after the stage nodes and so destroyed before them, while what it is connected to
    // still exists.
    ShaderLinkerNode linker;
};

// Binds the node's program and fills the window with a quad drawn by it; the centre pixel.
Rgba8 drawWith(DynamicShaderNode& node) {
    // Starting from program 0 shows that bind itself makes the program current.
    glStateCache.useProgram(0);
    EXPECT_NE(node.bind(0, nullptr), nullptr);
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
    glStateCache.useProgram(0);
    return KyTest::readPixel(128, 128);
}

TEST_F(ProgramNodeTest, TheLinkedProgramDrawsTheColourOfItsVectorUniform) {
    connect("/p/pass-v.glsl", "/p/colour-f.glsl");
    linker.addUniform(UniformProperty(GL_FLOAT_VEC4, "colour"));
    // The first uniform added becomes dynamic property 0. Its GL type decides the property's
    // class, and the cast is unchecked, so GL_FLOAT_VEC4 and VectorProp<4> have to match.
    auto& colour = static_cast<VectorProp<4>&>(*linker.dynamicProp(0));
    colour.setValue({1, 0, 0, 1});
    EXPECT_EQ(drawWith(linker), (Rgba8{255, 0, 0, 255}));
    // Changed after the first draw, so the next bind has to send the value again rather than rely
    // on the one the program already holds.
    colour.setValue({0, 0, 1, 1});
    EXPECT_EQ(drawWith(linker), (Rgba8{0, 0, 255, 255}));
}

TEST_F(ProgramNodeTest, AStageThatFailsLeavesTheOtherLinkedAlone) {
    ScopedLogCapture log;
    connect("/p/pass-v.glsl", "/p/broken.glsl");
    // The failed stage yields a null shader, which the linker leaves out of the link.
    EXPECT_EQ(fragment.shader(), nullptr);
    const std::shared_ptr<Ky::Program> program = linker.program();
    ASSERT_NE(program, nullptr);
    ASSERT_EQ(program->shaders().size(), 1u);
    EXPECT_EQ(program->shaders()[0], vertex.shader());
    EXPECT_EQ(log.messages().size(), 1u); // the compile log alone
}

// A uniform the project sets that the program lacks is warned of once, after the files that lack
// it: the stage that failed to load, when one did (the program was linked without it), else the
// program's files.
TEST_F(ProgramNodeTest, AMissingUniformIsWarnedOfAfterTheFilesThatLackIt) {
    files->write("/p/plain-f.glsl", "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n");
    const struct {
        const char* vertexFile;
        const char* fragmentFile;
        const char* warning;
    } cases[] = {
        {"/p/pass-v.glsl", "/p/broken.glsl",
         "/p/broken.glsl: no active uniform \"colour\", which the project sets"},
        {"/p/broken.glsl", "/p/plain-f.glsl",
         "/p/broken.glsl: no active uniform \"colour\", which the project sets"},
        {"/p/pass-v.glsl", "/p/plain-f.glsl",
         "/p/pass-v.glsl and /p/plain-f.glsl: no active uniform \"colour\", which the project "
         "sets"},
    };
    // New nodes for each case, so that a warning already given in one case cannot silence the
    // next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warning);
        VertexShaderNode vertexNode;
        FragmentShaderNode fragmentNode;
        ShaderLinkerNode linkerNode;
        // Opened before init, so compile errors are captured too. They are not among warnings(),
        // which is why the broken files still leave exactly one entry there.
        ScopedLogCapture log;
        vertexNode.stageFile().setPath(c.vertexFile);
        vertexNode.init();
        fragmentNode.stageFile().setPath(c.fragmentFile);
        fragmentNode.init();
        linkerNode.input(0)->addSink();
        ASSERT_TRUE(vertexNode.connect(linkerNode.input(0)->sink(0)));
        linkerNode.input(1)->addSink();
        ASSERT_TRUE(fragmentNode.connect(linkerNode.input(1)->sink(0)));
        linkerNode.addUniform(UniformProperty(GL_FLOAT_VEC4, "colour"));
        // Two binds and the explicit check below may add up to only one warning, as a project
        // binds its programs on every frame.
        for (int frame = 0; frame < 2; ++frame)
            linkerNode.bind(0, nullptr);
        linkerNode.checkUniforms();
        glStateCache.useProgram(0);
        EXPECT_EQ(log.warnings(), std::vector<std::string>{c.warning});
    }
}

TEST_F(ProgramNodeTest, TheLinkerRelinksOnlyWhenAStageObjectChanges) {
    connect("/p/pass-v.glsl", "/p/colour-f.glsl");
    const std::shared_ptr<Ky::Program> first = linker.program();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(linker.program(), first);
    // Setting a path and telling the node about it are separate steps; the notification is what
    // makes the stage node load again. The patched stage is a new shader object, and that is what
    // the linker notices.
    fragment.patchFile().setPath("/p/red.glsl");
    fragment.notifyStaticPropChanged(&fragment.patchFile());
    const std::shared_ptr<Ky::Program> second = linker.program();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->shaders()[1], fragment.shader());
}

TEST_F(ProgramNodeTest, AFailedLinkIsLoggedOnceForTheSameStages) {
    // Each stage compiles alone, but the fragment stage reads a varying that the vertex stage does
    // not write, which is an error at link time.
    files->write("/p/varying-f.glsl", "#version 120\nvarying vec4 unwritten;\n"
                                      "void main() { gl_FragColor = unwritten; }\n");
    connect("/p/pass-v.glsl", "/p/varying-f.glsl");
    ScopedLogCapture log;
    // The failure is remembered for these stage objects, so later frames neither succeed nor log
    // again.
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(linker.bind(0, nullptr), nullptr);
    EXPECT_EQ(log.messages().size(), 1u);
    // A different fragment stage clears the remembered failure and the link is tried again.
    fragment.stageFile().setPath("/p/colour-f.glsl");
    fragment.notifyStaticPropChanged(&fragment.stageFile());
    EXPECT_NE(linker.program(), nullptr);
}

TEST_F(ProgramNodeTest, BindWithoutProgramChangesNothing) {
    glStateCache.useProgram(0);
    // 7 is neither the first unit passed nor the one after it, so any write to next would be seen.
    std::uint32_t next = 7;
    EXPECT_EQ(linker.bind(2, &next), nullptr);
    EXPECT_EQ(next, 7u);
    EXPECT_EQ(glStateCache.program, 0u);
}

TEST_F(ProgramNodeTest, MakeNodeLoadsDataBankNamesAndProjectFiles) {
    // The stage names carry no folder and are found beside the make file, in /p.
    files->write("/p/colour.kyf", "v \"pass-v.glsl\"\nf \"colour-f.glsl\"\n");
    struct Case {
        const char* makeFile;
        const char* patchFile;
    };
    const Case cases[] = {
        {"db://basic", ""},
        {"db://basic", "/p/red.glsl"}, // the patch from the project's files
        {"/p/colour.kyf", ""},
    };
    for (const Case& c : cases) {
        ScopedLogCapture log;
        ShaderMakeNode node;
        node.makeFile().setPath(c.makeFile);
        node.patchFile().setPath(c.patchFile);
        node.init();
        EXPECT_NE(node.program(), nullptr) << c.makeFile;
        EXPECT_TRUE(log.messages().empty()) << c.makeFile;
    }
    ShaderMakeNode missing;
    // An unknown data bank name leaves the node without a program and does not throw.
    missing.makeFile().setPath("db://no-such-program");
    missing.init();
    EXPECT_EQ(missing.program(), nullptr);
}

TEST_F(ProgramNodeTest, SamplersShareUnitsAndChooseSinksModuloTheirCount) {
    // Each uniform contributes to the output colour, since a linker may drop one that does not and
    // its location would then be -1.
    files->write("/p/samplers-f.glsl", R"(#version 120
uniform samplerCube a;
uniform samplerCube b;
uniform mat3 m;
void main() { gl_FragColor = textureCube(a, vec3(1)) + textureCube(b, vec3(1)) + vec4(m[0], 1); }
)");
    connect("/p/pass-v.glsl", "/p/samplers-f.glsl");
    NodeTest::TestTexture<TextureCubeSource> textures[3];
    for (auto& texture : textures) {
        texture.texture_ =
            Ky::Texture::createCube(GL_RGBA8, 4, 4, Ky::TextureParams::defaults, false);
        // Each texture goes on the sink just added, so the order of the array is the order the
        // sampler indices count in.
        Input& input = *linker.textureInput();
        input.addSink();
        ASSERT_TRUE(texture.connect(input.sink(input.sinkCount() - 1)));
    }
    // A sampler's property is an index into the connected textures. With three of them, -1 becomes
    // 2, so both samplers choose the last texture and can share a unit.
    for (const char* name : {"a", "b"}) {
        linker.addUniform(UniformProperty(GL_SAMPLER_CUBE, name));
        static_cast<IntProp&>(*linker.dynamicProp(linker.dynamicPropCount() - 1)).setValue(-1);
    }
    // No value is set for the matrix, so the readback below shows the property's default, the
    // identity.
    linker.addUniform(UniformProperty(GL_FLOAT_MAT3, "m"));
    // The shader has no such uniform; the bind still has to succeed.
    linker.addUniform(UniformProperty(GL_FLOAT, "absent"));
    std::uint32_t next = 0;
    // Numbering starts at unit 1, and one shared unit is used, so the next free one is 2.
    const std::shared_ptr<Ky::Program> program = linker.bind(1, &next);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(next, 2u); // both samplers on unit 1
    GLint units[2] = {-1, -1};
    glGetUniformiv(program->id(), glGetUniformLocation(program->id(), "a"), &units[0]);
    glGetUniformiv(program->id(), glGetUniformLocation(program->id(), "b"), &units[1]);
    EXPECT_EQ(units[0], 1);
    EXPECT_EQ(units[1], 1);
    EXPECT_EQ(glStateCache.findTextureHandleUnit(textures[2].texture_, 8), 1);
    float m[9] = {};
    glGetUniformfv(program->id(), glGetUniformLocation(program->id(), "m"), m);
    EXPECT_EQ(std::vector<float>(m, m + 9), (std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    glStateCache.useProgram(0);
}

} // namespace

} // namespace program_nodes_test
