// The sample production frame by frame: the data.ky that data/ builds, loaded as the player loads
// it (without music), drawn through Player::render into the 320 x 180 hidden window of
// bench_gl_window.h, the project time moving 16 ms per frame and starting again at 0 after the
// production's last frame. A first pass over the whole production comes before anything is
// counted, so every scene has been seen. Reported: the wall time of a measured frame (glFinish
// included: the driver draws on threads of its own) and allocations_per_frame, the global
// allocations per frame over a second whole pass and the measured frames. The goal is 0: a frame
// of a loaded project allocates nothing.
//
// Then, once per run of the program, every scene at 1280 x 720 (scene_frame_times.h): the median
// and worst frame of each scene in wall and CPU time are printed (KY_BENCH_SCENES in the
// environment names the scenes to measure, all when unset), and the counters
// "worst_scene_median_ms" (the goal: within 33 ms, 30 frames a second), "worst_scene_worst_ms"
// and "worst_scene_cpu_median_ms" give the slowest scene's. The measured frame is timed in wall
// time beside the process's CPU time, which counts llvmpipe's threads. Goals: rows of
// bench/goals/goals.cpp.
//
// Run it alone: "ky_benchmarks --benchmark_filter=SampleProduction".

#include "base/allocation.h"
#include "base/archive.h"
#include "base/global_file_system.h"
#include "bench/player/bench_gl_window.h"
#include "bench/player/scene_frame_times.h"
#include "effect/nodes/all/register_all_nodes.h"
#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_cache.h"
#include "player/player.h"
#include "player/project/project.h"
#include "tests/support/build_paths.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace sample_production_bench {

namespace {

constexpr std::uint64_t frameMs = 16;

void BM_SampleProductionFrame(benchmark::State& state) {
    BenchGlWindow& window = benchGlWindow();
    if (!window.ok()) {
        state.SkipWithError(window.error().c_str());
        return;
    }
    Kyed::Effect::installAllNodes();
    Kyed::Project project;
    try {
        const auto data = std::make_shared<Kyar::Archive>((std::string(KyBuildPaths::dataDir) + "/data.ky").c_str());
        Kyen::setGlobalFileSystem(data);
        Kyed::Project::load(project, "demo.demo", false, *data, {});
    } catch (const std::exception& failure) {
        state.SkipWithError((std::string("sample production: ") + failure.what()).c_str());
        return;
    }
    Player player(project, nullptr);
    glStateCache.bindFramebuffer(0);
    glStateCache.setViewport(0, 0, BenchGlWindow::width, BenchGlWindow::height);

    const std::uint64_t length = project.lengthMs();
    std::uint64_t time = 0;
    auto frame = [&] {
        player.seek(time);
        player.render();
        glFinish();
        time = time + frameMs < length - 1 ? time + frameMs : 0;
    };
    // The frames of one whole production, from 0 back to 0; how many.
    auto wholeProduction = [&] {
        std::uint64_t frames = 0;
        do {
            frame();
            ++frames;
        } while (time != 0);
        return frames;
    };

    wholeProduction();
    const std::uint64_t allocationsBefore = totalAllocationCount();
    const std::uint64_t countedFrames = wholeProduction();
    for (auto _ : state)
        frame();
    const std::uint64_t allocations = totalAllocationCount() - allocationsBefore;
    state.counters["allocations_per_frame"] =
        static_cast<double>(allocations) /
        static_cast<double>(countedFrames + static_cast<std::uint64_t>(state.iterations()));

    static std::vector<SceneFrameTimes::Scene> scenes;
    if (scenes.empty()) {
        scenes = SceneFrameTimes::measure(player, BenchGlWindow::width, BenchGlWindow::height);
        SceneFrameTimes::print(scenes, std::cout);
    }
    SceneFrameTimes::Scene worst;
    for (const SceneFrameTimes::Scene& scene : scenes) {
        if (scene.medianMs >= worst.medianMs)
            worst = scene;
    }
    state.counters["worst_scene_median_ms"] = worst.medianMs;
    state.counters["worst_scene_worst_ms"] = worst.worstMs;
    state.counters["worst_scene_cpu_median_ms"] = worst.cpuMedianMs;
    state.SetLabel("slowest scene: " + worst.name);
}

BENCHMARK(BM_SampleProductionFrame)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace sample_production_bench
