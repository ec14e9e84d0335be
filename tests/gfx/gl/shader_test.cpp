/*
 * Exercises shader objects against a real GL context: how source text reaches the driver, how
 * files are loaded, patched and compiled, and how loaded shaders are shared through the caches.
 * Files live in memory and carry modification times the tests choose, so a cache hit or miss can
 * be forced at will. Results are checked by reading them back from GL, by counting GL calls, or by
 * looking into the caches. Those caches are global and outlive a test, so the fixture empties them
 * both before and after the test body.
 */
#include "gfx/shaders/shader.h"

#include "gfx/binding/gl_api.h"
#include "gfx/shaders/shader_cache_maps.h"
#include "gfx/shaders/shader_caches.h"
#include "gfx/shaders/shader_patch.h"
#include "tests/gfx/feature_pose.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/memory_file_system.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace shader_test {

namespace {

using Ky::Shader;
using KyTest::MemoryFileSystem;

constexpr const char* goodFragment = "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n";
// The undeclared identifier makes compilation fail, and the tests look for its name in the error
// text to show that the driver's own log was passed on.
constexpr const char* badFragment = "#version 120\nvoid main() { gl_FragColor = nonsense; }\n";

class ShaderTest : public KyTest::GlTest {
protected:
    // The base set-up may skip the test, and then the caches are left alone here. Otherwise they
    // are emptied, so that no entry of an earlier test can answer a load in this one.
    void SetUp() override {
        KyTest::GlTest::SetUp();
        if (!IsSkipped())
            clearShaderCaches();
    }
    void TearDown() override { clearShaderCaches(); }

    // Googletest builds a new fixture object for each test, so files written by one test do not
    // exist in the next.
    MemoryFileSystem fs;
};

// The source as the driver holds it.
std::string driverSource(const Shader& shader) {
    // GL counts the terminating null in this length and reports 0 for a shader without source. The
    // buffer therefore gets at least one zero byte, and the function returns an empty string in
    // that case.
    const int length = shader.get(GL_SHADER_SOURCE_LENGTH);
    std::vector<char> text(std::size_t(length > 0 ? length : 1), '\0');
    shader.source(length, nullptr, text.data());
    return text.data();
}

TEST_F(ShaderTest, CompilesTextAndReportsTheDriversLog) {
    auto shader = Shader::create(GL_FRAGMENT_SHADER);
    ASSERT_TRUE(shader);
    EXPECT_EQ(shader->type(), GLenum(GL_FRAGMENT_SHADER));
    EXPECT_NE(shader->id(), 0u);
    EXPECT_FALSE(shader->key());
    shader->setSource(goodFragment);
    EXPECT_NO_THROW(shader->compile());
    EXPECT_EQ(shader->get(GL_COMPILE_STATUS), GL_TRUE);
    int type = 0;
    shader->get(GL_SHADER_TYPE, &type);
    EXPECT_EQ(type, GL_FRAGMENT_SHADER);

    auto broken = Shader::create(GL_FRAGMENT_SHADER);
    broken->setSource(badFragment);
    try {
        broken->compile();
        FAIL() << "no exception";
    } catch (const Shader::CompileError&) {
        // This handler stands before the one for std::runtime_error, so a CompileError would end
        // up here even if it derives from that class.
        FAIL() << "compile raises a plain std::runtime_error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("nonsense"), std::string::npos) << error.what();
    }
}

TEST_F(ShaderTest, EveryPieceReachesTheDriverFollowedByALineBreak) {
    auto shader = Shader::create(GL_FRAGMENT_SHADER);
    // Created after the shader, so the counts below cover only what setting the source does.
    KyTest::GlCallCounter counter;
    shader->setSourcePieces({"#version 120", "void main() {", " gl_FragColor = vec4(1.0); }"});
    ASSERT_EQ(counter.count("glShaderSource"), 1u);
    // args[1] is the count parameter of glShaderSource, the number of strings handed over in the
    // one call.
    EXPECT_EQ(counter.callsOf("glShaderSource")[0].args[1], 6.0) << "three pieces, three breaks";
    EXPECT_EQ(driverSource(*shader), "#version 120\nvoid main() {\n gl_FragColor = vec4(1.0); }\n");
    EXPECT_NO_THROW(shader->compile());
}

TEST_F(ShaderTest, OnTheIntelDriverSeveralStringsAreJoined) {
    KyTest::WithoutExtensions pose({});
    // The pose names no extension to remove; it is used for its feature record, where this value
    // selects the path that hands GL a single string. It is set before the shader is created.
    pose.features().driverQuirk = 2;
    auto shader = Shader::create(GL_FRAGMENT_SHADER);
    KyTest::GlCallCounter counter;
    const char* const strings[] = {"#version 120\nvoid main()", " { gl_FragColor = vec4(1.0); }",
                                   " third", nullptr};
    // A positive length cuts its string: 10 keeps "#version 1" of the first. Both 0 and -1 take
    // the whole string, although plain GL reads a length of 0 as no text. The null string adds
    // nothing, whatever its length says.
    const int lengths[] = {10, 0, -1, 5};
    shader->setSources(2, strings, lengths);
    ASSERT_EQ(counter.count("glShaderSource"), 1u);
    EXPECT_EQ(counter.callsOf("glShaderSource")[0].args[1], 1.0);
    EXPECT_EQ(driverSource(*shader), "#version 1 { gl_FragColor = vec4(1.0); }");

    shader->setSources(4, strings, lengths);
    EXPECT_EQ(driverSource(*shader), "#version 1 { gl_FragColor = vec4(1.0); } third");

    // Pieces still get their line breaks on this path, so joining must put a break after the last
    // piece as well.
    shader->setSourcePieces({"#version 120", "void main() { gl_FragColor = vec4(1.0); }"});
    EXPECT_EQ(driverSource(*shader), "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n");
    EXPECT_NO_THROW(shader->compile());
}

TEST_F(ShaderTest, LoadCompilesAssembledFilesAndRaisesCompileErrors) {
    // The shader's main function comes only from the included file, so a successful compile proves
    // that the include was resolved.
    fs.write("s/good.glsl", "#version 120\n#include \"body.glsl\"\n");
    fs.write("s/body.glsl", "void main() { gl_FragColor = vec4(1.0); }");
    fs.write("s/bad.glsl", badFragment);
    fs.write("s/empty.glsl", "");

    auto shader = Shader::load(GL_FRAGMENT_SHADER, "s/good.glsl", false, &fs);
    ASSERT_TRUE(shader);
    EXPECT_EQ(shader->get(GL_COMPILE_STATUS), GL_TRUE);
    EXPECT_FALSE(shader->key());

    try {
        // Caching is asked for on purpose: otherwise the check below that the cache stayed empty
        // would prove nothing.
        Shader::load(GL_FRAGMENT_SHADER, "s/bad.glsl", true, &fs);
        FAIL() << "no exception";
    } catch (const Shader::CompileError& error) {
        EXPECT_NE(std::string(error.what()).find("nonsense"), std::string::npos) << error.what();
        EXPECT_STREQ(error.fileName(), "s/bad.glsl");
        EXPECT_STREQ(error.detail(), "");
        // The copy has to give the same text and file name as the exception it was made from.
        const Shader::CompileError copy = error;
        EXPECT_STREQ(copy.what(), error.what());
        EXPECT_STREQ(copy.fileName(), "s/bad.glsl");
    }
    EXPECT_TRUE(Ky::otherShaderCache().empty()) << "a failed load caches nothing";

    // An empty file and a null name both give a null pointer without an exception, unlike the
    // missing file further down, which throws.
    EXPECT_FALSE(Shader::load(GL_FRAGMENT_SHADER, "s/empty.glsl", true, &fs));
    EXPECT_FALSE(Shader::load(GL_FRAGMENT_SHADER, nullptr, true, &fs));
    EXPECT_TRUE(Ky::otherShaderCache().empty());

    try {
        Shader::load(GL_FRAGMENT_SHADER, "s/missing.glsl", false, &fs);
        FAIL() << "no exception";
    } catch (const Shader::CompileError&) {
        FAIL() << "a missing file is not a compile error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "s/missing.glsl: failed to read");
    }
}

TEST_F(ShaderTest, TheCacheServesUnchangedFilesAndCompilesChangedOnes) {
    // The key's time is the latest among the main file and its includes, here max(10, 20) = 20. A
    // change to an include alone therefore changes the key.
    fs.write("s/main.glsl", "#version 120\n#include \"lib.glsl\"\n", 10);
    fs.write("s/lib.glsl", "void main() { gl_FragColor = vec4(1.0); }", 20);
    auto first = Shader::load(GL_FRAGMENT_SHADER, "s/main.glsl", true, &fs);
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->key());
    EXPECT_STREQ(first->key()->name.text(), "s/main.glsl");
    EXPECT_EQ(first->key()->time, 20);

    KyTest::GlCallCounter counter;
    EXPECT_EQ(Shader::load(GL_FRAGMENT_SHADER, "s/main.glsl", true, &fs), first);
    EXPECT_EQ(counter.count("glCompileShader"), 0u);
    EXPECT_EQ(Shader::findCached(GL_FRAGMENT_SHADER, "s/main.glsl", 20), first);
    EXPECT_FALSE(Shader::findCached(GL_VERTEX_SHADER, "s/main.glsl", 20))
        << "vertex stages have a cache of their own";
    // Without a time argument the lookup uses a time that differs from 20, so it misses although
    // the name matches.
    EXPECT_FALSE(Shader::findCached(GL_FRAGMENT_SHADER, "s/main.glsl"))
        << "the default time finds only entries made with it";

    // Only the include gets newer. The next load looks for time max(10, 30) = 30, finds no entry
    // and compiles again.
    fs.touch("s/lib.glsl", 30);
    auto second = Shader::load(GL_FRAGMENT_SHADER, "s/main.glsl", true, &fs);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(Shader::findCached(GL_FRAGMENT_SHADER, "s/main.glsl", 20), first)
        << "the old entry stays beside the new one";
    EXPECT_EQ(Ky::otherShaderCache().size(), 2u);

    // With caching off the load does not even return the matching entry that exists at this point.
    EXPECT_NE(Shader::load(GL_FRAGMENT_SHADER, "s/main.glsl", false, &fs), second);
}

TEST_F(ShaderTest, PatchedLoadsCacheOnlyUnderANamedPatch) {
    fs.write(
        "s/main.glsl",
        "#version 120\nvoid main() {\n#replace \"c\"\ngl_FragColor = vec4(1.0);\n#endpatch\n}\n",
        10);
    // With nothing to patch, the key is the bare file name, with no patch part appended.
    Ky::ShaderPatch empty;
    auto plain = Shader::loadPatched(GL_FRAGMENT_SHADER, "s/main.glsl", &empty, true, &fs);
    ASSERT_TRUE(plain);
    EXPECT_STREQ(plain->key()->name.text(), "s/main.glsl") << "an empty patch loads as load";

    Ky::ShaderPatch patch;
    // This patch has content but no name, so there is nothing to tell its result apart in a key.
    // Both loads compile anew, and the cache keeps just the entry of the plain load.
    patch.parse("#replace \"c\"\ngl_FragColor = vec4(0.5);\n#endpatch\n");
    auto unnamed = Shader::loadPatched(GL_FRAGMENT_SHADER, "s/main.glsl", &patch, true, &fs);
    ASSERT_TRUE(unnamed);
    EXPECT_FALSE(unnamed->key());
    EXPECT_NE(Shader::loadPatched(GL_FRAGMENT_SHADER, "s/main.glsl", &patch, true, &fs), unnamed);
    EXPECT_EQ(Ky::otherShaderCache().size(), 1u);

    patch.name = "half";
    // The file's time is 10, so the key gets max(10, 50) = 50.
    patch.time = 50;
    auto named = Shader::loadPatched(GL_FRAGMENT_SHADER, "s/main.glsl", patch, true, fs);
    ASSERT_TRUE(named && named->key());
    EXPECT_STREQ(named->key()->name.text(), "s/main.glsl:half");
    EXPECT_EQ(named->key()->time, 50) << "the later of the patch's and the sources' time";
    EXPECT_EQ(Shader::loadPatched(GL_FRAGMENT_SHADER, "s/main.glsl", &patch, true, &fs), named);
    EXPECT_NE(named, plain);

    patch.parse("#replace \"c\"\nbroken\n#endpatch\n");
    // The new name gives a new key. Under the old one the load could be answered by the cached
    // "half" shader and nothing would be compiled.
    patch.name = "broken";
    try {
        Shader::loadPatched(GL_FRAGMENT_SHADER, "s/main.glsl", &patch, true, &fs);
        FAIL() << "no exception";
    } catch (const Shader::CompileError& error) {
        EXPECT_STREQ(error.fileName(), "s/main.glsl") << "messages name the file, not the key";
    }
}

TEST_F(ShaderTest, CacheAsMovesAndRemovesEntries) {
    // None of the shaders in this test is given source or compiled, since caching depends only on
    // type, name and time.
    auto shader = Shader::create(GL_VERTEX_SHADER);
    ASSERT_TRUE(shader);
    shader->cacheAs("generated");
    EXPECT_EQ(Shader::findCached(GL_VERTEX_SHADER, "generated"), shader);
    EXPECT_EQ(shader->key()->time, Ky::CacheKey::noTime);

    // A shader has one entry at a time: caching it under a new key takes it out from under the old
    // one.
    shader->cacheAs("renamed", 4);
    EXPECT_FALSE(Shader::findCached(GL_VERTEX_SHADER, "generated"));
    EXPECT_EQ(Shader::findCached(GL_VERTEX_SHADER, "renamed", 4), shader);

    auto other = Shader::create(GL_VERTEX_SHADER);
    other->cacheAs("renamed", 4);
    EXPECT_EQ(Shader::findCached(GL_VERTEX_SHADER, "renamed", 4), other)
        << "an entry with an equal key is replaced";
    shader->cacheAs(nullptr);
    EXPECT_EQ(Shader::findCached(GL_VERTEX_SHADER, "renamed", 4), other)
        << "taking a shader out leaves another's entry alone";
    EXPECT_FALSE(shader->key());

    // A shader that only the cache holds survives being moved to another key.
    const GLuint id = other->id();
    // The raw pointer and the saved id let the test follow the object after its own reference is
    // gone. Moving the entry must hold a reference of its own, or removing the old entry would
    // destroy the shader halfway.
    Shader* const raw = other.get();
    other.reset();
    raw->cacheAs("moved", 1);
    EXPECT_TRUE(glIsShader(id));
    EXPECT_EQ(Shader::findCached(GL_VERTEX_SHADER, "moved", 1).get(), raw);
    // The temporary pointer returned by the lookup keeps the shader alive during the call and
    // releases it at the end of the statement, which deletes it.
    Shader::findCached(GL_VERTEX_SHADER, "moved", 1)->cacheAs(nullptr);
    EXPECT_FALSE(glIsShader(id)) << "the last reference deletes the GL shader";
}

TEST_F(ShaderTest, ClearShaderCachesEmptiesAllThree) {
    clearShaderCaches(); // before any use as well
    // The temporaries die at the end of their statements, so the caches hold the only references
    // from here on.
    Shader::create(GL_VERTEX_SHADER)->cacheAs("v");
    Shader::create(GL_FRAGMENT_SHADER)->cacheAs("f");
    EXPECT_EQ(Ky::vertexShaderCache().size(), 1u);
    EXPECT_EQ(Ky::otherShaderCache().size(), 1u);
    clearShaderCaches();
    EXPECT_TRUE(Ky::vertexShaderCache().empty());
    EXPECT_TRUE(Ky::otherShaderCache().empty());
    EXPECT_TRUE(Ky::programCache().empty());
}

} // namespace

} // namespace shader_test
