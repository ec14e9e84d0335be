// The plain lights' cost in a frame. On a context: a frame of the lit test scene (a white quad
// lit by the shader bank for the scene state's light setup) under 8 nested point lights against
// the same frame under 1; the one-run ratio of the two times shows what the lights themselves add
// (the program for eight lights does more per pixel, the nodes only fill and place their states);
// the goal is at most 4 times. Without a context: the traversal of 8 nested lights of each kind
// over an empty scene, with the counter "allocs_per_frame" (the goal: 0, a light's drawScene
// allocates nothing).
//
// Run them alone: "ky_benchmarks --benchmark_filter=Lights".

#include "base/allocation.h"
#include "bench/player/bench_gl_window.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/scene/scene_state.h"
#include "effect/nodes/light/plain_light_nodes.h"
#include "effect/nodes/light/scene_state_filter_nodes.h"
#include "gfx/binding/gl_api.h"
#include "tests/support/lit_quad_scene.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace lights_bench {

namespace {

using namespace Kyed::Effect;

class EmptyScene : public NodeImpl<SceneSource, Detail::EmptyTypes<void>, Detail::EmptyTypes<void>,
                                   Detail::EmptyTypes<void>> {
public:
    const char* label() const override { return "empty"; }
    void drawScene(SceneState&) override {}
};

// count lights of kind Light, each feeding the next, the last feeding scene.
template <class Light>
std::vector<std::unique_ptr<Light>> nestedLights(int count, SceneSource& scene) {
    std::vector<std::unique_ptr<Light>> lights;
    for (int i = 0; i < count; ++i)
        lights.push_back(std::make_unique<Light>());
    for (int i = 0; i < count; ++i) {
        SceneSource& next = i + 1 < count ? static_cast<SceneSource&>(*lights[i + 1]) : scene;
        next.connect(lights[i]->input(0)->sink(0));
    }
    return lights;
}

void BM_LightsLitQuadFrame(benchmark::State& state) {
    if (!haveBenchGlContext(state))
        return;
    KyTest::LitQuadScene quad;
    const auto lights = nestedLights<PointLightNode>(int(state.range(0)), quad);
    SceneState scene;
    lights.front()->drawScene(scene); // builds the program for the setup
    glFinish();
    for (auto _ : state) {
        lights.front()->drawScene(scene);
        glFinish();
    }
    state.counters["lights"] = double(state.range(0));
}
BENCHMARK(BM_LightsLitQuadFrame)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

template <class Light> void BM_LightsTraversal(benchmark::State& state) {
    EmptyScene empty;
    const auto lights = nestedLights<Light>(8, empty);
    SceneState scene;
    lights.front()->drawScene(scene);
    const std::uint64_t allocations = totalAllocationCount();
    std::int64_t frames = 0;
    for (auto _ : state) {
        lights.front()->drawScene(scene);
        ++frames;
    }
    const std::uint64_t allocated = totalAllocationCount() - allocations;
    state.counters["allocs_per_frame"] = frames > 0 ? double(allocated) / double(frames) : 0;
}
BENCHMARK_TEMPLATE(BM_LightsTraversal, SpotLightNode);
BENCHMARK_TEMPLATE(BM_LightsTraversal, DirectionalLightNode);
BENCHMARK_TEMPLATE(BM_LightsTraversal, PointLightNode);
BENCHMARK_TEMPLATE(BM_LightsTraversal, AmbientLightNode);
BENCHMARK_TEMPLATE(BM_LightsTraversal, FogNode);

} // namespace

} // namespace lights_bench
