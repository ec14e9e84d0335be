// Drawing the sample's model through the model nodes. The sample's creature (models/creature.kym
// of the built sample, two meshes, one of them skinned, three ranges) is drawn each iteration by
// a "kym-camera" node over a "kym-scene" node (camera and poses evaluated, programs checked, state
// saved and restored, uniforms and attributes set through the providers), against a bare loop
// that binds the same buffers and draws the same ranges with the same programs, their uniforms set
// once beforehand. Both end with glFinish. One run reports both times per iteration and the ratio
// nodes / bare loop; the goal is a ratio of at most 1.2. The counter allocs_per_frame (the goal:
// 0) shows that a frame through the nodes allocates nothing.
//
// It needs an OpenGL context: the hidden window of bench_gl_window.h (under Xvfb without a
// display). Run it alone: "ky_benchmarks --benchmark_filter=KymScene".

#include "base/allocation.h"
#include "bench/player/bench_gl_window.h"
#include "effect/core/scene/scene_state.h"
#include "effect/kym/draw/mesh_attrib_provider.h"
#include "effect/kym/draw/mesh_uniform_provider.h"
#include "effect/kym/nodes/kym_camera_node.h"
#include "effect/kym/nodes/kym_scene_node.h"
#include "effect/kym/scene/camera_view.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/hw_buffer.h"
#include "gfx/shaders/program.h"
#include "gfx/state/gl_state_cache.h"
#include "tests/support/build_paths.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace kym_scene_bench {

namespace {

using namespace Kyed::Effect;
using Clock = std::chrono::steady_clock;

// The bare loop: per mesh its buffers and attributes, per range its program and one draw.
void drawBare(KymSceneNode& scene, SceneState& state) {
    for (const auto& instance : scene.instances()) {
        glStateCache.bindArrayBuffer(instance->vertexBuffer()->id());
        glStateCache.bindElementArrayBuffer(instance->indexBuffer()->id());
        std::size_t offset = 0;
        for (const Kym::MaterialRange& range : instance->mesh()->ranges) {
            const auto* entry = scene.programs().entry(range);
            if (entry != nullptr) {
                const auto& program = entry->programs.main;
                glStateCache.useProgram(program->id());
                Kym::MeshAttribProvider attributes(*instance, range, state);
                attributes.bindAttributes(program);
                glDrawElements(GL_TRIANGLES, GLsizei(3 * range.faceCount), GL_UNSIGNED_SHORT,
                               reinterpret_cast<const void*>(offset));
            }
            offset += 6 * std::size_t(range.faceCount);
        }
    }
}

void BM_KymSceneAgainstBareDraws(benchmark::State& benchState) {
    BenchGlWindow& window = benchGlWindow();
    if (!window.ok()) {
        benchState.SkipWithError(window.error().c_str());
        return;
    }
    const std::string path = std::string(KyBuildPaths::dataDir) + "/sample/models/creature.kym";
    KymSceneNode scene;
    scene.file().setPath(path);
    scene.initOnce();
    scene.setPreloaded(true);
    scene.setActive(true);
    KymCameraNode camera;
    camera.file().setPath(path);
    if (!scene.connect(camera.input(0)->sink(0)) || scene.instances().empty()) {
        benchState.SkipWithError("the sample's model did not load");
        return;
    }
    camera.initOnce();
    glStateCache.setDepthTestEnabled(true);
    camera.render();

    // The same view for the bare loop, its uniforms set once.
    SceneState state;
    Kym::CameraInstance view(scene.instances()[0]->reference().scene(),
                             scene.instances()[0]->reference().scene()->cameras.at(0).get());
    Kym::evaluateCamera(view, 0, false);
    const GlStateCache::Box& viewport = glStateCache.viewport;
    const auto matrices =
        Kym::cameraMatrices(view, Kym::viewportAspect(viewport.width, viewport.height));
    if (!matrices) {
        benchState.SkipWithError("the sample's camera is not finite");
        return;
    }
    std::copy(matrices->projection.begin(), matrices->projection.end(), state.projection);
    std::copy(matrices->view.begin(), matrices->view.end(), state.modelview);
    for (const auto& instance : scene.instances()) {
        for (const Kym::MaterialRange& range : instance->mesh()->ranges) {
            if (const auto* entry = scene.programs().entry(range)) {
                Kym::MeshUniformProvider uniforms(&state, 0, *instance, range, *range.material);
                glStateCache.useProgram(entry->programs.main->id());
                uniforms.applyUniforms(entry->programs.main);
            }
        }
    }

    // Mesa compiles the programs' variants at their first draws: one frame of each first.
    camera.render();
    drawBare(scene, state);
    glFinish();

    Clock::duration nodeTime{};
    Clock::duration bareTime{};
    std::uint64_t allocations = 0;
    for (auto _ : benchState) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const std::uint64_t before = totalAllocationCount();
        const Clock::time_point start = Clock::now();
        camera.render();
        glFinish();
        const Clock::time_point middle = Clock::now();
        allocations += totalAllocationCount() - before;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const Clock::time_point bareStart = Clock::now();
        drawBare(scene, state);
        glFinish();
        const Clock::time_point end = Clock::now();
        nodeTime += middle - start;
        bareTime += end - bareStart;
    }
    glStateCache.disableVertexAttribArrays(0, 15);
    glStateCache.bindArrayBuffer(0);
    glStateCache.bindElementArrayBuffer(0);
    glStateCache.useProgram(0);
    const double iterations = static_cast<double>(benchState.iterations());
    const double nodeNs = std::chrono::duration<double, std::nano>(nodeTime).count() / iterations;
    const double bareNs = std::chrono::duration<double, std::nano>(bareTime).count() / iterations;
    benchState.counters["nodes_ns"] = nodeNs;
    benchState.counters["bare_ns"] = bareNs;
    benchState.counters["ratio"] = nodeNs / bareNs;
    benchState.counters["allocs_per_frame"] = static_cast<double>(allocations) / iterations;
}
BENCHMARK(BM_KymSceneAgainstBareDraws);

} // namespace

} // namespace kym_scene_bench
