// The cost of a frame-buffer target against drawing its content straight into a bound frame
// buffer: one 256 x 256 "fbo" whose draw input is a "clear2", asked for its texture by three
// consumers per frame (it renders once), against the same clear drawn into a bound 256 x 256
// frame buffer of the same format with the same packed depth and stencil buffer. The goal: the target costs at most 1.2 times the plain clear
// and allocates nothing per frame (allocs_per_frame 0). Each iteration ends with glFinish, so the
// times are those of the driver's work. The plain clear's argument 1 binds its frame buffer and
// the window's again around every clear, as the target does: on llvmpipe most of the difference
// is that switch of frame buffers.
//
// Run them alone: "ky_benchmarks --benchmark_filter=FboTarget".

#include "base/allocation.h"
#include "bench/player/bench_gl_window.h"
#include "effect/core/graph/input.h"
#include "effect/core/graph/node.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/nodes/flow/clear_nodes.h"
#include "effect/nodes/texture/fbo_nodes.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/state/gl_state_cache.h"

#include <benchmark/benchmark.h>

namespace fbo_target_bench {

namespace {

using namespace Kyed::Effect;

constexpr int side = 256;

void BM_FboTargetThreeConsumers(benchmark::State& state) {
    if (!haveBenchGlContext(state))
        return;
    ClearNode clear;
    FboNode target;
    static_cast<BoundedIntPropBase&>(*target.staticProp(FboNodeSlots::width)).setValue(side);
    static_cast<BoundedIntPropBase&>(*target.staticProp(FboNodeSlots::samples)).setValue(0);
    clear.connect(target.input(FboNodeSlots::draw)->sink(0));
    target.setActive(true);
    target.texture();
    glFinish();
    const std::uint64_t before = totalAllocationCount();
    for (auto _ : state) {
        target.setEvaluated(false); // a new frame
        for (int consumer = 0; consumer < 3; ++consumer)
            benchmark::DoNotOptimize(target.texture());
        glFinish();
    }
    state.counters["allocs_per_frame"] = static_cast<double>(totalAllocationCount() - before) /
                                         static_cast<double>(state.iterations());
    target.setActive(false);
}
BENCHMARK(BM_FboTargetThreeConsumers)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_FboTargetPlainClearIntoABoundFrameBuffer(benchmark::State& state) {
    if (!haveBenchGlContext(state))
        return;
    ClearNode clear;
    FboNode sample; // for the format the target would choose
    sample.setActive(true);
    const std::uint32_t format = sample.target().texture()->internalFormat();
    sample.setActive(false);
    Ky::TextureParams params = Ky::TextureParams::defaults;
    params.minFilter = GL_LINEAR;
    const auto texture = Ky::Texture::create2d(format, side, side, params, false);
    const auto frameBuffer = benchTarget(texture);
    const std::uint32_t savedFramebuffer = glStateCache.drawFramebuffer;
    const GlStateCache::Box savedViewport = glStateCache.viewport;
    glStateCache.bindFramebuffer(frameBuffer->id());
    glStateCache.setViewport(0, 0, side, side);
    clear.render();
    glFinish();
    const bool rebinds = state.range(0) != 0;
    for (auto _ : state) {
        if (rebinds)
            glStateCache.bindFramebuffer(frameBuffer->id());
        clear.render();
        if (rebinds)
            glStateCache.bindFramebuffer(savedFramebuffer);
        glFinish();
    }
    glStateCache.bindFramebuffer(savedFramebuffer);
    glStateCache.setViewport(savedViewport);
}
BENCHMARK(BM_FboTargetPlainClearIntoABoundFrameBuffer)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

} // namespace

} // namespace fbo_target_bench
