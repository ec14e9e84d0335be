// The hex field's set-up and its steady frames. On the CPU: writing the geometry of a 256 x 256
// grid (mesh, 65,536 instance records and 256 row quads) against a plain loop writing as many
// floats; the goal is at most three times the plain loop. On a context: frames of a depth pass
// and a colour pass over a 256 x 256 field coloured by a plasma texture, with the counters
// "updates_per_frame" (the goal: 1), "draws_per_pass" (instanced draws; the goal: 1) and
// "allocs_per_frame" (the goal: 0).
//
// Run them alone: "ky_benchmarks --benchmark_filter=HexField".

#include "base/allocation.h"
#include "bench/player/bench_gl_window.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/scene/render_statics.h"
#include "effect/core/scene/scene_state.h"
#include "effect/nodes/generators/hex_field_geometry.h"
#include "effect/nodes/generators/hex_field_node.h"
#include "effect/nodes/generators/perlin_texture_nodes.h"
#include "gfx/binding/gl_api.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace hex_field_bench {

namespace {

using namespace Kyed::Effect;

const HexField::Grid grid{256, 256};

void BM_HexFieldGeometry256(benchmark::State& state) {
    const std::uint64_t instances = HexField::instanceCount(HexField::Staggered, grid);
    std::vector<float> buffer(HexField::bufferFloats(instances, grid));
    for (auto _ : state) {
        HexField::writeGeometry(buffer.data(), HexField::Staggered, grid, HexField::Shape{}, 0);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(buffer.size()));
}
BENCHMARK(BM_HexFieldGeometry256);

// As many floats, each a small computation of its index.
void BM_HexFieldPlainFloats256(benchmark::State& state) {
    const std::uint64_t instances = HexField::instanceCount(HexField::Staggered, grid);
    std::vector<float> buffer(HexField::bufferFloats(instances, grid));
    for (auto _ : state) {
        float* out = buffer.data();
        for (std::size_t i = 0; i < buffer.size(); ++i)
            out[i] = float(i) * 0.5f + 1.0f;
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(buffer.size()));
}
BENCHMARK(BM_HexFieldPlainFloats256);

void BM_HexFieldFramesOfTwoPasses(benchmark::State& state) {
    if (!haveBenchGlContext(state))
        return;
    PerlinPlasma2dNode plasma;
    static_cast<BoundedIntPropBase&>(*plasma.staticProp(PerlinOctaveNodeSlots::textureSize))
        .setValue(512);
    plasma.initOnce();
    plasma.setActive(true);
    HexFieldNode field;
    if (!plasma.connect(field.input(HexFieldNodeSlots::images)->sink(0))) {
        state.SkipWithError("the plasma does not connect");
        return;
    }
    field.initOnce();
    field.setActive(true);
    std::uint64_t wallClock = 1000;
    auto drawFrame = [&] {
        Kyed::RenderStatics::beginFrame(0, wallClock += 16);
        field.setEvaluated(false);
        for (const std::uint32_t mode : {SceneState::DepthPass, SceneState::NormalPass}) {
            SceneState scene;
            scene.mode = mode;
            field.drawScene(scene);
        }
        glFinish();
    };
    drawFrame(); // sets the field up
    const std::uint64_t updates = field.updateCount();
    const std::uint64_t draws = field.columnDrawCount();
    const std::uint64_t allocations = totalAllocationCount();
    for (auto _ : state)
        drawFrame();
    // The counts are taken before the counters are stored, which allocates.
    const auto frames = static_cast<double>(state.iterations());
    const double allocationsPerFrame = double(totalAllocationCount() - allocations) / frames;
    state.counters["updates_per_frame"] = double(field.updateCount() - updates) / frames;
    state.counters["draws_per_pass"] = double(field.columnDrawCount() - draws) / (2 * frames);
    state.counters["allocs_per_frame"] = allocationsPerFrame;
    field.setActive(false);
    plasma.setActive(false);
}
BENCHMARK(BM_HexFieldFramesOfTwoPasses)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

} // namespace hex_field_bench
