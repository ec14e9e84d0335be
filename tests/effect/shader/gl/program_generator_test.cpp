/*
 * Drives ProgramGenerator over stage files held in memory and checks which program comes back, the
 * name it is cached under and what is logged. A request's options and lights become a key text;
 * the model picks a vertex and a fragment file, which are compiled, linked and, when asked, cached
 * under the model's name followed by the key. Many checks compare pointers: the same pointer means
 * a cache hit, a different one a new link. The caches outlive a test, so the fixture empties them
 * before and after each one.
 */
#include "effect/shader/program_generator.h"

#include "effect/shader/program_key.h"
#include "effect/shader/shader_bank.h"
#include "gfx/binding/gl_api.h"
#include "gfx/shaders/program.h"
#include "gfx/shaders/shader.h"
#include "gfx/shaders/shader_cache_maps.h"
#include "gfx/shaders/shader_caches.h"
#include "gfx/shaders/shader_patch.h"
#include "tests/effect/shader/gl/linked_program.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/scoped_log_capture.h"
#include "tests/support/stand_in_bank_stages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace program_generator_test {

namespace {

using namespace Kyed::Effect::ShaderBank;
using Kyed::Effect::Util::ScenePrograms;

std::string keyOf(const Options& options, const LightSetup& lights) {
    return programKey(options, lights).text;
}

// Keeps the order of the slot table, so comparisons with a literal list check the order of the
// codes as well as their presence.
std::vector<std::int32_t> uniformCodes(const Ky::Program& program) {
    std::vector<std::int32_t> codes;
    for (const Ky::Program::Slot& slot : program.uniformSlots())
        codes.push_back(slot.key);
    return codes;
}

// The name a program's stage i is cached under.
std::string stageName(const Ky::Program& program, std::size_t i) {
    // A stage without a cache key gives an empty name, so the caller's comparison fails instead of
    // dereferencing nothing. at() throws when the program was linked from fewer stages than the
    // caller expects.
    const auto& key = program.shaders().at(i)->key();
    return key ? key->name.text() : "";
}

// The worked example's request: Phong with a texture, a shadowed directional light in slot 0 and
// a specular point light in slot 1.
struct Request {
    Options options{Phong, Options::Diffuse | Options::Specular | Options::Texture};
    LightSetup lights;

    Request() {
        lights[0] = {LightDesc::Directional, LightDesc::Shadow, 1};
        lights[1] = {LightDesc::Point, LightDesc::SpecularLight, 0};
    }
};

// Each test starts and ends with empty caches, over the stand-in stages.
class ProgramGeneratorTest : public KyTest::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // A program left over from another test would answer an equal request without reading this
        // test's stage files.
        clearShaderCaches();
        KyTest::writeStandInBankStages(stages);
    }
    void TearDown() override { clearShaderCaches(); }

    KyTest::MemoryFileSystem stages;
    // Keeps the address of stages, which is declared first and so outlives the generator. Files
    // are read when a program is requested, which lets SetUp and the test bodies write or replace
    // them after this is constructed.
    ProgramGenerator generator{&stages};
    Request request;
};

TEST_F(ProgramGeneratorTest, EqualRequestsReturnOneProgramBoundToTheBankCodes) {
    ScopedLogCapture log;
    // The null argument means no patch, and the final true asks for the program cache to be
    // searched and filled.
    const auto program = generator.getProgram(request.options, request.lights, nullptr, true);
    ASSERT_TRUE(program);
    EXPECT_NE(program->id(), 0u);
    EXPECT_EQ(generator.getProgram(request.options, request.lights, nullptr, true), program);
    // The second argument is the time stored with the entry: 0 without a patch, the patch's time
    // with one.
    EXPECT_EQ(
        Ky::Program::findCached(("sb/phong" + keyOf(request.options, request.lights)).c_str(), 0),
        program);
    // The prologue reached the stages: front colour, texture, the combined matrix and the
    // colours of lights 0 and 1.
    EXPECT_EQ(uniformCodes(*program), (std::vector<std::int32_t>{0, 8, 38, 171, 172}));
    ASSERT_EQ(program->attribSlots().size(), 2u);
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(ProgramGeneratorTest, EveryKeyByteMakesItsOwnProgram) {
    const auto program = generator.getProgram(request.options, request.lights, nullptr, true);
    Request blur;
    blur.lights[0].depthBlur = 2;
    Request ignoredBit;
    // Adds one bit and keeps the others. The key covers the whole flag word, so even this
    // difference has to miss the cache.
    ignoredBit.options.setFlags(ignoredBit.options.flags | 0x40000000u);
    for (const Request* other : {&blur, &ignoredBit}) {
        const auto made = generator.getProgram(other->options, other->lights, nullptr, true);
        EXPECT_NE(made, program);
        // Asking again shows that the variant was stored under its own key and not merely rebuilt
        // because the lookup missed.
        EXPECT_EQ(generator.getProgram(other->options, other->lights, nullptr, true), made);
    }
}

TEST_F(ProgramGeneratorTest, WithoutTheCacheStagesAreRelinkedNotRecompiled) {
    const auto first = generator.getProgram(request.options, request.lights, nullptr, false);
    const auto second = generator.getProgram(request.options, request.lights, nullptr, false);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    // The shader lists hold shared pointers, so equality means the very same stage objects.
    // Turning the program cache off does not turn off the stage caches.
    EXPECT_EQ(first->shaders(), second->shaders());
    const std::string key = keyOf(request.options, request.lights);
    // The key follows the file name because one file compiles to different stages under different
    // prologues.
    EXPECT_EQ(stageName(*first, 0), "sb/phong-v.glsl" + key);
    EXPECT_EQ(stageName(*first, 1), "sb/phong-f.glsl" + key);
    EXPECT_TRUE(Ky::programCache().empty());
}

TEST_F(ProgramGeneratorTest, ScenePassesUseTheirModelsFiles) {
    request.options.setModel(ColorMap);
    // Two-sided drawing changes only the fragment file of the colour map, to the -2s one. The
    // vertex file is the one Phong uses.
    request.options.setTwoSided(true);
    const ScenePrograms programs =
        generator.scenePrograms(request.options, request.lights, true, nullptr);
    ASSERT_TRUE(programs.isValid());
    struct Expected {
        // A reference into programs, so the table must not outlive that object.
        const std::shared_ptr<Ky::Program>& program;
        std::int32_t model;
        const char* vertex;
        const char* fragment;
    };
    const Expected expected[] = {
        {programs.main, ColorMap, "sb/phong-v.glsl", "sb/colormap-2s-f.glsl"},
        {programs.depth, Depth, "sb/depth-v.glsl", "sb/depth-f.glsl"},
        {programs.perspectiveVariance, PerspectiveVariance, "sb/variance-perspex-v.glsl",
         "sb/variance-perspex-f.glsl"},
        {programs.orthographicVariance, OrthographicVariance, "sb/variance-ortho-v.glsl",
         "sb/variance-ortho-f.glsl"},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.model);
        // Each pass is keyed by the request's own options with only the model swapped, so the
        // expected key is rebuilt for each row.
        Options options = request.options;
        options.setModel(e.model);
        const std::string key = keyOf(options, request.lights);
        EXPECT_EQ(stageName(*e.program, 0), e.vertex + key);
        EXPECT_EQ(stageName(*e.program, 1), e.fragment + key);
    }
    // The shadow passes get no light lines: only the lit program binds light colours.
    EXPECT_EQ(uniformCodes(*programs.depth), (std::vector<std::int32_t>{0, 8, 38}));
    EXPECT_EQ(generator.scenePrograms(request.options, request.lights, true, nullptr).main,
              programs.main);
}

TEST_F(ProgramGeneratorTest, ModelsOutsideTheBankGiveNoProgram) {
    ScopedLogCapture log;
    // One value below the bank's models and one above them. Both give a null program without an
    // exception or a log message.
    for (const std::int32_t model : {-1, 6}) {
        request.options.setModel(model);
        EXPECT_EQ(generator.getProgram(request.options, request.lights, nullptr, true), nullptr);
        // The free function takes its patch by reference, so an empty patch stands where the
        // member function is given null.
        EXPECT_EQ(getProgram(request.options, request.lights, Ky::ShaderPatch(), true), nullptr);
    }
    EXPECT_TRUE(log.messages().empty());
    // No file was opened, so the generator rejects the model before it looks for any stage.
    EXPECT_TRUE(stages.opened.empty());
}

TEST_F(ProgramGeneratorTest, NamedPatchesKeyTheCacheUnnamedOnesSkipIt) {
    Ky::ShaderPatch named;
    // The inserted text is only a GLSL comment, so the patched stages still compile. Parsing sets
    // neither name nor time; both are assigned by hand below.
    named.parse("#insert \"extra\"\n// patched\n#endpatch\n");
    named.name = "patch/a.glsl";
    named.time = 42;
    const auto patched = generator.getProgram(request.options, request.lights, &named, true);
    // A colon and the patch's name extend the key, for the program and for its stages alike. The
    // patch's time is not part of the text but is passed beside it to the lookup.
    const std::string key = keyOf(request.options, request.lights) + ":patch/a.glsl";
    EXPECT_EQ(Ky::Program::findCached(("sb/phong" + key).c_str(), 42), patched);
    EXPECT_EQ(Ky::Shader::findCached(GL_VERTEX_SHADER, ("sb/phong-v.glsl" + key).c_str(), 42),
              patched->shaders().at(0));
    EXPECT_EQ(generator.getProgram(request.options, request.lights, &named, true), patched);

    Ky::ShaderPatch unnamed = named;
    // The parsed text and the time stay; only the name goes. Without a name the cache could not
    // tell this patch from another, so neither the program nor its stages may be stored or found
    // there.
    unnamed.name.clear();
    // Counted after the named requests, so any growth comes from the unnamed ones.
    const std::size_t cachedPrograms = Ky::programCache().size();
    const std::size_t cachedStages = Ky::vertexShaderCache().size();
    const auto first = generator.getProgram(request.options, request.lights, &unnamed, true);
    const auto second = generator.getProgram(request.options, request.lights, &unnamed, true);
    EXPECT_NE(first, second);
    EXPECT_NE(first->shaders().at(0), second->shaders().at(0));
    EXPECT_EQ(Ky::programCache().size(), cachedPrograms);
    EXPECT_EQ(Ky::vertexShaderCache().size(), cachedStages);

    // This patch has no name either, yet it is cached: a patch without content counts as no patch,
    // and both calls return one program.
    const Ky::ShaderPatch empty;
    EXPECT_EQ(generator.getProgram(request.options, request.lights, &empty, true),
              generator.getProgram(request.options, request.lights, nullptr, true));
}

TEST_F(ProgramGeneratorTest, AStageThatFailsIsLoggedAndTriedAgain) {
    // Replaces the good file from SetUp with one that uses an undeclared identifier, which fails
    // at compile time.
    stages.write("sb/phong-f.glsl", "#version 120\nvoid main() { gl_FragColor = nope; }\n");
    ScopedLogCapture log;
    const auto program = generator.getProgram(request.options, request.lights, nullptr, false);
    ASSERT_TRUE(program);
    // One failed stage does not fail the request: the program is linked from what remains, and the
    // result is still not null.
    EXPECT_EQ(program->shaders().size(), 1u) << "linked from the vertex stage alone";
    const std::vector<std::string> messages = log.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "") << "the compile error's further text";
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
    EXPECT_EQ(messages[1].rfind("shaderbank: loadShader: sb/phong-f.glsl: ", 0), 0u) << messages[1];
    // The driver's own text follows the head. Its wording differs between drivers, so only its
    // presence is checked.
    EXPECT_GT(messages[1].size(), std::string("shaderbank: loadShader: sb/phong-f.glsl: ").size());

    // With the good file back, the same request gets both stages, so the failed compile was not
    // remembered.
    KyTest::writeStandInBankStages(stages);
    EXPECT_EQ(
        generator.getProgram(request.options, request.lights, nullptr, false)->shaders().size(),
        2u);
}

TEST_F(ProgramGeneratorTest, AStageThatDoesNotCompileIsLoggedUnderItsEscapedName) {
    // In the second name the newline must be logged as \x0A and the escape byte as \x1B, which
    // keeps the message on one line. The hexadecimal escape in the literal ends at the hyphen, as
    // that is not a hexadecimal digit.
    const struct {
        const char* name;
        const char* logged;
    } cases[] = {{"sb/broken-f.glsl", "sb/broken-f.glsl"},
                 {"sb/bro\nken\x1B-f.glsl", "sb/bro\\x0Aken\\x1B-f.glsl"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        stages.write(c.name, "#version 120\nvoid main() { gl_FragColor = nope; }\n");
        ScopedLogCapture log;
        // A failed compile is reported by a null result and the log, not by an exception.
        EXPECT_EQ(generator.loadShader(GL_FRAGMENT_SHADER, nullptr, c.name, nullptr, nullptr, -1),
                  nullptr);
        const std::vector<std::string> messages = log.messages();
        ASSERT_EQ(messages.size(), 2u);
        const std::string head = "shaderbank: loadShader: " + std::string(c.logged) + ": ";
        EXPECT_EQ(messages[1].rfind(head, 0), 0u) << messages[1];
    }
}

TEST_F(ProgramGeneratorTest, UnreadableAndMissingStages) {
    KyTest::MemoryFileSystem vertexOnly;
    vertexOnly.write("sb/gouraud-v.glsl", KyTest::standInVertexStage);
    const ProgramGenerator partial(&vertexOnly);
    request.options.setModel(Gouraud);
    ScopedLogCapture log;
    const auto program = partial.getProgram(request.options, request.lights, nullptr, true);
    ASSERT_TRUE(program);
    // A file that cannot be read gives a single message, where a failed compile gives two.
    EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                  "shaderbank: loadShader: sb/gouraud-f.glsl: failed to read"}));

    KyTest::MemoryFileSystem nothing;
    const ProgramGenerator none(&nothing);
    request.options.setModel(Depth);
    // One missing stage is tolerated, but with both missing there is nothing to link and the
    // request throws.
    EXPECT_THROW(none.getProgram(request.options, request.lights, nullptr, true),
                 std::runtime_error);
    // One message from the Gouraud request and one for each of the two depth stages: 1 + 2 = 3.
    EXPECT_EQ(log.messages().size(), 3u);
    EXPECT_EQ(Ky::programCache().size(), 1u) << "only the Gouraud program";
}

TEST_F(ProgramGeneratorTest, ALinkFailurePassesOnAndCachesNothing) {
    // Valid GLSL that compiles, but it has no main, so the error appears only at link time.
    stages.write("sb/phong-v.glsl", "#version 120\nvoid helper() {}\n");
    EXPECT_THROW(generator.getProgram(request.options, request.lights, nullptr, true),
                 std::runtime_error);
    EXPECT_TRUE(Ky::programCache().empty());
}

TEST_F(ProgramGeneratorTest, ShutdownReleasesTheBanksProgramsAndStagesOnly) {
    // Weak pointers watch the objects without owning them. The returned shared pointer is a
    // temporary, so from here on the cache alone keeps the program alive.
    std::weak_ptr<Ky::Program> bankProgram =
        generator.getProgram(request.options, request.lights, nullptr, true);
    std::weak_ptr<Ky::Shader> bankStage = bankProgram.lock()->shaders().at(0);
    // Copied out as a number because the object cannot be asked for it once shutdown has released
    // it.
    const std::uint32_t bankId = bankProgram.lock()->id();
    const auto other =
        KyTest::linkedProgram("#version 120\nvoid main() { gl_Position = gl_Vertex; }\n",
                              "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n");
    // The name begins like a Phong program's but does not belong to the bank, so releasing
    // everything that starts with "sb/phong" would wrongly take it too.
    other->cacheAs("sb/phong-look-alike", 0);

    shutdown();
    EXPECT_TRUE(bankProgram.expired());
    EXPECT_TRUE(bankStage.expired());
    // The GL object is gone as well, not just its C++ owner.
    EXPECT_EQ(glIsProgram(bankId), GL_FALSE);
    EXPECT_EQ(Ky::Program::findCached("sb/phong-look-alike", 0), other);
    EXPECT_EQ(Ky::programCache().size(), 1u);
    // The surviving program keeps its two stages itself; they have no entry in the stage caches,
    // so both can be empty.
    EXPECT_TRUE(Ky::vertexShaderCache().empty());
    EXPECT_TRUE(Ky::otherShaderCache().empty());
}

} // namespace

} // namespace program_generator_test
