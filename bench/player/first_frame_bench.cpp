// A scene's first frame against its median frame, as a first play on a machine that never ran the
// production shows them: each measurement runs in a fresh process of this program (started with
// KY_BENCH_FIRST_FRAMES in its environment) whose Mesa shader cache is an empty folder of its
// own. There the sample production's data.ky is loaded as the player loads it (without music),
// then, in one of the two runs, its play prepared as the player prepares it while the loading
// screen shows (player/frame_preparation.h); then it is played in order at 1280 x 720 into a
// frame buffer of that size, as into a window, a frame every 100 ms, each timed to its glFinish. A
// scene is a block of the project's "scenes" channel.
//
// Reported, from the run that prepares: "first_over_median", the largest ratio of a scene's first
// frame to the median of its frames (the goal: at most 1.5, the first frame as smooth as the
// others), and "load_ms" (reading the project and preparing its play); from the run that does not:
// "unprepared_first_over_median" and "unprepared_load_ms" (reading alone). Wall times: llvmpipe
// draws and compiles on threads of its own. The label names the worst scene of each run; every
// scene's first and median frame go to standard error.
//
// Run it alone: "ky_benchmarks --benchmark_filter=FirstFrame".

#include "base/archive.h"
#include "base/global_file_system.h"
#include "bench/player/bench_gl_window.h"
#include "bench/player/scene_frame_times.h"
#include "effect/nodes/all/register_all_nodes.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_context.h"
#include "gfx/state/gl_state_cache.h"
#include "player/frame_preparation.h"
#include "player/player.h"
#include "player/project/project.h"
#include "tests/support/build_paths.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace first_frame_bench {

namespace {

constexpr std::uint64_t stepMs = 100;
constexpr const char* childVariable = "KY_BENCH_FIRST_FRAMES";
// The line of a child's standard output that carries its figures.
constexpr const char* resultTag = "first-frames:";

struct Result {
    double loadMs = 0;
    double firstOverMedian = 0;
    std::string worstScene;
};

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The measurement, in this process: loads, prepares when asked, plays every scene in order.
Result measureHere(bool prepare) {
    Result result;
    setGlSampleCount(4);
    Kyed::Effect::installAllNodes();
    const auto loadStart = std::chrono::steady_clock::now();
    Kyed::Project project;
    const auto data =
        std::make_shared<Kyar::Archive>((std::string(KyBuildPaths::dataDir) + "/data.ky").c_str());
    Kyen::setGlobalFileSystem(data);
    Kyed::Project::load(project, "demo.demo", false, *data, {});
    Player player(project, nullptr);

    Ky::TextureParams params = Ky::TextureParams::defaults;
    params.minFilter = GL_LINEAR;
    const auto colour = Ky::Texture::create2d(GL_RGBA8, SceneFrameTimes::width,
                                              SceneFrameTimes::height, params, false);
    const auto frameBuffer = benchTarget(colour);
    glStateCache.bindFramebuffer(frameBuffer->id());
    // Drawn at the viewport's size, as the player draws in a window.
    glStateCache.setViewport(0, 0, SceneFrameTimes::width, SceneFrameTimes::height);
    if (prepare)
        prepareFrames(player, {});
    glFinish();
    result.loadMs = msSince(loadStart);

    const std::uint64_t last = project.lengthMs() - 1;
    for (const SceneFrameTimes::Scene& scene : SceneFrameTimes::scenesOf(project)) {
        std::vector<double> frames;
        for (std::uint64_t t = scene.start; t < scene.start + scene.length && t < last;
             t += stepMs) {
            player.seek(t);
            const auto frameStart = std::chrono::steady_clock::now();
            player.render();
            glFinish();
            frames.push_back(msSince(frameStart));
        }
        if (frames.empty())
            continue;
        const double median = SceneFrameTimes::medianOf(frames);
        const double ratio = frames.front() / median;
        std::fprintf(stderr, "%-12s %-24s first %8.1f ms, median %8.1f ms: %5.2f\n",
                     prepare ? "prepared" : "unprepared", scene.name.c_str(), frames.front(),
                     median, ratio);
        if (ratio > result.firstOverMedian) {
            result.firstOverMedian = ratio;
            result.worstScene = scene.name;
        }
    }
    return result;
}

// Runs this program again with an empty shader cache of its own to measure there; false (with
// the cause in error) when it cannot.
bool measureInFreshProcess(bool prepare, Result& result, std::string& error) {
    const std::filesystem::path cache =
        std::filesystem::temp_directory_path() /
        ("ky-first-frames-" + std::to_string(::getpid()) + (prepare ? "-prepared" : "-plain"));
    std::filesystem::remove_all(cache);
    std::filesystem::create_directories(cache);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = std::string(childVariable) + "=" +
                                (prepare ? "prepared" : "plain") + " MESA_SHADER_CACHE_DIR='" +
                                cache.string() + "' '" + self +
                                "' --benchmark_filter=^BM_FirstFrameAfterLoad";
    FILE* child = ::popen(command.c_str(), "r");
    if (child == nullptr) {
        error = "cannot start " + self;
        std::filesystem::remove_all(cache);
        return false;
    }
    bool found = false;
    char line[512];
    while (std::fgets(line, sizeof line, child) != nullptr) {
        std::istringstream in(line);
        std::string tag;
        in >> tag;
        if (tag != resultTag)
            continue;
        found = static_cast<bool>(in >> result.loadMs >> result.firstOverMedian);
        std::getline(in >> std::ws, result.worstScene);
        while (!result.worstScene.empty() && result.worstScene.back() == '\n')
            result.worstScene.pop_back();
    }
    const int status = ::pclose(child);
    std::filesystem::remove_all(cache);
    if (!found || status != 0) {
        error = "the measuring process failed";
        return false;
    }
    return true;
}

void BM_FirstFrameAfterLoad(benchmark::State& state) {
    if (const char* child = std::getenv(childVariable)) {
        // The measuring process: its figures go to standard output.
        if (!haveBenchGlContext(state))
            return;
        const Result result = measureHere(std::string(child) == "prepared");
        std::cout << resultTag << ' ' << result.loadMs << ' ' << result.firstOverMedian << ' '
                  << result.worstScene << std::endl;
        for (auto _ : state) {
        }
        return;
    }
    Result prepared;
    Result plain;
    std::string error;
    for (auto _ : state) {
        if (!measureInFreshProcess(true, prepared, error) ||
            !measureInFreshProcess(false, plain, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    state.counters["first_over_median"] = prepared.firstOverMedian;
    state.counters["load_ms"] = prepared.loadMs;
    state.counters["unprepared_first_over_median"] = plain.firstOverMedian;
    state.counters["unprepared_load_ms"] = plain.loadMs;
    state.SetLabel("worst scene: " + prepared.worstScene + " (unprepared: " + plain.worstScene +
                   ")");
}

BENCHMARK(BM_FirstFrameAfterLoad)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

} // namespace first_frame_bench
