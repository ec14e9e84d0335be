// Model files whose materials compile and link real programs: named shaders of the scene linked
// through "vertexobj" and "fragmentobj", program files that win over them, and the errors of
// compiling and linking.

#include "base/global_file_system.h"
#include "effect/kym/file/kym_writer.h"
#include "effect/kym/file/load_kym.h"
#include "effect/kym/file/material.h"
#include "gfx/binding/gl_api.h"
#include "gfx/shaders/program.h"
#include "gfx/shaders/shader.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/memory_file_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace kym_gl_test {

namespace {

namespace Kym = Kyed::Effect::Kym;
using Kym::KymEncoding;
using Kym::KymWriter;

// Writes the varying that the fragment shader below reads; the two link together because its name
// and type agree.
const char* const vertexSource =
    "varying vec4 colour;\nvoid main() { colour = gl_Color; gl_Position = ftransform(); }\n";
const char* const fragmentSource = "varying vec4 colour;\nvoid main() { gl_FragColor = colour; }\n";

// Gives each test an empty file system in memory and a real context, so that loading a model
// compiles and links its shaders.
class KymOnGl : public KyTest::GlTest {
protected:
    void SetUp() override {
        KyTest::GlTest::SetUp();
        // A skip or a fatal failure in the base SetUp leaves just that function, so it has to be
        // checked here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        files_ = std::make_shared<KyTest::MemoryFileSystem>();
        // The same files are installed globally and passed to loadKym, so the model and the shader
        // files it names are found in one place whichever way they are read.
        Kyen::setGlobalFileSystem(files_);
    }
    // Runs after a skipped test as well, and keeps the files of one test from being seen by the
    // next.
    void TearDown() override { Kyen::setGlobalFileSystem(nullptr); }

    // The scene of a file with the named shaders and one material written by body.
    Kym::ScenePtr load(const std::string& path, const std::function<void(KymWriter&)>& body) {
        KymWriter w(KymEncoding::Text);
        w.magic().beginScene("shaded");
        // Both shaders are called "plain". They are in separate lists, so "vertexobj" and
        // "fragmentobj" can each use that name.
        w.word("vshaders").u32(1).word("plain").word(vertexSource);
        w.word("fshaders").u32(1).word("plain").word(fragmentSource);
        w.materials(1, [&body](KymWriter& m, std::uint32_t) {
            // The material's name comes first; body then adds the keywords under test.
            m.word("m");
            body(m);
        });
        w.end();
        // Each write gets a later time, so a path written twice is not answered with the scene of
        // its earlier contents.
        files_->write(path, w.bytes(), ++time_);
        return Kym::loadKym(path.c_str(), *files_);
    }

    // Returns the message of a failed load, or an empty string when the load succeeds, so a test
    // that expects an error must also check the text.
    std::string error(const std::string& path, const std::function<void(KymWriter&)>& body) {
        try {
            load(path, body);
        } catch (const std::exception& failure) {
            return failure.what();
        }
        return "";
    }

    std::shared_ptr<KyTest::MemoryFileSystem> files_;
    std::int64_t time_ = 100;
};

TEST_F(KymOnGl, NamedShadersLinkIntoTheMaterialsProgram) {
    const Kym::ScenePtr scene = load("gl/named.kym", [](KymWriter& m) {
        m.word("vertexobj").word("plain").word("fragmentobj").word("plain");
    });
    const std::shared_ptr<Ky::Program>& program = scene->materials()[0]->program();
    ASSERT_NE(program, nullptr);
    EXPECT_NE(program->id(), 0u);
    // Asserted before the elements are read; the vertex shader is expected first and the fragment
    // shader second.
    ASSERT_EQ(program->shaders().size(), 2u);
    EXPECT_EQ(program->shaders()[0]->type(), std::uint32_t{GL_VERTEX_SHADER});
    EXPECT_EQ(program->shaders()[1]->type(), std::uint32_t{GL_FRAGMENT_SHADER});
}

// Without a fragment shader the fixed-function fragment stage takes over, so the program links
// with one shader.
TEST_F(KymOnGl, AVertexShaderAloneLinks) {
    const Kym::ScenePtr scene = load("gl/vertex.kym", [](KymWriter& m) { m.word("vertexobj").word("plain"); });
    const std::shared_ptr<Ky::Program>& program = scene->materials()[0]->program();
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->shaders().size(), 1u);
}

TEST_F(KymOnGl, AProgramFileWinsOverTheChosenShaders) {
    // The program file names one vertex and one fragment shader, written next to it and given
    // without a directory.
    files_->write("gl/files/skin.mf", "v \"skin-v.glsl\"\nf \"skin-f.glsl\"\n", 5);
    files_->write("gl/files/skin-v.glsl", vertexSource, 5);
    files_->write("gl/files/skin-f.glsl", fragmentSource, 5);
    const Kym::ScenePtr scene = load("gl/files/model.kym", [](KymWriter& m) {
        // The material also chooses a named vertex shader, so there are two candidates for its
        // program.
        m.word("vertexobj").word("plain").word("shaderfile").word("skin.mf");
    });
    const Kym::Material& material = *scene->materials()[0];
    EXPECT_EQ(material.shaderFile(), "gl/files/skin.mf");
    ASSERT_NE(material.program(), nullptr);
    EXPECT_NE(material.program()->id(), 0u);
    // The program's key carries the path of the program file, which shows that the program came
    // from there and not from "plain".
    EXPECT_STREQ(material.program()->key().name.text(), "gl/files/skin.mf");
}

TEST_F(KymOnGl, UnreadableShaderFilesTakeNoPartInLinking) {
    files_->write("gl/files/only-f.glsl", fragmentSource, 5);
    const Kym::ScenePtr scene = load("gl/files/partly.kym", [](KymWriter& m) {
        // "missing.glsl" is never written. The load still succeeds, and the program is linked from
        // the fragment shader alone.
        m.word("vertexfile").word("missing.glsl").word("fragmentfile").word("only-f.glsl");
    });
    const std::shared_ptr<Ky::Program>& program = scene->materials()[0]->program();
    ASSERT_NE(program, nullptr);
    ASSERT_EQ(program->shaders().size(), 1u);
    EXPECT_EQ(program->shaders()[0]->type(), std::uint32_t{GL_FRAGMENT_SHADER});
}

TEST_F(KymOnGl, CompileAndLinkErrorsEndTheLoad) {
    KymWriter w(KymEncoding::Binary);
    // No material uses this shader, or even exists in the file, so the load has to fail on the
    // list of shaders itself.
    w.magic().beginScene("broken").word("vshaders").u32(1).word("bad").word("void main() { nonsense }").end();
    files_->write("gl/bad.kym", w.bytes(), 1);
    EXPECT_THROW(Kym::loadKym("gl/bad.kym", *files_), std::runtime_error);

    // The assignment has no right-hand side, which is a syntax error in any GLSL version; the
    // failure must arrive as CompileError and not just as some exception.
    files_->write("gl/files/bad-f.glsl", "void main() { gl_FragColor = ; }\n", 5);
    EXPECT_THROW(load("gl/files/compile.kym", [](KymWriter& m) { m.word("fragmentfile").word("bad-f.glsl"); }),
                 Ky::Shader::CompileError);

    // A fragment shader that reads a varying no vertex shader writes does not link.
    files_->write("gl/files/lone-v.glsl", "void main() { gl_Position = ftransform(); }\n", 5);
    // Both shaders compile on their own, so the error can come from linking alone.
    const std::string message = error("gl/files/link.kym", [](KymWriter& m) {
        m.word("vertexfile").word("lone-v.glsl").word("fragmentobj").word("plain");
    });
    // The message opens with the signature of the function that failed and must match letter for
    // letter. What follows it depends on the driver, so the last check asks just that something is
    // there.
    const std::string prefix =
        "static Kyed::Effect::Kym::Material *Kyed::Effect::Kym::Material::deserialize("
        "Kyed::DemoReader &, Kyed::Effect::Kym::LoadContext &): ";
    // A message shorter than the prefix, even an empty one, is handled by substr and simply fails
    // the comparison.
    EXPECT_EQ(message.substr(0, prefix.size()), prefix) << message;
    EXPECT_GT(message.size(), prefix.size());
}

} // namespace

} // namespace kym_gl_test
