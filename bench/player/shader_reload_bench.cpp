// What a shader saved while "player --watch" plays costs: the reload of a small production whose
// program reads the saved fragment stage (the project read again beside the playing one, the
// program built from the new file, the frame at the same time drawn, the old version gone),
// against a plain build of the same program (two stages compiled and linked, one full-frame quad
// drawn with it). Each side builds text the driver has not seen (a new constant each time), and
// each ends with glFinish. Counters, medians over the iterations: reload_ms, build_ms and their
// ratio reload_over_build (the goal in bench/goals/goals.cpp: at most 3, the reload costing little
// beyond the build that a saved shader needs anyway).
//
// Run it alone: "ky_benchmarks --benchmark_filter=ShaderReload".

#include "base/global_file_system.h"
#include "bench/player/bench_gl_window.h"
#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_cache.h"
#include "player/front_end/project_loading.h"
#include "player/player.h"
#include "player/watch/files/watched_stack.h"
#include "player/watch/reload/kept_music.h"
#include "player/watch/reload/production_reload.h"
#include "player/watch/reload/reload_log.h"
#include "tests/player/watch/watched_production.h"
#include "tests/support/scratch_directory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace shader_reload_bench {

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A colour the driver has not compiled before in this run.
std::string newColour(int serial) {
    return "vec4(" + std::to_string(serial % 997) + ".0 / 997.0, 0.5, 0.25, 1.0)";
}

GLuint compiled(GLenum type, const std::string& text) {
    const GLuint shader = glCreateShader(type);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
        throw std::runtime_error("the plain build's stage does not compile");
    return shader;
}

// The plain build: both stages compiled and linked, a full-frame quad drawn, the GL objects
// deleted.
void buildPlainly(const std::string& fragment) {
    const GLuint vertexStage = compiled(GL_VERTEX_SHADER, FrontEndTest::quadVertexStage());
    const GLuint fragmentStage = compiled(GL_FRAGMENT_SHADER, fragment);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertexStage);
    glAttachShader(program, fragmentStage);
    glBindAttribLocation(program, 0, "a_vertex");
    glLinkProgram(program);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok)
        throw std::runtime_error("the plain build's program does not link");
    static const float corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glStateCache.useProgram(program);
    glStateCache.bindArrayBuffer(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
    glEnableVertexAttribArray(0);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(0);
    glFinish();
    glStateCache.forgetProgram(program);
    glDeleteProgram(program);
    glDeleteShader(vertexStage);
    glDeleteShader(fragmentStage);
}

void ShaderReloadAgainstBuild(benchmark::State& state) {
    if (!haveBenchGlContext(state))
        return;
    using namespace FrontEndTest;
    ScratchDirectory dir;
    std::filesystem::create_directories(dir.file("shaders"));
    std::filesystem::create_directories(dir.file("pictures"));
    dir.write(watchedVertexStage, quadVertexStage());
    dir.write(watchedFragmentStage, fragmentStage(newColour(0)));
    writePicture(dir.file(watchedPicture), "#ffff00");
    writeWatchedProduction(dir.path().string(), "bench", 10000);
    const std::shared_ptr<Kyen::FileSystem> previous = Kyen::globalFileSystem();
    KyWatch::makeWatchedStack(dir.path().string());

    KyWatch::KeptMusic music(
        [](const std::string& name, Kyen::FileSystem&) -> std::unique_ptr<MusicOutput> {
            throw std::runtime_error(name + ": no music here");
        });
    KyWatch::ReloadLog log;
    const auto setUp = [](Player& player) {
        player.setRenderSize(BenchGlWindow::width, BenchGlWindow::height);
    };
    KyWatch::PlayingProduction playing;
    playing.project = loadProject("demo.demo", {}, music.opener());
    playing.player = std::make_unique<Player>(*playing.project);
    setUp(*playing.player);
    playing.player->seek(4000);
    playing.player->render();

    glStateCache.bindFramebuffer(0);
    glStateCache.setViewport({0, 0, BenchGlWindow::width, BenchGlWindow::height});
    std::vector<double> reloads;
    std::vector<double> builds;
    int serial = 1;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        dir.write(watchedFragmentStage, fragmentStage(newColour(serial++)));
        const KyWatch::ReloadOutcome outcome =
            KyWatch::reloadProduction(playing, "demo.demo", music, log, setUp);
        glFinish();
        reloads.push_back(msSince(start));
        if (!outcome.taken) {
            state.SkipWithError("the reload was refused");
            break;
        }
        start = Clock::now();
        buildPlainly(fragmentStage(newColour(serial++)));
        builds.push_back(msSince(start));
    }
    playing.player.reset();
    playing.project.reset();
    Kyen::setGlobalFileSystem(previous);
    if (reloads.empty() || builds.empty())
        return;
    state.counters["reload_ms"] = median(reloads);
    state.counters["build_ms"] = median(builds);
    state.counters["reload_over_build"] = median(reloads) / median(builds);
}

BENCHMARK(ShaderReloadAgainstBuild)->Iterations(15)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace shader_reload_bench
