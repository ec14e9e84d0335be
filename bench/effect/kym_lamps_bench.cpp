// What a model lamp's shadow costs in the sample's model frame: the creature of the built sample
// (models/creature.kym) seen through its camera ("kym-camera") under its key spot as
// "kym.lt.shadow" with a 512 x 512 map, against the same frame under the same lamp as "kym.lt",
// alternately, in one run. Each frame also runs a "kym.diff" modifier on the creature's first
// material, as a project that pulses a colour does. Every shadow frame is a new frame (the lamp's
// evaluated flag cleared as the frame renderer does), so it renders its map and then the lit
// model with the map's lookups.
//
// The benchmark reports the time of a shadow frame ("shadowMs"), of a plain frame ("lampMs"),
// their ratio ("shadowToLamp"; the goal on Mesa's llvmpipe: at most 5, the depth pass drawing the
// model once more into a map of 4.5 times the pixels of the benchmark's 320 x 180 frame, and the
// lookups adding to each lit pixel; measured 3.5 to 4.2 on a loaded machine)
// and the heap blocks the frames of both lamps and the modifier allocate ("blocksAllocated"; the
// goal: 0). Three frames of each are drawn before the timing: they build the programs and the map.
//
// It needs an OpenGL context: the hidden window of bench_gl_window.h (under Xvfb without a
// display). Run it alone: "ky_benchmarks --benchmark_filter=KymLamps".

#include "base/allocation.h"
#include "bench/player/bench_gl_window.h"
#include "effect/kym/nodes/kym_camera_node.h"
#include "effect/kym/nodes/kym_light_node.h"
#include "effect/kym/nodes/kym_material_modifier_nodes.h"
#include "effect/kym/nodes/kym_scene_node.h"
#include "effect/kym/nodes/kym_shadow_map_light_node.h"
#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_cache.h"
#include "tests/support/build_paths.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace kym_lamps_bench {

namespace {

using namespace Kyed::Effect;
using Clock = std::chrono::steady_clock;

// The lamp on the file's lamp 0 (the key spot) with the lamp's values, as an editor sets it.
template <class Lamp> void aimAtKey(Lamp& lamp, const std::string& path, KymSceneNode& scene) {
    lamp.file().setPath(path);
    scene.connect(lamp.input(0)->sink(0));
    lamp.initOnce();
    lamp.staticPropChanged(&lamp.lampIndex());
    lamp.setPreloaded(true);
    lamp.setActive(true);
}

// The seconds of one frame through the camera over the lamp, the modifier written first.
double timedFrame(KymCameraNode& camera, Node& lamp, KymSetDiffuseNode& diffuse,
                  std::uint64_t& blocks) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const std::uint64_t before = totalAllocationCount();
    const Clock::time_point start = Clock::now();
    lamp.setEvaluated(false);
    diffuse.render();
    camera.render();
    glFinish();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    blocks += totalAllocationCount() - before;
    return seconds;
}

void BM_KymLampsShadowAgainstPlain(benchmark::State& state) {
    if (!haveBenchGlContext(state))
        return;
    const std::string path = std::string(KyBuildPaths::dataDir) + "/sample/models/creature.kym";
    KymSceneNode scene;
    scene.file().setPath(path);
    scene.layers().setMask(0xFFFFF);
    scene.initOnce();
    scene.setPreloaded(true);
    scene.setActive(true);
    if (scene.instances().empty()) {
        state.SkipWithError("the sample's model did not load");
        return;
    }
    KymShadowMapLightNode shadow;
    KymLightNode plain;
    aimAtKey(shadow, path, scene);
    aimAtKey(plain, path, scene);
    if (!shadow.lamp().bound()) {
        state.SkipWithError("the sample's model has no lamp");
        return;
    }
    KymCameraNode shadowCamera;
    KymCameraNode plainCamera;
    for (auto [camera, lamp] : {std::pair<KymCameraNode*, SceneSource*>{&shadowCamera, &shadow},
                                {&plainCamera, &plain}}) {
        camera->file().setPath(path);
        lamp->connect(camera->input(0)->sink(0));
        camera->initOnce();
    }
    KymSetDiffuseNode diffuse;
    diffuse.file().setPath(path);
    diffuse.init();
    diffuse.valueProp().setRgba({0.9f, 0.6f, 0.5f, 1});
    glStateCache.setDepthTestEnabled(true);

    std::uint64_t blocks = 0;
    for (int warm = 0; warm < 3; ++warm) {
        timedFrame(shadowCamera, shadow, diffuse, blocks);
        timedFrame(plainCamera, plain, diffuse, blocks);
    }
    blocks = 0;
    double shadowSeconds = 0.0;
    double plainSeconds = 0.0;
    for (auto _ : state) {
        shadowSeconds += timedFrame(shadowCamera, shadow, diffuse, blocks);
        plainSeconds += timedFrame(plainCamera, plain, diffuse, blocks);
    }
    glStateCache.useProgram(0);
    const double frames = double(state.iterations());
    state.counters["shadowMs"] = 1000.0 * shadowSeconds / frames;
    state.counters["lampMs"] = 1000.0 * plainSeconds / frames;
    state.counters["shadowToLamp"] = shadowSeconds / plainSeconds;
    state.counters["blocksAllocated"] = double(blocks);
    shadow.setActive(false);
    scene.setActive(false);
}
BENCHMARK(BM_KymLampsShadowAgainstPlain)->Iterations(100)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace kym_lamps_bench
