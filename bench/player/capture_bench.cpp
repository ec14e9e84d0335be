// The capture's cost over drawing alone: the sample production (the data.ky that data/ builds,
// without music) at 1280 x 720, one frame for each second of production time (132 frames), drawn
// into the capture's own frame buffer by FrameCapture, which reads every frame back through its
// pixel buffers and hands it to the writer thread (whose sink here keeps nothing: the encoder's
// time is ffmpeg's), against the same frames drawn into the same frame buffer by a new player and
// waited for with glFinish, without reading them back. After a first pass of each (every scene
// seen), three passes of each alternate and the fastest of each counts, in wall time (llvmpipe
// draws on threads of its own). Counters: capture_frames_per_second, drawing_frames_per_second,
// capture_over_drawing (the goal: at most 1.3) and allocations_beyond_drawing_per_frame, the
// global allocations from the second frame on of a capture less those of the same frames drawn
// alone by a new player (whose renderer grows its lists over its first frames), per frame (the
// goal: 0). Goals: rows of bench/goals/goals.cpp.
//
// Run it alone: "ky_benchmarks --benchmark_filter=CaptureAgainstDrawing".

#include "base/allocation.h"
#include "base/archive.h"
#include "base/global_file_system.h"
#include "bench/player/bench_gl_window.h"
#include "effect/nodes/all/register_all_nodes.h"
#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_cache.h"
#include "player/capture/capture_target.h"
#include "player/capture/capture_timing.h"
#include "player/capture/frame_capture.h"
#include "player/capture/frame_sink.h"
#include "player/player.h"
#include "player/project/project.h"
#include "tests/support/build_paths.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace capture_bench {

namespace {

constexpr std::int32_t width = 1280;
constexpr std::int32_t height = 720;
constexpr std::uint32_t framesPerSecond = 1;
constexpr int rounds = 3;

class DiscardingSink : public Kyed::FrameSink {
public:
    void writeFrame(const std::uint8_t*) override {}
};

// The sample production, loaded once, on the benchmarks' context; null (and state skipped) when
// either is missing.
Kyed::Project* sampleProject(benchmark::State& state) {
    if (!haveBenchGlContext(state))
        return nullptr;
    static std::unique_ptr<Kyed::Project> project;
    static std::string failure;
    if (!project && failure.empty()) {
        Kyed::Effect::installAllNodes();
        try {
            const auto data = std::make_shared<Kyar::Archive>(
                (std::string(KyBuildPaths::dataDir) + "/data.ky").c_str());
            Kyen::setGlobalFileSystem(data);
            project = std::make_unique<Kyed::Project>();
            Kyed::Project::load(*project, "demo.demo", false, *data, {});
        } catch (const std::exception& error) {
            project.reset();
            failure = std::string("sample production: ") + error.what();
        }
    }
    if (!project)
        state.SkipWithError(failure.c_str());
    return project.get();
}

std::uint64_t frameCount(const Kyed::Project& project) {
    return Kyed::captureFrameCount(project.lengthMs(), framesPerSecond);
}

// Captures every frame; the global allocations from the second frame on.
std::uint64_t captureAll(Kyed::Project& project, DiscardingSink& sink) {
    Kyed::FrameCapture capture(project, {width, height, 0}, framesPerSecond, sink);
    // The first frame makes what the frames share.
    capture.drawNextFrame();
    const std::uint64_t afterFirst = totalAllocationCount();
    const std::uint64_t frames = frameCount(project);
    while (capture.framesDrawn() < frames)
        capture.drawNextFrame();
    capture.finish();
    return totalAllocationCount() - afterFirst;
}

// Draws every frame with a new player into target; the global allocations from the second frame
// on.
std::uint64_t drawAll(Kyed::Project& project, Kyed::CaptureTarget& target) {
    Player player(project, nullptr);
    player.seek(0);
    const std::uint64_t frames = frameCount(project);
    std::uint64_t afterFirst = 0;
    for (std::uint64_t n = 0; n < frames; ++n) {
        if (n == 1)
            afterFirst = totalAllocationCount();
        player.seekTo(Kyed::captureFrameTimeMs(n, framesPerSecond));
        target.bind();
        player.render();
        glFinish();
    }
    glStateCache.bindFramebuffer(0);
    return totalAllocationCount() - afterFirst;
}

// Wall seconds of call().
template <class Call> double secondsOf(Call call) {
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_CaptureAgainstDrawing(benchmark::State& state) {
    Kyed::Project* project = sampleProject(state);
    if (project == nullptr)
        return;
    DiscardingSink sink;
    Kyed::CaptureTarget target(width, height, 0);
    // Every scene seen once by both.
    drawAll(*project, target);
    captureAll(*project, sink);
    double drawing = 1e30;
    double capturing = 1e30;
    std::uint64_t drawingAllocations = 0;
    std::uint64_t captureAllocations = 0;
    for (auto _ : state) {
        // The two alternate, and the fastest pass of each counts: a machine busy with other work
        // slows some passes of either, not one of them alone.
        for (int round = 0; round < rounds; ++round) {
            drawing = std::min(drawing,
                               secondsOf([&] { drawingAllocations = drawAll(*project, target); }));
            capturing = std::min(
                capturing, secondsOf([&] { captureAllocations = captureAll(*project, sink); }));
        }
    }
    const auto frames = static_cast<double>(frameCount(*project));
    state.counters["drawing_frames_per_second"] = frames / drawing;
    state.counters["capture_frames_per_second"] = frames / capturing;
    state.counters["capture_over_drawing"] = capturing / drawing;
    // A new player's renderer grows its lists over the first frames of each scene: what the
    // capture allocates beyond the same frames drawn alone by a new player.
    state.counters["allocations_beyond_drawing_per_frame"] =
        (static_cast<double>(captureAllocations) - static_cast<double>(drawingAllocations)) /
        frames;
}

BENCHMARK(BM_CaptureAgainstDrawing)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

} // namespace capture_bench
