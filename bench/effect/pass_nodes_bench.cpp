// A hundred frames of each full-screen pass node (colour mask, fade, "post.full", pixelate, spin
// blur, TV static) drawing into a 128 x 128 frame buffer: the time per frame, and the heap blocks
// that the frames allocate, which must be none ("blocksAllocated" 0). Three frames are drawn
// before the timing starts. Pixelate captures every frame (the evaluated flag is cleared as the
// renderer does).
//
// The nodes need an OpenGL context: the hidden window of bench_gl_window.h (under Xvfb without a
// display). Run them alone: "ky_benchmarks --benchmark_filter=PassNode".

#include "base/allocation.h"
#include "base/data_bank.h"
#include "bench/effect/post_bench_support.h"
#include "bench/player/bench_gl_window.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/properties/abstract_color_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/streams/shader_sources.h"
#include "effect/core/streams/texture_source.h"
#include "effect/nodes/post/generic_post_node.h"
#include "effect/nodes/post/mask_fade_nodes.h"
#include "effect/nodes/post/pixelate_node.h"
#include "effect/nodes/post/spin_blur_node.h"
#include "effect/nodes/post/static_node.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/shaders/program.h"
#include "gfx/state/gl_state_cache.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace pass_nodes_bench {

namespace {

using namespace Kyed::Effect;

constexpr int side = 128;

std::shared_ptr<Ky::Texture> image() {
    std::vector<std::uint8_t> texels(std::size_t(side) * side * 4);
    for (std::size_t i = 0; i < texels.size(); ++i)
        texels[i] = std::uint8_t((i * 2654435761u) >> 24);
    return Ky::Texture::fromDesc(Ky::TextureDesc::create2d(
        texels.data(), GL_RGBA8, side, side, GL_RGBA, GL_UNSIGNED_BYTE, PostBench::nearest()));
}

// The fixed texture of the benchmarks, which draws a clear when it is drawn as a source.
class FixedTexture : public PostBench::FixedTexture<Texture2dSource> {
public:
    using PostBench::FixedTexture<Texture2dSource>::FixedTexture;
    void render() override { glClear(GL_COLOR_BUFFER_BIT); }
};

// A program source handing out the built-in copy program.
class CopyProgram : public NodeImpl<ShaderProgramSource, Detail::EmptyTypes<void>,
                                    Detail::EmptyTypes<void>, Detail::EmptyTypes<void>> {
public:
    CopyProgram() {
        DataBank bank(nullptr, 0);
        program_ = Ky::Program::load("post-direct.mf", true, true, bank);
    }
    const char* label() const override { return "copy"; }
    std::shared_ptr<Ky::Program> bind(std::uint32_t, std::uint32_t*) override {
        glStateCache.useProgram(program_->id());
        return program_;
    }
    std::shared_ptr<Ky::Program> program() override { return program_; }

private:
    std::shared_ptr<Ky::Program> program_;
};

// Connects the node's inputs, sets its animated values so that it does its full work, and
// starts it.
void prepare(Node& node, FixedTexture& texture, CopyProgram& program) {
    if (dynamic_cast<GenericPostProcFullNode*>(&node) != nullptr) {
        program.connect(node.input(0)->sink(0));
    } else if (auto* fade = dynamic_cast<FadeNode*>(&node)) {
        texture.connect(fade->input(0)->sink(0));
        dynamic_cast<AbstractColorProp&>(*fade->dynamicProp(0)).setRgba({1, 1, 1, 0.5f});
    } else {
        texture.connect(node.input(0)->sink(0));
    }
    if (auto* mask = dynamic_cast<ColorMaskNode*>(&node))
        dynamic_cast<AbstractColorProp&>(*mask->dynamicProp(0)).setRgb({1, 1, 1});
    if (auto* pixelate = dynamic_cast<PixelateNode*>(&node))
        dynamic_cast<FloatPropBase&>(*pixelate->dynamicProp(0)).setValue(0.5f);
    node.initOnce();
    node.setActive(true);
}

template <class NodeType> void BM_PassNode(benchmark::State& state) {
    BenchGlWindow& window = benchGlWindow();
    if (!window.ok()) {
        state.SkipWithError(window.error().c_str());
        return;
    }
    PostBench::Target target(side, side);
    FixedTexture texture(image());
    CopyProgram program;
    NodeType node;
    prepare(node, texture, program);
    const auto frame = [&node] {
        node.setEvaluated(false);
        node.render();
        glFinish();
    };
    PostBench::timeFrames(state, frame);
    node.setActive(false);
}
BENCHMARK_TEMPLATE(BM_PassNode, ColorMaskNode)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_PassNode, FadeNode)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_PassNode, GenericPostProcFullNode)
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_PassNode, PixelateNode)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_PassNode, SpinBlur2Node)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_PassNode, StaticNode)->Iterations(100)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace pass_nodes_bench
