// The cost of an environment map against as many 2D targets: one "envmap.draw" of 128 x 128 faces
// whose six draw inputs are "clear2" nodes, against six 128 x 128 "fbo" nodes each drawing a
// "clear2", all asked once per frame. The goal: the cube costs at most 1.2 times the six targets
// and allocates nothing per frame (blocksAllocated 0). Each frame ends with glFinish, so the times
// are those of the driver's work.
//
// Run them alone: "ky_benchmarks --benchmark_filter=EnvMap".

#include "bench/effect/post_bench_support.h"
#include "bench/player/bench_gl_window.h"
#include "effect/core/graph/input.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/nodes/flow/clear_nodes.h"
#include "effect/nodes/texture/env_map_nodes.h"
#include "effect/nodes/texture/fbo_nodes.h"

#include <array>

namespace env_map_bench {

namespace {

using namespace Kyed::Effect;

constexpr int side = 128;

void setBounded(Node& node, std::uint32_t index, std::int32_t value) {
    static_cast<BoundedIntPropBase&>(*node.staticProp(index)).setValue(value);
}

void BM_EnvMapSixClearedFaces(benchmark::State& state) {
    if (!haveBenchGlContext(state))
        return;
    std::array<ClearNode, cubeFaceCount> clears;
    EnvMapDrawNode cube;
    setBounded(cube, CubeTargetSlots::size, side);
    setBounded(cube, CubeTargetSlots::samples, 0);
    for (std::uint32_t face = 0; face < cubeFaceCount; ++face)
        clears[face].connect(cube.input(EnvMapDrawNodeSlots::faces)->sink(face));
    cube.setActive(true);
    PostBench::timeFrames(state, [&] {
        cube.setEvaluated(false); // a new frame
        benchmark::DoNotOptimize(cube.texture());
        glFinish();
    });
    cube.setActive(false);
}
BENCHMARK(BM_EnvMapSixClearedFaces)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_EnvMapSixFboTargetsInstead(benchmark::State& state) {
    if (!haveBenchGlContext(state))
        return;
    std::array<ClearNode, cubeFaceCount> clears;
    std::array<FboNode, cubeFaceCount> targets;
    for (std::uint32_t i = 0; i < cubeFaceCount; ++i) {
        setBounded(targets[i], FboNodeSlots::width, side);
        setBounded(targets[i], FboNodeSlots::samples, 0);
        clears[i].connect(targets[i].input(FboNodeSlots::draw)->sink(0));
        targets[i].setActive(true);
    }
    PostBench::timeFrames(state, [&] {
        for (FboNode& target : targets) {
            target.setEvaluated(false); // a new frame
            benchmark::DoNotOptimize(target.texture());
        }
        glFinish();
    });
    for (FboNode& target : targets)
        target.setActive(false);
}
BENCHMARK(BM_EnvMapSixFboTargetsInstead)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

} // namespace env_map_bench
