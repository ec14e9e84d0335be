// What a depth shadow costs in a frame: the lit test scene (a white quad lit by the shader bank for
// the scene state's light setup) under "lt.spot.shadow" with a 512 x 512 map against the same
// frame under a plain "lt.spot" of the same beam, alternately, in one run. Every shadow frame is a
// new frame (the node's evaluated flag cleared as the frame renderer does), so it renders its map
// and then the lit scene with the map's lookups. The benchmark reports the time of a shadow frame
// ("shadowMs"), of a plain frame ("spotMs"), their ratio ("shadowToSpot"; the goal on Mesa's
// llvmpipe: at most 3, the depth pass drawing the scene once more into a map about as large as
// the frame and the lookups adding to each pixel) and the heap blocks the shadow frames allocate
// ("blocksAllocated"; the goal: 0). Three frames of each are drawn before the timing: they build
// the programs and the map.
//
// Run it alone: "ky_benchmarks --benchmark_filter=ShadowLights".

#include "base/allocation.h"
#include "bench/effect/light_frame_timing.h"
#include "bench/player/bench_gl_window.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/vector_property.h"
#include "effect/core/scene/scene_state.h"
#include "effect/nodes/light/plain_light_nodes.h"
#include "effect/nodes/light/shadow_map_light_nodes.h"
#include "gfx/binding/gl_api.h"
#include "tests/support/lit_quad_scene.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace shadow_lights_bench {

namespace {

using namespace Kyed::Effect;

void BM_ShadowLightsAgainstPlainSpot(benchmark::State& state) {
    if (!haveBenchGlContext(state))
        return;
    KyTest::LitQuadScene quad;
    ShadowMapSpotLightNode shadow;
    SpotLightNode plain;
    aimSpotAtTheQuad(shadow, ShadowMapSpotLightNodeSlots::position,
                     ShadowMapSpotLightNodeSlots::direction);
    aimSpotAtTheQuad(plain, SpotLightNodeSlots::position, SpotLightNodeSlots::direction);
    setBoundedFloat(shadow, ShadowMapSpotLightNodeSlots::cutoffAngle, 60);
    setBoundedFloat(plain, SpotLightNodeSlots::cutoffAngle, 60);
    quad.connect(shadow.input(0)->sink(0));
    quad.connect(plain.input(0)->sink(0));
    shadow.setActive(true);
    for (int warm = 0; warm < 3; ++warm) {
        timedLightFrame(shadow);
        timedLightFrame(plain);
    }
    double shadowSeconds = 0.0;
    double plainSeconds = 0.0;
    std::uint64_t blocks = 0;
    for (auto _ : state) {
        const std::uint64_t before = totalAllocationCount();
        shadowSeconds += timedLightFrame(shadow);
        blocks += totalAllocationCount() - before;
        plainSeconds += timedLightFrame(plain);
    }
    const double frames = double(state.iterations());
    state.counters["shadowMs"] = 1000.0 * shadowSeconds / frames;
    state.counters["spotMs"] = 1000.0 * plainSeconds / frames;
    state.counters["shadowToSpot"] = shadowSeconds / plainSeconds;
    state.counters["blocksAllocated"] = double(blocks);
    shadow.setActive(false);
}
BENCHMARK(BM_ShadowLightsAgainstPlainSpot)->Iterations(100)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace shadow_lights_bench
