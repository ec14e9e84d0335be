// The metaballs node's frame: a grid of resolution 32 with four balls, drawn with the bank's
// programs of a "shader.scene.patch" node in a depth pass and then a colour pass, the balls
// moving from frame to frame, against the same frame with the balls still. The ratio shown,
// "moving_over_still", is what the rebuild adds to a frame that only draws the kept meshes; the
// goal is at most 4. The counters "rebuilds_per_frame" (moving: 1, whatever the pass count;
// still: 0) and "allocs_per_frame" (0 for both, once the buffers have grown) hold the other goals.
//
// Run it alone: "ky_benchmarks --benchmark_filter=MetaBallsNode".

#include "base/allocation.h"
#include "bench/player/bench_gl_window.h"
#include "effect/core/math/matrix4.h"
#include "effect/core/scene/scene_state.h"
#include "effect/nodes/generators/metaballs_node.h"
#include "effect/shader/scene_shader_node.h"
#include "gfx/binding/gl_api.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace metaballs_node_bench {

namespace {

using namespace Kyed::Effect;
using Slots = MetaBallsNodeSlots;

constexpr int resolution = 32;
constexpr int stillFrames = 50;

// Four balls round the grid's middle, turned a little further at every step.
void placeBalls(MetaBallsNode& node, int step) {
    for (std::uint32_t ball = 0; ball < 4; ++ball) {
        const float angle = 1.5707964f * float(ball) + 0.05f * float(step);
        node.ballPosition(ball).setValue(
            {16 + 7 * std::cos(angle), 16 + 7 * std::sin(angle), 16 + 3 * std::sin(2 * angle)});
    }
}

// The depth pass, then the colour pass, of one frame.
void drawFrame(MetaBallsNode& node, SceneState& scene) {
    scene.mode = SceneState::DepthPass;
    node.drawScene(scene);
    scene.mode = SceneState::NormalPass;
    node.drawScene(scene);
    glFinish();
}

void BM_MetaBallsNodeFrame(benchmark::State& state) {
    if (!haveBenchGlContext(state))
        return;
    SceneShaderNode shader;
    shader.initOnce();
    MetaBallsNode node(4);
    for (std::uint32_t axis = Slots::resolutionX; axis <= Slots::resolutionZ; ++axis)
        static_cast<BoundedIntPropBase&>(*node.staticProp(axis)).setValue(resolution);
    node.setting<Slots::size>().setValue(2);
    node.initOnce();
    node.setActive(true);
    node.input(Slots::shaders)->addSink();
    shader.connect(node.input(Slots::shaders)->sink(0));
    // The grid's middle at the origin of the clip volume.
    SceneState scene;
    const Matrix4 centred = translationMatrix(-0.95f, -0.95f, -0.95f);
    std::copy(centred.begin(), centred.end(), scene.modelview);

    // The first frames grow the buffers.
    int step = 0;
    for (; step < 8; ++step) {
        placeBalls(node, step);
        drawFrame(node, scene);
    }
    const std::uint64_t builds = node.field().surfaceBuilds();
    const std::uint64_t allocations = totalAllocationCount();
    const auto movingStart = std::chrono::steady_clock::now();
    for (auto _ : state) {
        placeBalls(node, step++ % 8);
        drawFrame(node, scene);
    }
    const std::chrono::duration<double> movingTime = std::chrono::steady_clock::now() - movingStart;
    const auto frames = static_cast<double>(state.iterations());
    const double movingAllocations = double(totalAllocationCount() - allocations) / frames;
    const double movingBuilds = double(node.field().surfaceBuilds() - builds) / frames;

    const std::uint64_t stillBuilds = node.field().surfaceBuilds();
    const std::uint64_t stillAllocations = totalAllocationCount();
    const auto stillStart = std::chrono::steady_clock::now();
    for (int frame = 0; frame < stillFrames; ++frame)
        drawFrame(node, scene);
    const std::chrono::duration<double> stillTime = std::chrono::steady_clock::now() - stillStart;
    const double stillFrameAllocations =
        double(totalAllocationCount() - stillAllocations) / stillFrames;
    const double stillFrameBuilds =
        double(node.field().surfaceBuilds() - stillBuilds) / stillFrames;
    // Counters are stored after every count is taken, as storing them allocates.
    state.counters["rebuilds_per_frame"] = movingBuilds;
    state.counters["allocs_per_frame"] = movingAllocations;
    state.counters["still_rebuilds_per_frame"] = stillFrameBuilds;
    state.counters["still_allocs_per_frame"] = stillFrameAllocations;
    state.counters["moving_over_still"] =
        (movingTime.count() / frames) / (stillTime.count() / stillFrames);
    node.setActive(false);
}
BENCHMARK(BM_MetaBallsNodeFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

} // namespace metaballs_node_bench
