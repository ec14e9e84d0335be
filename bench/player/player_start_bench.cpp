// The player's whole start, as the front end makes it: the sample production's data.ky on the
// first file-system stack, the loading project found through the loading stack (the built-in
// archive: the sample has no loading project of its own), its first frame shown, then demo.demo
// loaded through the loading stack with the loading screen's progress callback (LoadingProgress,
// the one both front ends use), and last the demo's first frame. Frames are drawn as the player
// shows them in a 1280 x 720 window with 4 samples (a frame buffer of that size, the window's
// sample count set to 4) and "shown" with glFinish, as a buffer swap waits for the frame. The
// music is not opened (no audio device here). The shader bank's programs go between starts, and
// models and textures go with the projects that hold them; what the driver keeps for the process
// does not go, so these starts are shorter than a new process's and the drawing's share of them
// larger.
//
// Each iteration starts twice: with the loading screen drawn, and with a progress callback that
// draws nothing. Counters, medians over the starts: drawn_ms and plain_ms, their ratio
// drawn_over_plain (the goal in bench/goals/goals.cpp: at most 1.2, the loading screen taking a
// bounded share of the start however slow one of its frames is), the progress drawings of a drawn
// start and their time (drawings, drawing_ms), and the parts of a plain start (loading_frame_ms,
// demo_load_ms, demo_frame_ms). Where the time of the median plain start went is printed once per
// run of the program: reading the nodes, initialising them by node type, reading the timelines,
// the frames.
//
// Run it alone: "ky_benchmarks --benchmark_filter=PlayerStart".

#include "base/archive.h"
#include "base/file_system.h"
#include "base/global_file_system.h"
#include "bench/player/bench_gl_window.h"
#include "effect/nodes/all/register_all_nodes.h"
#include "effect/shader/shader_bank.h"
#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_cache.h"
#include "player/front_end/file_system_stacks.h"
#include "player/front_end/loading_progress.h"
#include "player/front_end/project_loading.h"
#include "player/player.h"
#include "player/project/project.h"
#include "tests/support/build_paths.h"
#include "tests/support/window_samples.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace player_start_bench {

namespace {

constexpr std::int32_t width = 1280;
constexpr std::int32_t height = 720;
constexpr std::int32_t samples = 4;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Where the time of a load goes, from the reader's progress reports: the time up to each report
// belongs to the step that report ends. Node creation reports come before each node is read, the
// initialisation reports after each node's initialisation (the first one's time also holds the
// reading of the connections, links and effects).
class LoadBreakdown {
public:
    void start() {
        *this = LoadBreakdown();
        last_ = Clock::now();
    }

    void report(const char* text) {
        const double ms = msSince(last_);
        const std::string step = text;
        if (step.rfind("init (", 0) == 0) {
            initByType_[step.substr(6, step.size() - 7)] += ms;
            initTotal_ += ms;
        } else if (step == "timelines") {
            // The end of the initialisation pass.
            initTotal_ += ms;
        } else if (step == "music") {
            timelines_ += ms;
        } else {
            reading_ += ms;
        }
        last_ = Clock::now();
    }

    // The rest of the load after the last report (the music, the end of the reader).
    void finish() { tail_ = msSince(last_); }

    void print(double loadingProjectMs, double loadingFrameMs, double firstDemoFrameMs,
               double totalMs) const {
        std::vector<std::pair<double, std::string>> types;
        for (const auto& [type, ms] : initByType_)
            types.emplace_back(ms, type);
        std::sort(types.rbegin(), types.rend());
        char line[160];
        std::cout << "\nplayer start, where the time goes (the median start drawing nothing):\n";
        const std::pair<const char*, double> steps[] = {
            {"loading project, loaded", loadingProjectMs},
            {"loading project's first frame", loadingFrameMs},
            {"demo: reading nodes (up to the links)", reading_},
            {"demo: initialising nodes", initTotal_},
            {"demo: reading the timelines", timelines_},
            {"demo: the end of the load", tail_},
            {"demo's first frame", firstDemoFrameMs},
            {"whole start", totalMs},
        };
        for (const auto& [name, ms] : steps) {
            std::snprintf(line, sizeof line, "  %-44s %10.1f ms\n", name, ms);
            std::cout << line;
        }
        std::cout << "  initialisation by node type (the slowest):\n";
        for (std::size_t i = 0; i < types.size() && i < 12; ++i) {
            std::snprintf(line, sizeof line, "    %-42s %10.1f ms\n", types[i].second.c_str(),
                          types[i].first);
            std::cout << line;
        }
    }

private:
    Clock::time_point last_;
    double reading_ = 0;
    double initTotal_ = 0;
    double timelines_ = 0;
    double tail_ = 0;
    std::map<std::string, double> initByType_;
};

// The figures of one start, in milliseconds.
struct StartFigures {
    double loadingProject = 0; // the loading project found and loaded
    double loadingFrame = 0;   // its first frame
    double demoLoad = 0;       // the demo's load, with the progress callback
    double demoFrame = 0;      // the demo's first frame
    double whole = 0;
    int drawings = 0;   // progress drawings
    double drawing = 0; // their time
};

// One start of the player over data, the loading screen drawn or not; frames go to the current
// frame buffer and viewport. The breakdown gets the reports of the demo's load when nothing is
// drawn. The shader bank's programs go afterwards, so the next start compiles them again as a new
// process does.
StartFigures startPlayer(const std::shared_ptr<Kyar::Archive>& data, bool drawn,
                         LoadBreakdown& breakdown) {
    const auto show = [] { glFinish(); };
    StartFigures figures;
    const Clock::time_point start = Clock::now();
    const auto first = std::make_shared<Kyen::FileSystemStack>();
    first->push_back(data);
    Kyen::setGlobalFileSystem(first);
    std::shared_ptr<Kyen::FileSystemStack> loadingStack = makeLoadingStack(*first);
    LoadingProject loading = loadLoadingProject(loadingStack, builtInLoadingArchive(), {});
    if (loading.project == nullptr)
        throw std::runtime_error("no loading project");
    figures.loadingProject = msSince(start);
    std::unique_ptr<Kyed::Project> demo;
    {
        Player loadingPlayer(*loading.project, nullptr);
        const Clock::time_point loadingFrame = Clock::now();
        loadingPlayer.play();
        loadingPlayer.render();
        show();
        figures.loadingFrame = msSince(loadingFrame);
        Kyed::Project::Progress progress;
        if (drawn) {
            progress = LoadingProgress(
                loadingPlayer, [] { return true; },
                [&loadingPlayer, &show, &figures] {
                    const Clock::time_point drawing = Clock::now();
                    loadingPlayer.render();
                    show();
                    ++figures.drawings;
                    figures.drawing += msSince(drawing);
                    return true;
                });
        } else {
            progress = [&breakdown](const char* text, float) {
                breakdown.report(text);
                return true;
            };
        }
        breakdown.start();
        const Clock::time_point load = Clock::now();
        demo = loadProject("demo.demo", progress, {});
        figures.demoLoad = msSince(load);
        breakdown.finish();
    }
    loading.project.reset();
    Kyen::setGlobalFileSystem(first);
    loadingStack.reset();
    const Clock::time_point demoFrame = Clock::now();
    {
        Player player(*demo, nullptr);
        player.render();
        show();
    }
    figures.demoFrame = msSince(demoFrame);
    figures.whole = msSince(start);
    demo.reset();
    Kyed::Effect::ShaderBank::shutdown();
    return figures;
}

double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Each iteration starts the player twice, once drawing the loading screen and once not, in turns
// first, so that a machine whose speed drifts slows both alike; the counters are the medians.
void BM_PlayerStart(benchmark::State& state) {
    if (!haveBenchGlContext(state))
        return;
    Kyed::Effect::installAllNodes();
    std::shared_ptr<Kyar::Archive> data;
    try {
        data = std::make_shared<Kyar::Archive>((std::string(KyBuildPaths::dataDir) + "/data.ky").c_str());
    } catch (const std::exception& failure) {
        state.SkipWithError((std::string("sample production: ") + failure.what()).c_str());
        return;
    }
    const auto colour =
        Ky::Texture::create2d(GL_RGBA8, width, height, Ky::TextureParams::defaults, false);
    const auto window = benchTarget(colour);
    const std::uint32_t savedFramebuffer = glStateCache.drawFramebuffer;
    const GlStateCache::Box savedViewport = glStateCache.viewport;
    const std::shared_ptr<Kyen::FileSystem> savedFileSystem = Kyen::globalFileSystem();
    KyTest::WindowSamples windowSamples(samples);
    glStateCache.bindFramebuffer(window->id());
    glStateCache.setViewport(0, 0, width, height);

    // The first start in the process also pays for what the driver does once per process: one
    // start, not counted, comes first. Programs that other benchmarks left in the bank go too.
    LoadBreakdown breakdown;
    Kyed::Effect::ShaderBank::shutdown();
    std::vector<StartFigures> drawnStarts;
    std::vector<StartFigures> plainStarts;
    std::vector<LoadBreakdown> plainBreakdowns;
    try {
        startPlayer(data, true, breakdown);
        for (auto _ : state) {
            const bool drawnFirst = drawnStarts.size() % 2 == 0;
            for (const bool drawn : {drawnFirst, !drawnFirst}) {
                const StartFigures figures = startPlayer(data, drawn, breakdown);
                (drawn ? drawnStarts : plainStarts).push_back(figures);
                if (!drawn)
                    plainBreakdowns.push_back(breakdown);
            }
        }
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
    }
    glStateCache.bindFramebuffer(savedFramebuffer);
    glStateCache.setViewport(savedViewport);
    Kyen::setGlobalFileSystem(savedFileSystem);
    if (drawnStarts.empty() || plainStarts.empty())
        return;

    const auto median = [](const std::vector<StartFigures>& starts, double StartFigures::*field) {
        std::vector<double> values;
        for (const StartFigures& figures : starts)
            values.push_back(figures.*field);
        return medianOf(values);
    };
    const double drawnMs = median(drawnStarts, &StartFigures::whole);
    const double plainMs = median(plainStarts, &StartFigures::whole);
    state.counters["drawn_ms"] = drawnMs;
    state.counters["plain_ms"] = plainMs;
    state.counters["drawn_over_plain"] = drawnMs / plainMs;
    state.counters["drawing_ms"] = median(drawnStarts, &StartFigures::drawing);
    std::vector<double> drawings;
    for (const StartFigures& figures : drawnStarts)
        drawings.push_back(figures.drawings);
    state.counters["drawings"] = medianOf(drawings);
    state.counters["loading_frame_ms"] = median(plainStarts, &StartFigures::loadingFrame);
    state.counters["demo_load_ms"] = median(plainStarts, &StartFigures::demoLoad);
    state.counters["demo_frame_ms"] = median(plainStarts, &StartFigures::demoFrame);

    // Where the time of the median start without drawing went, once per run of the program.
    static bool printed = false;
    if (printed)
        return;
    printed = true;
    std::vector<std::size_t> order(plainStarts.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return plainStarts[a].whole < plainStarts[b].whole;
    });
    const std::size_t middle = order[order.size() / 2];
    const StartFigures& figures = plainStarts[middle];
    plainBreakdowns[middle].print(figures.loadingProject, figures.loadingFrame, figures.demoFrame,
                                  figures.whole);
}

BENCHMARK(BM_PlayerStart)->Iterations(7)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

} // namespace player_start_bench
