// What light shafts cost in a frame: "lt.spot.shadow" over the lit test scene and a 128-slice
// "ray.proj2" in its cone against the same frame over the lit test scene alone, alternately, in
// one run. Every frame is a new frame (the light's evaluated flag cleared as the frame renderer
// does): the depth pass, then the scene with the light and the shafts, each slice a polygon cut
// through the cone and blended additively with a depth-map lookup per pixel. The benchmark reports
// the time of a frame with rays ("raysMs"), of one without ("plainMs"), their ratio
// ("raysToPlain"; the goal on Mesa's llvmpipe with its rasterizer threads: at most 8, about 6
// measured, the frame being bound by blending the 128 layers over the cone's part of the frame
// where the plain frame draws two quads; about 12 with LP_NUM_THREADS=0, the CPU time of the
// node itself staying near that of the plain frame), the heap blocks the rays frames allocate
// ("blocksAllocated"; the goal: 0) and the buffer uploads and mappings of one more such frame,
// counted through the GL call counter ("bufferUploads"; the goal: 0, the slices coming from
// client memory).
// Three frames of each are drawn before the timing: they build the programs and the map.
//
// Run it alone: "ky_benchmarks --benchmark_filter=LightRays".

#include "base/allocation.h"
#include "bench/effect/light_frame_timing.h"
#include "bench/player/bench_gl_window.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/vector_property.h"
#include "effect/core/scene/scene_state.h"
#include "effect/nodes/light/light_ray_nodes.h"
#include "effect/nodes/light/shadow_map_light_nodes.h"
#include "gfx/binding/gl_api.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/lit_quad_scene.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace light_rays_bench {

namespace {

using namespace Kyed::Effect;
using Spot = ShadowMapSpotLightNodeSlots;
using Rays = SpotProjectorRayNodeSlots;

// The floor and, when given, the rays.
class FloorAndRays : public NodeImpl<SceneSource, Detail::EmptyTypes<void>,
                                     Detail::EmptyTypes<void>, Detail::EmptyTypes<void>> {
public:
    explicit FloorAndRays(SceneSource* rays) : rays_(rays) {}
    const char* label() const override { return "floor and rays"; }
    void drawScene(SceneState& state) override {
        floor_.drawScene(state);
        if (rays_ != nullptr)
            rays_->drawScene(state);
    }

private:
    KyTest::LitQuadScene floor_;
    SceneSource* rays_;
};

// A spot at (0, 0.6, 0.2) shining down and back onto the floor at z = -0.5 with a 35 degree cone.
void aim(ShadowMapSpotLightNode& light) {
    dynamic_cast<VectorPropBase<3>&>(*light.dynamicProp(Spot::position)).setValue({0, 0.6f, 0.2f});
    dynamic_cast<VectorPropBase<3>&>(*light.dynamicProp(Spot::direction)).setValue({0, -1, -0.6f});
    dynamic_cast<BoundedFloatPropBase&>(*light.dynamicProp(Spot::cutoffAngle)).setValue(35);
    dynamic_cast<FloatPropBase&>(*light.dynamicProp(Spot::nearPlane)).setValue(0.05f);
    dynamic_cast<FloatPropBase&>(*light.dynamicProp(Spot::farPlane)).setValue(3);
}

// The calls that fill or map a buffer.
std::size_t bufferUploads(const KyTest::GlCallCounter& calls) {
    std::size_t count = 0;
    for (const std::string& name : calls.names()) {
        if (name.find("BufferData") != std::string::npos ||
            name.find("BufferSubData") != std::string::npos ||
            name.find("MapBuffer") != std::string::npos ||
            name.find("MapNamedBuffer") != std::string::npos)
            ++count;
    }
    return count;
}

void BM_LightRaysAgainstPlainFrame(benchmark::State& state) {
    if (!haveBenchGlContext(state))
        return;
    SpotProjectorRayNode rays;
    dynamic_cast<FloatPropBase&>(*rays.dynamicProp(Rays::nearDistance)).setValue(0.05f);
    dynamic_cast<FloatPropBase&>(*rays.dynamicProp(Rays::farDistance)).setValue(1.5f);
    FloorAndRays withRays(&rays);
    FloorAndRays withoutRays(nullptr);
    ShadowMapSpotLightNode raysLight;
    ShadowMapSpotLightNode plainLight;
    aim(raysLight);
    aim(plainLight);
    withRays.connect(raysLight.input(0)->sink(0));
    withoutRays.connect(plainLight.input(0)->sink(0));
    raysLight.setActive(true);
    plainLight.setActive(true);
    for (int warm = 0; warm < 3; ++warm) {
        timedLightFrame(raysLight);
        timedLightFrame(plainLight);
    }
    double raysSeconds = 0.0;
    double plainSeconds = 0.0;
    std::uint64_t blocks = 0;
    std::size_t uploads = 0;
    for (auto _ : state) {
        const std::uint64_t before = totalAllocationCount();
        raysSeconds += timedLightFrame(raysLight);
        blocks += totalAllocationCount() - before;
        plainSeconds += timedLightFrame(plainLight);
    }
    {
        // One more frame under the counter, which records (and allocates) as it goes.
        const KyTest::GlCallCounter calls;
        timedLightFrame(raysLight);
        uploads = bufferUploads(calls);
    }
    const double frames = double(state.iterations());
    state.counters["raysMs"] = 1000.0 * raysSeconds / frames;
    state.counters["plainMs"] = 1000.0 * plainSeconds / frames;
    state.counters["raysToPlain"] = raysSeconds / plainSeconds;
    state.counters["blocksAllocated"] = double(blocks);
    state.counters["bufferUploads"] = double(uploads);
    raysLight.setActive(false);
    plainLight.setActive(false);
}
BENCHMARK(BM_LightRaysAgainstPlainFrame)->Iterations(50)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace light_rays_bench
