/*
 * Checks how GL programs are loaded, linked, cached and queried, against a live GL context. Text
 * reaches a program by three paths: program files on disk, files held in memory, and shaders
 * compiled straight from strings. Loads with caching on leave entries in process-wide caches, so
 * the fixture clears those around each test and puts the GL state back. Identity of the returned
 * pointers, counted GL calls and the colour of a drawn pixel tell a cache hit from a new link.
 */
#include "gfx/shaders/program.h"

#include "base/direct_file_system.h"
#include "gfx/binding/gl_api.h"
#include "gfx/shaders/link_program.h"
#include "gfx/shaders/shader.h"
#include "gfx/shaders/shader_cache_maps.h"
#include "gfx/shaders/shader_caches.h"
#include "gfx/shaders/shader_patch.h"
#include "gfx/state/gl_state_cache.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace program_test {

namespace {

using Ky::Program;
using Ky::Shader;
using KyTest::MemoryFileSystem;
using KyTest::Rgba8;

constexpr const char* vertexStage = "#version 120\nvoid main() { gl_Position = gl_Vertex; }\n";
constexpr const char* whiteStage = "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n";

// Base fixture: each test starts with empty shader caches and leaves the GL state as it found it.
// The caches and glStateCache outlive a test, so without this an earlier test's program could
// answer a later load of the same name.
class ProgramTest : public KyTest::GlTest {
protected:
    void SetUp() override {
        KyTest::GlTest::SetUp();
        // The base set-up can skip the test. Returning here leaves saved_ empty, which tells
        // TearDown that there is no state to put back.
        if (IsSkipped())
            return;
        clearShaderCaches();
        // A full copy of the tracked state, taken before the test body changes the viewport, clear
        // colour or current program.
        saved_ = glStateCache;
    }
    void TearDown() override {
        // Empty after a skipped set-up, in which case nothing is applied.
        if (saved_)
            glStateCache.applyDiff(*saved_);
        clearShaderCaches();
    }

    std::optional<GlStateCache> saved_; // the state the test found, put back after it

    // The message of the std::runtime_error that f throws, or "" when it throws none.
    template <class F> static std::string errorOf(F f) {
        try {
            f();
        } catch (const std::runtime_error& error) {
            // Copies the message into the returned string, since the text belongs to the exception
            // and dies with it. Exceptions of other types pass through and fail the test.
            return error.what();
        }
        return "";
    }

    MemoryFileSystem fs;
};

// Draws a quad over the whole window with the program and reads the pixel at its centre.
Rgba8 drawQuadWith(const Program& program) {
    glStateCache.setViewport(0, 0, 256, 256);
    // Clearing to transparent black makes a draw that produced nothing read as {0, 0, 0, 0}, which
    // differs from each colour the tests expect.
    glStateCache.setClearColor4f(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glStateCache.useProgram(program.id());
    glBegin(GL_QUADS);
    // The corners are already in clip space: vertexStage passes gl_Vertex on without a matrix, so
    // -1 to 1 covers the whole 256 by 256 viewport and pixel (128, 128) lies inside the quad.
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
    // Leaves no program current, so a caller that sets uniforms on a program must make it current
    // itself.
    glStateCache.useProgram(0);
    return KyTest::readPixel(128, 128);
}

// ---- The program files of a production: stages, includes and a patch ----

class ProgramFileOnDisk : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        std::filesystem::create_directories(dir.path() / "shaders" / "lib");
        // An entry is a stage letter and a quoted path taken relative to the program file's own
        // directory; # starts a comment, also behind an entry. The files share time 1000, so that
        // later writes at 2000 and 3000 count as newer.
        dir.write("shaders/quad.mf", "# the quad\nv \"quad-v.glsl\" # vertex\nf \"quad-f.glsl\"\n",
                  1000);
        dir.write("shaders/quad-v.glsl", vertexStage, 1000);
        // Has one place of each patch kind. Unpatched, the insert adds nothing and the lines
        // between #replace and #endpatch stay, so the quad is red. The include is found relative
        // to this file, in shaders/lib.
        dir.write("shaders/quad-f.glsl",
                  "#version 120\n"
                  "#include \"lib/colors.glsl\"\n"
                  "#insert \"declarations\"\n"
                  "void main() {\n"
                  "#replace \"color\"\n"
                  "    gl_FragColor = red();\n"
                  "#endpatch\n"
                  "}\n",
                  1000);
        dir.write("shaders/lib/colors.glsl", "vec4 red() { return vec4(1.0, 0.0, 0.0, 1.0); }",
                  1000);
        // Both blocks must take effect together: the replaced line uses tint, which only the
        // inserted declaration provides.
        dir.write("tint.patch", "#insert \"declarations\"\n"
                                "uniform vec4 tint;\n"
                                "#endpatch\n"
                                "#replace \"color\"\n"
                                "    gl_FragColor = tint;\n"
                                "#endpatch\n");
        programFile = dir.file("shaders/quad.mf");
    }

    ScratchDirectory dir;
    Kyen::DirectFileSystem host;
    // Kept as a string because the loader takes a const char* and the tests pass it again and
    // again.
    std::string programFile;
};

TEST_F(ProgramFileOnDisk, LinksAndDrawsWithThePatchApplied) {
    auto plain = Program::load(programFile.c_str(), false, false, &host);
    ASSERT_TRUE(plain);
    // The stages come in the order of their entries in the program file, vertex first.
    ASSERT_EQ(plain->shaders().size(), 2u);
    EXPECT_EQ(plain->shaders()[0]->type(), GLenum(GL_VERTEX_SHADER));
    EXPECT_EQ(plain->shaders()[1]->type(), GLenum(GL_FRAGMENT_SHADER));
    EXPECT_EQ(drawQuadWith(*plain), (Rgba8{255, 0, 0, 255}));

    Ky::ShaderPatch patch;
    patch.load(dir.file("tint.patch").c_str(), &host);
    auto patched = Program::loadPatched(programFile.c_str(), &patch, true, true, &host);
    ASSERT_TRUE(patched);
    const GLint tint = patched->uniformLocation("tint", true);
    // A uniform has a location only when the linked program really uses it, so this already shows
    // that both patch blocks reached the compiled text.
    ASSERT_GE(tint, 0);
    // glUniform4f writes to the current program, so the program is bound first. The value stays
    // with the program object, so it survives the unbinding and binding again in drawQuadWith.
    glStateCache.useProgram(patched->id());
    glUniform4f(tint, 0.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(drawQuadWith(*patched), (Rgba8{0, 255, 0, 255}));
}

TEST_F(ProgramFileOnDisk, WithoutAFileSystemTheProcessWideOneReads) {
    // The process-wide file system is the host's files unless a front end replaced it.
    auto program = Program::load(programFile.c_str(), false, false, nullptr);
    ASSERT_TRUE(program);
    EXPECT_EQ(drawQuadWith(*program), (Rgba8{255, 0, 0, 255}));
}

TEST_F(ProgramFileOnDisk, TheCacheServesUnchangedFilesAndLinksChangedOnes) {
    auto first = Program::load(programFile.c_str(), true, true, &host);
    ASSERT_TRUE(first);
    EXPECT_STREQ(first->key().name.text(), programFile.c_str());
    EXPECT_EQ(first->key().time, host.modifiedTime(programFile.c_str()));
    {
        KyTest::GlCallCounter counter;
        // Compares shared pointers, so equality means the very same program object, not merely an
        // equal one.
        EXPECT_EQ(Program::load(programFile.c_str(), true, true, &host), first);
        // The counter starts after the first load, so zero here means the second load neither
        // linked nor compiled anything.
        EXPECT_EQ(counter.count("glLinkProgram"), 0u);
        EXPECT_EQ(counter.count("glCompileShader"), 0u);
    }
    EXPECT_EQ(Program::findCached(programFile.c_str(), first->key().time), first);

    // A stage's include changes: a new program and a new fragment stage, the same vertex stage.
    dir.write("shaders/lib/colors.glsl", "vec4 red() { return vec4(0.5, 0.0, 0.0, 1.0); }", 2000);
    auto second = Program::load(programFile.c_str(), true, true, &host);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    // A program's key time is the newest among its files, includes too: quad.mf and the stages are
    // still at 1000, and colors.glsl at 2000 decides.
    EXPECT_EQ(second->key().time, host.modifiedTime(dir.file("shaders/lib/colors.glsl").c_str()));
    // Stages are cached on their own. Nothing the vertex stage reads has changed, so the new
    // program shares the old shader object; the fragment stage includes colors.glsl and is
    // compiled anew.
    EXPECT_EQ(second->shaders()[0], first->shaders()[0]);
    EXPECT_NE(second->shaders()[1], first->shaders()[1]);
    // 0.5 times 255 is 127.5, which is stored as 128.
    EXPECT_EQ(drawQuadWith(*second), (Rgba8{128, 0, 0, 255}));

    // The program file itself changes.
    dir.write("shaders/quad.mf", "v \"quad-v.glsl\" f \"quad-f.glsl\"", 3000);
    auto third = Program::load(programFile.c_str(), true, true, &host);
    EXPECT_NE(third, second);
    EXPECT_EQ(Program::load(programFile.c_str(), true, true, &host), third);

    clearShaderCaches();
    // The variable third still holds the old program, so its address cannot be reused and a
    // different pointer proves a new object.
    EXPECT_NE(Program::load(programFile.c_str(), true, true, &host), third)
        << "after a clear every load links again";
}

// ---- Loader errors and edge cases, on files in memory ----

TEST_F(ProgramTest, LoaderErrorsNameTheFile) {
    fs.write("p/frag.glsl", whiteStage);
    fs.write("p/bad.glsl", "#version 120\nvoid main() { gl_FragColor = nonsense; }\n");
    // The x is no stage letter, and the error comes from parsing: frag.glsl exists, so the first
    // entry gives no reason to fail.
    fs.write("p/syntax.mf", "v \"frag.glsl\" x");
    fs.write("p/comments.mf", "# only a comment\n");
    fs.write("p/empty.mf", "");
    fs.write("p/missing-stage.mf", "f \"gone.glsl\"");
    fs.write("p/empty-path.mf", "f \"\"");
    fs.write("p/frag2.glsl", whiteStage);
    // Each file compiles by itself; the two definitions of main clash only at link time, which
    // gives an error from the linker rather than from a stage.
    fs.write("p/two-mains.mf", "f \"frag.glsl\" f \"frag2.glsl\"");
    const struct {
        const char* file;
        std::string error;
    } cases[] = {
        {"p/none.mf", "p/none.mf: failed to read"},
        {"p/syntax.mf", "p/syntax.mf: syntax error"},
        {"p/comments.mf", "p/comments.mf: no shader entries"},
        {"p/empty.mf", "p/empty.mf: no shader entries"},
        {"p/missing-stage.mf", "p/gone.glsl: failed to read"},
        {"p/empty-path.mf", "p/: failed to read"},
    };
    // Each case runs without and with caching, since both ways must report the same text. A
    // missing stage is reported under its own path, p/gone.glsl, not under that of the program
    // file.
    for (const auto& c : cases) {
        EXPECT_EQ(errorOf([&] { Program::load(c.file, false, false, &fs); }), c.error) << c.file;
        EXPECT_EQ(errorOf([&] { Program::load(c.file, true, true, &fs); }), c.error) << c.file;
    }
    EXPECT_EQ(errorOf([&] { Program::load(nullptr, true, true, &fs); }), "NULL filename");
    EXPECT_EQ(
        errorOf([&] { Program::fromShaderFile(GL_FRAGMENT_SHADER, nullptr, true, true, &fs); }),
        "NULL filename");
    // The empty path in p/empty-path.mf resolves to the directory p/ itself. The load has to fail
    // before an open is tried, because opening a directory may succeed on some hosts.
    for (const std::string& name : fs.opened)
        EXPECT_NE(name, "p/") << "a directory is never opened";

    const std::string linkError =
        errorOf([&] { Program::load("p/two-mains.mf", true, true, &fs); });
    // rfind with position 0 can match only at the start, so this asks whether the message begins
    // with the program file's name.
    EXPECT_EQ(linkError.rfind("p/two-mains.mf: ", 0), 0u) << linkError;
    EXPECT_GT(linkError.size(), std::string("p/two-mains.mf: ").size()) << "the driver's log";

    // A good vertex stage before the bad one (the fragment stage as a vertex stage would fail
    // too, unless the driver skips compiling a source it has compiled before).
    fs.write("p/vert.glsl", vertexStage);
    fs.write("p/bad.mf", "v \"vert.glsl\"\nf \"bad.glsl\"");
    // errorOf would keep only the message; catching the exact type gives access to fileName().
    try {
        Program::load("p/bad.mf", true, true, &fs);
        FAIL() << "no exception";
    } catch (const Shader::CompileError& error) {
        EXPECT_STREQ(error.fileName(), "p/bad.glsl") << "a stage's error passes unchanged";
    }
    EXPECT_TRUE(Ky::programCache().empty()) << "a failed load caches nothing";
}

TEST_F(ProgramTest, StagesWithoutTextAreLeftOut) {
    fs.write("p/empty.glsl", "");
    fs.write("p/frag.glsl", whiteStage);
    // The capital F is accepted as a fragment entry too. The empty vertex file adds no shader, so
    // the one fragment stage ends up at index 0 and the program links without a vertex stage.
    fs.write("p/p.kyf", "v \"empty.glsl\"\nF \"frag.glsl\"");
    auto program = Program::load("p/p.kyf", false, true, &fs);
    ASSERT_TRUE(program);
    ASSERT_EQ(program->shaders().size(), 1u);
    EXPECT_EQ(program->shaders()[0]->type(), GLenum(GL_FRAGMENT_SHADER));
    EXPECT_EQ(program->get(GL_LINK_STATUS), GL_TRUE);
}

TEST_F(ProgramTest, PatchedLoadsCacheOnlyUnderANamedPatch) {
    // The three files get different times, 5, 6 and 4, so that the key shows which one was used:
    // the newest, 6, from f.glsl.
    fs.write("p/v.glsl", vertexStage, 5);
    fs.write("p/f.glsl",
             "#version 120\nvoid main() {\n#insert \"x\"\ngl_FragColor = vec4(1.0);\n}\n", 6);
    fs.write("p/p.mf", "v \"v.glsl\" f \"f.glsl\"", 4);

    Ky::ShaderPatch empty;
    auto plain = Program::loadPatched("p/p.mf", &empty, true, true, &fs);
    EXPECT_STREQ(plain->key().name.text(), "p/p.mf") << "an empty patch caches like load";
    EXPECT_EQ(plain->key().time, 6);

    Ky::ShaderPatch patch;
    patch.parse("#insert \"x\"\ngl_FragColor = vec4(0.5);\n#endpatch\n");
    auto unnamed = Program::loadPatched("p/p.mf", &patch, true, true, &fs);
    EXPECT_STREQ(unnamed->key().name.text(), "");
    // The one entry is the plain program from above. A patch without a name has nothing to tell
    // its results apart by, so neither program nor stages may enter a cache under the unpatched
    // key.
    EXPECT_EQ(Ky::programCache().size(), 1u);
    EXPECT_FALSE(unnamed->shaders()[1]->key()) << "nor are its stages cached";

    patch.name = "half";
    // Newer than each file, so the patch's time decides the key: the maximum of 4, 5, 6 and 9 is
    // 9.
    patch.time = 9;
    // This overload takes the patch and file system by reference; the pointer form below must find
    // the same cached program.
    auto named = Program::loadPatched("p/p.mf", patch, true, true, fs);
    EXPECT_STREQ(named->key().name.text(), "p/p.mf:half");
    EXPECT_EQ(named->key().time, 9);
    EXPECT_EQ(Program::loadPatched("p/p.mf", &patch, true, true, &fs), named);
    EXPECT_STREQ(named->shaders()[1]->key()->name.text(), "p/f.glsl:half");
    // The vertex file has time 5 and no patch places, yet its key also takes the patch's time 9.
    EXPECT_EQ(named->shaders()[0]->key()->time, 9);
}

TEST_F(ProgramTest, ProgramOfOneStageFileIsKeyedByThatFilesOwnTime) {
    fs.write("p/f.glsl", "#version 120\n#include \"lib.glsl\"\n", 3);
    fs.write("p/lib.glsl", "void main() { gl_FragColor = vec4(1.0); }", 8);
    auto program = Program::fromShaderFile(GL_FRAGMENT_SHADER, "p/f.glsl", true, true, &fs);
    ASSERT_TRUE(program);
    // The include has time 8, but the key keeps the 3 of p/f.glsl. This differs from
    // Program::load, where a newer include raises the program's time.
    EXPECT_EQ(program->key().time, 3);
    EXPECT_EQ(program->shaders().size(), 1u);
    EXPECT_EQ(Program::fromShaderFile(GL_FRAGMENT_SHADER, "p/f.glsl", true, true, &fs), program);

    Ky::ShaderPatch patch;
    // The file has no place called unused, so the stray x never reaches the compiler, where it
    // would be an error. The patch still changes the key's name.
    patch.parse("#insert \"unused\"\nx\n#endpatch\n");
    patch.name = "p";
    patch.time = 2;
    auto patched = Program::fromShaderFile(GL_FRAGMENT_SHADER, "p/f.glsl", &patch, true, true, &fs);
    EXPECT_STREQ(patched->key().name.text(), "p/f.glsl:p");
    EXPECT_EQ(patched->key().time, 3);
}

// ---- Programs built from shaders ----

std::shared_ptr<Shader> compiled(GLenum type, const char* text) {
    auto shader = Shader::create(type);
    shader->setSource(text);
    shader->compile();
    return shader;
}

TEST_F(ProgramTest, LinkProgramOverASequenceOfShaders) {
    // A range without elements is an error, unlike the range below that holds only a null pointer:
    // that one yields a program with no shaders.
    EXPECT_EQ(errorOf([] {
                  std::vector<std::shared_ptr<Shader>> none;
                  Ky::linkProgram(none.begin(), none.end());
              }),
              "no shaders to link");

    const std::array<std::shared_ptr<Shader>, 3> stages = {
        compiled(GL_VERTEX_SHADER, vertexStage), nullptr, compiled(GL_FRAGMENT_SHADER, whiteStage)};
    auto program = Ky::linkProgram(stages.begin(), stages.end());
    ASSERT_TRUE(program);
    EXPECT_EQ(program->shaders().size(), 2u) << "empty entries are skipped";
    EXPECT_EQ(drawQuadWith(*program), (Rgba8{255, 255, 255, 255}));

    const std::shared_ptr<Shader> nothing[] = {nullptr};
    auto empty = Ky::linkProgram(std::begin(nothing), std::end(nothing));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->shaders().empty());

    const std::shared_ptr<Shader> clash[] = {compiled(GL_FRAGMENT_SHADER, whiteStage),
                                             compiled(GL_FRAGMENT_SHADER, whiteStage)};
    // The text comes from the driver and varies, so only its presence is checked.
    EXPECT_NE(errorOf([&] { Ky::linkProgram(std::begin(clash), std::end(clash)); }), "");
}

TEST_F(ProgramTest, CreateFromCopiesTheStagesAndLinks) {
    auto source = Program::create();
    source->addShader(compiled(GL_VERTEX_SHADER, vertexStage));
    source->addShader(nullptr);
    source->addShader(compiled(GL_FRAGMENT_SHADER, whiteStage));
    source->link();
    auto copy = Program::createFrom(*source);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->id(), source->id());
    // Equal vectors of shared pointers: the copy attaches the same shader objects and compiles
    // nothing again, while having a GL program of its own.
    EXPECT_EQ(copy->shaders(), source->shaders());
    EXPECT_EQ(copy->get(GL_LINK_STATUS), GL_TRUE);
    EXPECT_TRUE(copy->validate());

    copy->detachAll();
    EXPECT_TRUE(copy->shaders().empty());
    // Asks GL itself, so the shaders are detached there and not just dropped from the wrapper's
    // list.
    EXPECT_EQ(copy->get(GL_ATTACHED_SHADERS), 0);
}

TEST_F(ProgramTest, LocationsAreCachedByNameWhenAsked) {
    auto program = Program::create();
    program->addShader(compiled(GL_VERTEX_SHADER,
                                "#version 120\nattribute vec4 a_position;\nuniform vec4 u_offset;\n"
                                "void main() { gl_Position = a_position + u_offset; }\n"));
    // A binding takes effect at the next link, so it has to come before link(); set afterwards,
    // the attribute would keep the location the linker chose.
    program->bindAttribLocation(3, "a_position");
    program->link();

    KyTest::GlCallCounter counter;
    EXPECT_EQ(program->attribLocation("a_position", true), 3);
    EXPECT_EQ(program->attribLocation("a_position", true), 3);
    EXPECT_EQ(program->attribLocation("a_missing", true), -1);
    EXPECT_EQ(program->attribLocation("a_missing", true), -1);
    // Four cached lookups, two names, two GL calls: the answer -1 is remembered as well, so a
    // missing name is not asked for again.
    EXPECT_EQ(counter.count("glGetAttribLocation"), 2u) << "one question per name";
    EXPECT_EQ(program->attribLocation("a_position", false), 3);
    EXPECT_EQ(counter.count("glGetAttribLocation"), 3u) << "uncached asks every time";

    const std::string name = "u_offset";
    const GLint offset = program->uniformLocation(name.c_str(), true);
    EXPECT_GE(offset, 0);
    // A temporary string at another address finds the entry stored through name, so the lookup
    // goes by text and not by pointer.
    EXPECT_EQ(program->uniformLocation(std::string("u_offset").c_str(), true), offset)
        << "the stored name is a copy, not the caller's text";
    EXPECT_EQ(counter.count("glGetUniformLocation"), 1u);

    EXPECT_GE(program->get(GL_ACTIVE_UNIFORMS), 1);
    char buffer[32] = {};
    int length = 0, size = 0;
    GLenum type = 0;
    // The program has a single active uniform and a single active attribute, so index 0 names each
    // without a search.
    program->activeUniform(0, sizeof buffer, &length, &size, &type, buffer);
    EXPECT_STREQ(buffer, "u_offset");
    EXPECT_EQ(type, GLenum(GL_FLOAT_VEC4));
    program->activeAttrib(0, sizeof buffer, &length, &size, &type, buffer);
    EXPECT_STREQ(buffer, "a_position");
}

TEST_F(ProgramTest, SlotsMapCodesToLocations) {
    auto program = Program::create();
    program->addShader(compiled(GL_FRAGMENT_SHADER,
                                "#version 120\nuniform vec4 u_a;\nuniform vec4 u_b;\n"
                                "void main() { gl_FragColor = u_a + u_b; }\n"));
    program->addShader(compiled(GL_VERTEX_SHADER, "#version 120\nattribute vec4 a_p;\n"
                                                  "void main() { gl_Position = a_p; }\n"));
    program->link();

    const GLint a = program->addUniformSlot("u_a", 5);
    EXPECT_GE(a, 0);
    EXPECT_EQ(program->addUniformSlot("u_missing", 6), -1);
    // A name without a location returns -1 and adds no slot, so only u_a is stored.
    EXPECT_EQ(program->uniformSlots().size(), 1u);
    EXPECT_EQ(program->uniformSlot(5), a);
    EXPECT_EQ(program->uniformSlot(6), -1);

    const GLint b = program->uniformLocation("u_b", false);
    program->uniformSlots().push_back({9, b});
    // The locations 77 and 99 are made up and never passed to GL. The keys now stand as 5, 9, 1,
    // 5, unsorted and with 5 twice.
    program->uniformSlots().push_back({1, 77});
    program->uniformSlots().push_back({5, 99});
    EXPECT_EQ(program->uniformSlot(5), a) << "the first slot of a key";
    program->sortUniformSlots();
    // Plain sorting is by descending key, 9, 5, 5, 1; the ascending variant below gives 1, 5, 5,
    // 9. The order of the two equal keys is left unchecked.
    EXPECT_EQ(program->uniformSlots().front().key, 9);
    EXPECT_EQ(program->uniformSlots().back().key, 1);
    program->sortUniformSlotsAscending();
    EXPECT_EQ(program->uniformSlots().front().key, 1);
    EXPECT_EQ(program->uniformSlots().back().key, 9);

    const GLint p = program->addAttribSlot("a_p", 2);
    EXPECT_GE(p, 0);
    EXPECT_EQ(program->addAttribSlot("a_missing", 3), -1);
    EXPECT_EQ(program->attribSlot(2), p);
    EXPECT_EQ(program->attribSlot(3), -1);
    EXPECT_EQ(program->attribSlots().size(), 1u);
}

TEST_F(ProgramTest, CacheAsAndFindCached) {
    fs.write("p/f.glsl", whiteStage, 4);
    fs.write("p/p.mf", "f \"f.glsl\"", 4);
    // The first flag alone is enough to enter the program in the program cache. Both files have
    // time 4, so that is its key time.
    auto loaded = Program::load("p/p.mf", true, false, &fs);
    EXPECT_FALSE(Program::findCached("p/p.mf")) << "load keys carry file times";
    EXPECT_EQ(Program::findCached("p/p.mf", 4), loaded);

    loaded->cacheAs("mine");
    // cacheAs moves the program: the entry under the old key goes away when the new one is made. A
    // null name removes it altogether and resets the key to an empty name and time 0.
    EXPECT_FALSE(Program::findCached("p/p.mf", 4));
    EXPECT_EQ(Program::findCached("mine"), loaded);
    loaded->cacheAs(nullptr);
    EXPECT_FALSE(Program::findCached("mine"));
    EXPECT_STREQ(loaded->key().name.text(), "");
    EXPECT_EQ(loaded->key().time, 0);

    auto made = Program::create(Ky::CacheKey("made", 3));
    EXPECT_STREQ(made->key().name.text(), "made");
    EXPECT_FALSE(Program::findCached("made", 3)) << "create does not enter the cache";
}

TEST_F(ProgramTest, DeletionUnbindsACurrentProgram) {
    auto program = Program::create();
    program->link();
    // The id is kept aside, since the wrapper is gone by the time GL is asked about it.
    const GLuint id = program->id();
    glStateCache.useProgram(id);
    // Drops the only reference and so deletes the program. GL merely marks a current program for
    // deletion and keeps it alive until it is unbound, so glIsProgram below can be false only if
    // the unbinding happened too.
    program.reset();
    EXPECT_EQ(glStateCache.program, 0u);
    // Starts at -1 so that a query which writes nothing cannot pass for the expected 0.
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
    EXPECT_FALSE(glIsProgram(id));
}

} // namespace

} // namespace program_test
