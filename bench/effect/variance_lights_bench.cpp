// What variance shadows cost in a frame, two ratios measured in one run each.
//
// BM_VarianceSpotAgainstPlainSpot: the lit test scene (a white quad lit by the shader bank for the
// scene state's light setup) under "lt.spot.variance" with a 512 x 512 map blurred with radius 4,
// against the same frame under a plain "lt.spot" of the same beam, alternately. Every variance
// frame is a new frame, so it renders its map, blurs and mipmaps it, then lights the scene with
// the map's lookups. Counters: "varianceMs", "spotMs", their ratio "varianceToSpot" (the goal on
// Mesa's llvmpipe: at most 35; the plain frame is one small lit quad, while the variance frame
// draws the scene once more into a float map of 512 x 512, blurs it in two passes of nine taps,
// which takes most of the time, and makes its mipmaps) and "blocksAllocated" (the heap blocks the
// variance frames allocate; the goal: 0).
//
// BM_VariancePointFrozenFaces: the cube pass of "lt.pt.variance" (256 texels a face, linear
// filtering, so that no mipmaps hide what the faces cost) over the same scene with five faces
// frozen against none frozen, alternately. Counters: "frozenMs", "liveMs" and their ratio
// "frozenToLive" (the goal: at most 0.8; one face cleared and drawn instead of six, while the lit
// frame after the pass costs the same in both).
//
// Three frames of each are drawn before the timing: they build the programs and the maps. Run
// them alone: "ky_benchmarks --benchmark_filter=Variance".

#include "base/allocation.h"
#include "bench/effect/light_frame_timing.h"
#include "bench/player/bench_gl_window.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/properties/vector_property.h"
#include "effect/core/scene/scene_state.h"
#include "effect/nodes/light/plain_light_nodes.h"
#include "effect/nodes/light/variance_light_nodes.h"
#include "effect/nodes/light/variance_point_light_node.h"
#include "gfx/binding/gl_api.h"
#include "tests/support/lit_quad_scene.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace variance_lights_bench {

namespace {

using namespace Kyed::Effect;

void BM_VarianceSpotAgainstPlainSpot(benchmark::State& state) {
    if (!haveBenchGlContext(state))
        return;
    KyTest::LitQuadScene quad;
    VarianceSpotLightNode variance;
    SpotLightNode plain;
    aimSpotAtTheQuad(variance, VarianceSpotLightNodeSlots::position,
                     VarianceSpotLightNodeSlots::direction);
    aimSpotAtTheQuad(plain, SpotLightNodeSlots::position, SpotLightNodeSlots::direction);
    setBoundedFloat(variance, VarianceSpotLightNodeSlots::cutoffAngle, 60);
    setBoundedFloat(plain, SpotLightNodeSlots::cutoffAngle, 60);
    setBoundedFloat(variance, VarianceSpotLightNodeSlots::blurRadius, 4);
    dynamic_cast<BoundedIntPropBase&>(*variance.staticProp(VarianceLightSlots::mapSize))
        .setValue(512);
    quad.connect(variance.input(0)->sink(0));
    quad.connect(plain.input(0)->sink(0));
    variance.init();
    variance.setActive(true);
    for (int warm = 0; warm < 3; ++warm) {
        timedLightFrame(variance);
        timedLightFrame(plain);
    }
    double varianceSeconds = 0.0;
    double plainSeconds = 0.0;
    std::uint64_t blocks = 0;
    for (auto _ : state) {
        const std::uint64_t before = totalAllocationCount();
        varianceSeconds += timedLightFrame(variance);
        blocks += totalAllocationCount() - before;
        plainSeconds += timedLightFrame(plain);
    }
    const double frames = double(state.iterations());
    state.counters["varianceMs"] = 1000.0 * varianceSeconds / frames;
    state.counters["spotMs"] = 1000.0 * plainSeconds / frames;
    state.counters["varianceToSpot"] = varianceSeconds / plainSeconds;
    state.counters["blocksAllocated"] = double(blocks);
    variance.setActive(false);
}
BENCHMARK(BM_VarianceSpotAgainstPlainSpot)->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_VariancePointFrozenFaces(benchmark::State& state) {
    if (!haveBenchGlContext(state))
        return;
    KyTest::LitQuadScene quad;
    VariancePointLightNode frozen;
    VariancePointLightNode live;
    for (VariancePointLightNode* light : {&frozen, &live}) {
        dynamic_cast<VectorPropBase<3>&>(*light->dynamicProp(VariancePointLightNodeSlots::position))
            .setValue({0.3f, 0, 0.5f});
        dynamic_cast<BoundedIntPropBase&>(*light->staticProp(VariancePointLightNodeSlots::mapSize))
            .setValue(256);
        dynamic_cast<EnumProp&>(*light->staticProp(VariancePointLightNodeSlots::mapFilter))
            .setValue(GL_LINEAR);
        quad.connect(light->input(0)->sink(0));
        light->init();
        light->setActive(true);
    }
    // Every face but -Z (the one that sees the quad) frozen.
    for (std::uint32_t i = VariancePointLightNodeSlots::freezePositiveX;
         i < VariancePointLightNodeSlots::freezeNegativeZ; ++i)
        dynamic_cast<IntPropBase&>(*frozen.dynamicProp(i)).setValue(1);
    for (int warm = 0; warm < 3; ++warm) {
        timedLightFrame(frozen);
        timedLightFrame(live);
    }
    double frozenSeconds = 0.0;
    double liveSeconds = 0.0;
    for (auto _ : state) {
        frozenSeconds += timedLightFrame(frozen);
        liveSeconds += timedLightFrame(live);
    }
    const double frames = double(state.iterations());
    state.counters["frozenMs"] = 1000.0 * frozenSeconds / frames;
    state.counters["liveMs"] = 1000.0 * liveSeconds / frames;
    state.counters["frozenToLive"] = frozenSeconds / liveSeconds;
    frozen.setActive(false);
    live.setActive(false);
}
BENCHMARK(BM_VariancePointFrozenFaces)->Iterations(50)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace variance_lights_bench
