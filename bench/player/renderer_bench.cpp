// The CPU cost of one frame of Kyed::Renderer::render per node, for generated projects of 1,000
// and 10,000 trivial drawing nodes at a 64 x 64 viewport. Two channels each place one effect over
// the whole run; each effect is a tree of half the nodes: the output draws 10 group nodes, each
// group draws its leaves (every tenth of them through a link), and every node has one animatable
// float. With "animated" set, every node's float has a track in its block, so each frame also
// evaluates one property block per node. The frame time advances by 16 ms per frame inside the
// blocks (no catch-up). Reported as ns_per_node; the cost per node must not grow with the size
// (10,000 nodes at most 11 times 1,000).
//
// The frame needs an OpenGL context: the hidden window of bench_gl_window.h (under Xvfb without a
// display).
// Run it alone: "ky_benchmarks --benchmark_filter=Renderer".

#include "bench/player/bench_draw_node.h"
#include "bench/player/bench_gl_window.h"
#include "effect/core/blocks/float_block.h"
#include "effect/core/streams/draw_source.h"
#include "gfx/binding/gl_api.h"
#include "gfx/startup/graphics.h"
#include "gfx/state/gl_state_cache.h"
#include "player/project/effect_group.h"
#include "player/project/main_channel.h"
#include "player/project/main_time_block.h"
#include "player/project/project.h"
#include "player/render/renderer.h"
#include "tests/support/draw_link.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace renderer_bench {

namespace {

using namespace Kyed::Effect;

using TrivialDrawNode = Bench::DrawNode;
using Link = KyTest::DrawLink;

constexpr std::uint64_t blockLength = 100000000;

// Adds an effect of `count` nodes on a channel of its own, covering [0, blockLength).
void addEffect(Kyed::Project& project, int count, bool animated) {
    constexpr int groups = 10;
    auto* output = new TrivialDrawNode;
    std::vector<TrivialDrawNode*> nodes{output};
    const int leavesPerGroup = (count - 1 - groups) / groups;
    int placed = 1;
    for (int g = 0; g < groups; ++g) {
        auto* group = new TrivialDrawNode;
        output->feedFrom(group);
        nodes.push_back(group);
        ++placed;
        const int leaves = g + 1 == groups ? count - placed : leavesPerGroup;
        for (int i = 0; i < leaves; ++i) {
            auto* leaf = new TrivialDrawNode;
            nodes.push_back(leaf);
            group->feedFrom(leaf);
            if (i % 10 == 0)
                output->feedFrom(new Link(leaf));
        }
        placed += leaves;
    }

    auto* effect = new Kyed::EffectGroup(&project, "bench");
    effect->addRoot(std::make_unique<Kyed::EffectGroup::NodeRef>(output, 0, 0));
    effect->setOutput(output);
    project.addEffect(effect);

    auto* block = new Kyed::MainTimeBlock(0, blockLength, effect);
    if (animated) {
        for (TrivialDrawNode* node : nodes) {
            std::unique_ptr<TimeBlock> keys =
                std::make_unique<FloatBlock>(0, blockLength, -100.0f, 100.0f);
            block->track(node, 0).insert(keys);
        }
    }
    auto channel = std::make_unique<Kyed::MainChannel>();
    std::unique_ptr<TimeBlock> owned(block);
    channel->blocks().insert(owned);
    project.channels().push_back(std::move(channel));
}

void BM_RendererFrame(benchmark::State& state) {
    BenchGlWindow& window = benchGlWindow();
    if (!window.ok()) {
        state.SkipWithError(window.error().c_str());
        return;
    }
    const int nodes = static_cast<int>(state.range(0));
    const bool animated = state.range(1) != 0;
    Kyed::Project project;
    addEffect(project, nodes / 2, animated);
    addEffect(project, nodes - nodes / 2, animated);
    Kyed::Renderer renderer(project);
    glStateCache.bindFramebuffer(0);
    glStateCache.setViewport(0, 0, 64, 64);

    std::uint64_t time = 1000;
    renderer.render(time, time);
    glFinish();
    for (auto _ : state) {
        time += 16;
        benchmark::DoNotOptimize(renderer.render(time, time));
        glFinish();
    }
    state.counters["ns_per_node"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * nodes * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_RendererFrame)
    ->ArgNames({"nodes", "animated"})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace renderer_bench
