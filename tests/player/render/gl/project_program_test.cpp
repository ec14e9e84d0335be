// A project's own program drawing a quad: vertex, fragment and link nodes whose vec4 uniform the
// project's main time block animates, handed to the drawing through the scene-shader adapter as
// a geometry node gets it (program current, its uniforms and the bank's applied). Each frame the
// renderer draws shows the uniform's colour at the frame's time.

#include "base/global_file_system.h"
#include "effect/core/blocks/simple_float_block.h"
#include "effect/core/blocks/vector_block.h"
#include "effect/core/scene/scene_state.h"
#include "effect/core/streams/stateful_scene_shader_sink.h"
#include "effect/shader/program_nodes.h"
#include "effect/shader/scene_shader_adapter_node.h"
#include "effect/shader/shader_stage_nodes.h"
#include "gfx/binding/gl_api.h"
#include "gfx/shaders/shader_caches.h"
#include "gfx/state/gl_state_cache.h"
#include "player/render/renderer.h"
#include "tests/player/render/renderer_test_support.h"
#include "tests/support/memory_file_system.h"

#include <gtest/gtest.h>

#include <memory>

namespace RendererTest::project_program_test {
namespace {

using namespace Kyed::Effect;

constexpr const char* passVertex = "#version 120\nvoid main() { gl_Position = gl_Vertex; }\n";
constexpr const char* colourFragment =
    "#version 120\nuniform vec4 colour;\nvoid main() { gl_FragColor = colour; }\n";

// The process-wide file system holds the project's stage files while alive.
class ProjectFiles {
public:
    ProjectFiles() {
        clearShaderCaches();
        files_->write("/p/pass-v.glsl", passVertex);
        files_->write("/p/colour-f.glsl", colourFragment);
        Kyen::setGlobalFileSystem(files_);
    }
    ~ProjectFiles() {
        Kyen::setGlobalFileSystem(nullptr);
        clearShaderCaches();
    }
    ProjectFiles(const ProjectFiles&) = delete;
    ProjectFiles& operator=(const ProjectFiles&) = delete;

private:
    std::shared_ptr<KyTest::MemoryFileSystem> files_ = std::make_shared<KyTest::MemoryFileSystem>();
};

template <class StageNode> StageNode* stageNode(const char* file) {
    auto* made = new StageNode;
    made->stageFile().setPath(file);
    made->init();
    return made;
}

void connect(Node* parent, std::uint32_t input, Node* source) {
    parent->input(input)->addSink();
    ASSERT_TRUE(source->connect(parent->input(input)->sink(parent->input(input)->sinkCount() - 1)));
}

// A linear vector block over [start, start + length) through the keys (time, four values).
std::unique_ptr<TimeBlock>
linearVectorBlock(DynamicProperty& property, std::uint64_t start, std::uint64_t length,
                  const std::vector<std::pair<std::uint64_t, Kyen::Rgba>>& keys) {
    std::unique_ptr<TimeBlock> made = property.newBlock(start, length);
    auto& vector = dynamic_cast<VectorBlock&>(*made);
    for (std::uint32_t c = 0; c < 4; ++c) {
        auto curve = std::make_unique<SimpleFloatBlock>(start, length, 1, -100.0f, 100.0f);
        for (const auto& [time, colour] : keys) {
            const float values[4] = {colour.r, colour.g, colour.b, colour.a};
            curve->insertKey(time, values[c]);
        }
        vector.setComponent(c, std::move(curve));
    }
    return made;
}

// Clears the frame (as an effect's clear node does) and covers it with a quad.
void fillWindow() {
    glStateCache.setClearColor4f(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
}

TEST_F(RendererGlTest, TheQuadShowsTheProgramsAnimatedUniformColour) {
    const ProjectFiles files;
    Stage stage;
    auto* linker = new ShaderLinkerNode;
    connect(linker, ShaderLinkerNodeSlots::vertexStage,
            stageNode<VertexShaderNode>("/p/pass-v.glsl"));
    connect(linker, ShaderLinkerNodeSlots::fragmentStage,
            stageNode<FragmentShaderNode>("/p/colour-f.glsl"));
    linker->addUniform(UniformProperty(GL_FLOAT_VEC4, "colour"));
    auto* adapter = new SceneShaderAdapterNode;
    connect(adapter, SceneShaderAdapterNodeSlots::programs, linker);
    adapter->init();

    // The drawing node, as a geometry node would: its scene-shader sink fetches the programs
    // and sets the uniforms of the pass; the node then draws its geometry.
    StatefulSceneShaderSink sink;
    ASSERT_TRUE(sink.attach(adapter));
    ProbeNode* quad = stage.node("quad", {adapter});
    quad->draw = [&sink] {
        SceneState state;
        if (sink.isStale(state))
            sink.bind(state, sink.requirements(state));
        ASSERT_NE(sink.setupUniforms(state, 0, nullptr), StatefulSceneShaderSink::noUnit);
        fillWindow();
        glStateCache.useProgram(0);
    };
    MainTimeBlock& placed = stage.place(0, 0, 4000, stage.effect(quad));
    std::unique_ptr<TimeBlock> animation = linearVectorBlock(
        *linker->dynamicProp(0), 0, 4000, {{0, {1, 0, 0, 1}}, {2000, {0, 0, 1, 1}}});
    ASSERT_NE(placed.track(linker, 0).insert(animation), placed.track(linker, 0).end());

    Kyed::Renderer renderer(stage.project);
    renderer.render(0, 0);
    EXPECT_EQ(KyTest::readBackBufferPixel(32, 32), (KyTest::Rgba8{255, 0, 0, 255}));
    renderer.render(3000, 0);
    EXPECT_EQ(KyTest::readBackBufferPixel(32, 32), (KyTest::Rgba8{0, 0, 255, 255}));
    renderer.render(1000, 0);
    const KyTest::Rgba8 between = KyTest::readBackBufferPixel(32, 32);
    EXPECT_NEAR(between.r, between.b, 1);
    EXPECT_GT(between.r, 100);
    EXPECT_LT(between.r, 200);
    EXPECT_EQ(between.g, 0);
}

} // namespace
} // namespace RendererTest::project_program_test
