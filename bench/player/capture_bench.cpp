// The capture's cost over drawing alone: the sample production (the data.ky that data/ builds,
// without music) at 1280 x 720, two frames a second of production time (264 frames), drawn into the
// capture's own frame buffer by FrameCapture, which reads every frame back through its pixel
// buffers and hands it to the writer thread (whose sink here keeps nothing: the encoder's own time
// is ffmpeg's), against the same frames drawn into the same frame buffer and waited for with
// glFinish, without reading them back. Each benchmark first draws its frames once unmeasured, so
// that every scene has been seen. Counters: frames_per_second, and for the capture
// allocations_beyond_drawing_per_frame: the global allocations from the second frame on of a
// capture, less those of the same frames drawn alone by a new player (the renderer's lists grow
// over a new player's first frames), per frame; the goal is 0. Goals: rows of
// bench/goals/goals.cpp (the capture at most 1.3 times drawing alone).
//
// Run it alone: "ky_benchmarks --benchmark_filter=SampleFrames".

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

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace capture_bench {

namespace {

constexpr std::int32_t width = 1280;
constexpr std::int32_t height = 720;
constexpr std::uint32_t framesPerSecond = 2;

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

// The frames of the measured runs, counted as frames_per_second.
double countFrames(benchmark::State& state, const Kyed::Project& project) {
    const double frames =
        static_cast<double>(frameCount(project)) * static_cast<double>(state.iterations());
    state.counters["frames_per_second"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    return frames;
}

void BM_CaptureSampleFrames(benchmark::State& state) {
    Kyed::Project* project = sampleProject(state);
    if (project == nullptr)
        return;
    DiscardingSink sink;
    captureAll(*project, sink);
    std::uint64_t allocations = 0;
    for (auto _ : state)
        allocations += captureAll(*project, sink);
    const double frames = countFrames(state, *project);
    // A new player's renderer grows its lists over the first frames of each scene; the frames
    // drawn alone by another new player show what of the count is the renderer's.
    Kyed::CaptureTarget target(width, height, 0);
    const auto drawing =
        static_cast<double>(drawAll(*project, target)) * static_cast<double>(state.iterations());
    state.counters["allocations_beyond_drawing_per_frame"] =
        (static_cast<double>(allocations) - drawing) / frames;
}

void BM_DrawSampleFramesWithoutReadBack(benchmark::State& state) {
    Kyed::Project* project = sampleProject(state);
    if (project == nullptr)
        return;
    Kyed::CaptureTarget target(width, height, 0);
    drawAll(*project, target);
    for (auto _ : state)
        drawAll(*project, target);
    countFrames(state, *project);
}

BENCHMARK(BM_DrawSampleFramesWithoutReadBack)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureSampleFrames)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

} // namespace capture_bench
