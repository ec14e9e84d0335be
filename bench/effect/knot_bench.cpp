// The knot tube's per-frame work. On the CPU: the rebuild of the default tube of 250 rings (4,000
// vertices: section, curve, frames and rings from table sines) against a plain loop of as many
// sinf and cosf pairs; the goal is at most twice the plain loop. On a context: frames of three
// passes each drawing the default tube, with the counters "rebuilds_per_frame" (the goal: 1) and
// "allocs_per_frame" (blocks handed out per frame once the buffer has its size; the goal: 0).
//
// Run them alone: "ky_benchmarks --benchmark_filter=Knot".

#include "base/allocation.h"
#include "bench/player/bench_gl_window.h"
#include "effect/core/scene/scene_state.h"
#include "effect/nodes/generators/knot_node.h"
#include "effect/nodes/generators/knot_tube.h"
#include "gfx/binding/gl_api.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace knot_bench {

namespace {

using namespace Kyed::Effect;

constexpr std::size_t rings = 250;
constexpr std::size_t vertices = rings * Knot::ringVertices;

void BM_KnotTubeRebuild(benchmark::State& state) {
    std::vector<Kyen::Vec3> samples(2 * rings);
    std::vector<float> tube(vertices * Knot::vertexFloats);
    Knot::SectionPoint section[Knot::ringVertices];
    float phase = 0;
    for (auto _ : state) {
        Knot::buildSection({0.2f, 0.05f, 3}, section);
        Knot::buildCurve(samples.data(), rings, 3, 3);
        Knot::buildRings(tube.data(), samples.data(), rings, section, {1, 0.65f, 7, phase});
        benchmark::DoNotOptimize(tube.data());
        benchmark::ClobberMemory();
        phase += 0.01f;
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(vertices));
}
BENCHMARK(BM_KnotTubeRebuild);

// As many sinf and cosf pairs as the tube has vertices.
void BM_KnotSinfCosfPairs(benchmark::State& state) {
    float phase = 0;
    for (auto _ : state) {
        float sum = 0;
        for (std::size_t i = 0; i < vertices; ++i) {
            const float angle = phase + float(i) * 0.0123f;
            sum += std::sin(angle) * std::cos(angle);
        }
        benchmark::DoNotOptimize(sum);
        phase += 0.01f;
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(vertices));
}
BENCHMARK(BM_KnotSinfCosfPairs);

void BM_KnotFramesOfThreePasses(benchmark::State& state) {
    if (!haveBenchGlContext(state))
        return;
    KnotNode knot;
    knot.initOnce();
    knot.setActive(true);
    SceneState scene;
    // The first frame grows the buffer and the samples.
    for (int pass = 0; pass < 3; ++pass)
        knot.drawScene(scene);
    glFinish();
    const std::uint64_t rebuilds = knot.rebuildCount();
    const std::uint64_t allocations = totalAllocationCount();
    for (auto _ : state) {
        knot.setEvaluated(false); // a new frame
        for (int pass = 0; pass < 3; ++pass)
            knot.drawScene(scene);
        glFinish();
    }
    // Both counts are taken before the counters are stored, which allocates.
    const auto frames = static_cast<double>(state.iterations());
    const double allocationsPerFrame = double(totalAllocationCount() - allocations) / frames;
    const double rebuildsPerFrame = double(knot.rebuildCount() - rebuilds) / frames;
    state.counters["rebuilds_per_frame"] = rebuildsPerFrame;
    state.counters["allocs_per_frame"] = allocationsPerFrame;
    knot.setActive(false);
}
BENCHMARK(BM_KnotFramesOfThreePasses)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

} // namespace knot_bench
