/*
 * Checks how vertex and fragment shader nodes turn a stage file and an optional patch file into a
 * compiled GL stage, and what remains after a failure. Most tests set both paths on a node, call
 * init() and look at shader(), with the sources coming from the fixture's files in memory. The
 * record test fills the paths through readHeader() before init(), while the collecting test needs
 * no init() and no compiled stage.
 */
#include "effect/shader/shader_stage_nodes.h"

#include "base/demo_writer.h"
#include "gfx/binding/gl_api.h"
#include "gfx/shaders/shader.h"
#include "tests/effect/core/node_test_support.h"
#include "tests/effect/shader/gl/shader_node_fixture.h"
#include "tests/support/scoped_log_capture.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

namespace shader_stage_nodes_test {

namespace {

using namespace Kyed::Effect;
using KyTest::ShaderNodeTest;

// Both paths are set before init(), because the tests look at shader() straight afterwards. An
// empty patch path stands for an unpatched stage.
template <class NodeType> void setFiles(NodeType& node, const char* stage, const char* patch) {
    node.stageFile().setPath(stage);
    node.patchFile().setPath(patch);
    node.init();
}

TEST_F(ShaderNodeTest, StageNodesCompileTheirStageOfTheirType) {
    VertexShaderNode vertex;
    setFiles(vertex, "/p/pass-v.glsl", "");
    FragmentShaderNode fragment;
    setFiles(fragment, "/p/colour-f.glsl", "");
    ASSERT_NE(vertex.shader(), nullptr);
    ASSERT_NE(fragment.shader(), nullptr);
    EXPECT_EQ(vertex.shader()->type(), GLenum(GL_VERTEX_SHADER));
    EXPECT_EQ(fragment.shader()->type(), GLenum(GL_FRAGMENT_SHADER));
}

TEST_F(ShaderNodeTest, UnpatchedStagesAreSharedAndAPatchMakesAnotherStage) {
    FragmentShaderNode first, second, patched;
    setFiles(first, "/p/colour-f.glsl", "");
    setFiles(second, "/p/colour-f.glsl", "");
    setFiles(patched, "/p/colour-f.glsl", "/p/red.glsl");
    // Two failed loads would compare equal as null pointers, and a failed load would differ from a
    // good one, so the comparisons below mean something only after these checks.
    ASSERT_NE(first.shader(), nullptr);
    ASSERT_NE(patched.shader(), nullptr);
    EXPECT_EQ(first.shader(), second.shader());
    EXPECT_NE(first.shader(), patched.shader());
}

TEST_F(ShaderNodeTest, AFailedLoadIsLoggedWithItsFileAndLeavesNoStageUntilAFileChanges) {
    // A name's control bytes are logged as "\xNN", as the diagnostics sink writes its lines: a
    // line feed in a name would otherwise start a line that seems a report of its own.
    files->write("/p/bro\nken\x1b.glsl", KyTest::brokenStageText);
    struct Case {
        const char* stage;
        const char* patch;
        const char* logged; // the file that failed, as the text names it
    };
    // The second name exists in the file system, so its load fails in compilation and not for want
    // of a file. Its line feed is expected as the four characters \x0A, with upper-case digits.
    const Case cases[] = {
        // the driver refuses it
        {"/p/broken.glsl", "", "/p/broken.glsl"},
        {"/p/bro\nken\x1b.glsl", "", "/p/bro\\x0Aken\\x1B.glsl"},
        // no such file
        {"/p/missing.glsl", "", "/p/missing.glsl"},
        {"/p/miss\ring.glsl", "", "/p/miss\\x0Ding.glsl"},
        // an unreadable patch: not loaded unpatched instead
        {"/p/colour-f.glsl", "/p/none", "/p/none"},
    };
    for (const Case& c : cases) {
        FragmentShaderNode node;
        // Capturing starts before setFiles() runs the load, so the load's message is among those
        // counted below.
        ScopedLogCapture log;
        setFiles(node, c.stage, c.patch);
        EXPECT_EQ(node.shader(), nullptr) << c.logged;
        ASSERT_EQ(log.messages().size(), 1u) << c.logged;
        // The text names the file that failed: the driver's log names none.
        const std::string failed = c.logged;
        // The 2 counts the colon and the space that must follow the name.
        EXPECT_EQ(log.messages()[0].compare(0, failed.size() + 2, failed + ": "), 0)
            << log.messages()[0];
        node.stageFile().setPath("/p/colour-f.glsl");
        node.patchFile().setPath("");
        // Only the stage file is notified although the patch path changed too. In the last case
        // the stage path stays the same, and the load succeeds only if the cleared patch path is
        // used.
        node.notifyStaticPropChanged(&node.stageFile());
        EXPECT_NE(node.shader(), nullptr) << c.logged;
    }
}

TEST_F(ShaderNodeTest, RecordsOfVersionZeroHoldTheStageFileAlone) {
    for (Encoding encoding : {Encoding::Binary, Encoding::Text}) {
        std::ostringstream out;
        {
            // The inner scope ends the writer's life before out.str() takes the bytes.
            Kyed::DemoWriter writer(out, "/p");
            writer.setTextMode(encoding == Encoding::Text);
            writer.writeString("");
            writer.write(std::uint16_t(0));
            writer.writeString("pass-v.glsl");
            // A reader that expected a patch path in version 0 would consume this string, and the
            // readString() below would miss it.
            writer.writeString("not a patch file: the next record");
        }
        std::istringstream in(out.str());
        Kyed::DemoReader reader(in, "/p", 1);
        reader.setTextMode(encoding == Encoding::Text);
        VertexShaderNode node;
        node.readHeader(reader);
        node.init();
        EXPECT_EQ(node.stageFile().path(), "/p/pass-v.glsl");
        EXPECT_EQ(node.patchFile().path(), "");
        EXPECT_NE(node.shader(), nullptr);
        std::string next;
        reader.readString(next);
        EXPECT_EQ(next, "not a patch file: the next record");
    }
}

TEST_F(ShaderNodeTest, CollectsBothFilesWithTheirIncludes) {
    // The include names its file relative to /p, but the set must hold the full path.
    files->write("/p/main-f.glsl", "#include \"colour-f.glsl\"\n");
    FragmentShaderNode node;
    node.stageFile().setPath("/p/main-f.glsl");
    node.patchFile().setPath("/p/red.glsl");
    std::set<std::string> collected;
    node.collectFiles(collected);
    EXPECT_EQ(collected,
              (std::set<std::string>{"/p/main-f.glsl", "/p/colour-f.glsl", "/p/red.glsl"}));
}

} // namespace

} // namespace shader_stage_nodes_test
