// The cost of a redundant state change through the GL state cache: a compare and no GL call. The
// cache holds zeros before the graphics layer starts, so setting zeros is redundant and the
// benchmark needs no OpenGL context (a GL call would go nowhere, or crash on a null loaded entry
// point).

#include "gfx/state/gl_state_cache.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace gl_state_cache_bench {

namespace {

// GL enum values of the by-target forms, spelled out so that the benchmark needs no GL header.
constexpr std::uint32_t glTexture2d = 0x0DE1;
constexpr std::uint32_t glArrayBuffer = 0x8892;

template <class Change> void runRedundant(benchmark::State& state, Change change) {
    for (auto _ : state) {
        change();
        benchmark::ClobberMemory(); // the next change reads the cache again
    }
}

void BM_RedundantCapability(benchmark::State& state) {
    bool on = false;
    runRedundant(state, [&] {
        benchmark::DoNotOptimize(on);
        glStateCache.setBlendEnabled(on);
    });
}
BENCHMARK(BM_RedundantCapability);

void BM_RedundantProgram(benchmark::State& state) {
    std::uint32_t program = 0;
    runRedundant(state, [&] {
        benchmark::DoNotOptimize(program);
        glStateCache.useProgram(program);
    });
}
BENCHMARK(BM_RedundantProgram);

void BM_RedundantTexture2d(benchmark::State& state) {
    std::uint32_t name = 0;
    runRedundant(state, [&] {
        benchmark::DoNotOptimize(name);
        glStateCache.bindTexture2d(name);
    });
}
BENCHMARK(BM_RedundantTexture2d);

void BM_RedundantTextureByTarget(benchmark::State& state) {
    std::uint32_t name = 0;
    runRedundant(state, [&] {
        benchmark::DoNotOptimize(name);
        glStateCache.bindTexture(glTexture2d, name);
    });
}
BENCHMARK(BM_RedundantTextureByTarget);

void BM_RedundantUnitCapabilityAtUnit(benchmark::State& state) {
    bool on = false;
    runRedundant(state, [&] {
        benchmark::DoNotOptimize(on);
        glStateCache.setTexture2dEnabledAtUnit(3, on);
    });
}
BENCHMARK(BM_RedundantUnitCapabilityAtUnit);

void BM_RedundantViewport(benchmark::State& state) {
    GlStateCache::Box box;
    runRedundant(state, [&] {
        benchmark::DoNotOptimize(box);
        glStateCache.setViewport(box);
    });
}
BENCHMARK(BM_RedundantViewport);

void BM_RedundantFramebuffer(benchmark::State& state) {
    std::uint32_t name = 0;
    runRedundant(state, [&] {
        benchmark::DoNotOptimize(name);
        glStateCache.bindFramebuffer(name);
    });
}
BENCHMARK(BM_RedundantFramebuffer);

void BM_RedundantMatrixMode(benchmark::State& state) {
    std::uint32_t mode = 0;
    runRedundant(state, [&] {
        benchmark::DoNotOptimize(mode);
        glStateCache.setMatrixMode(mode);
    });
}
BENCHMARK(BM_RedundantMatrixMode);

void BM_RedundantBufferByTarget(benchmark::State& state) {
    std::uint32_t name = 0;
    runRedundant(state, [&] {
        benchmark::DoNotOptimize(name);
        glStateCache.bindBuffer(glArrayBuffer, name);
    });
}
BENCHMARK(BM_RedundantBufferByTarget);

void BM_RedundantBlendColor(benchmark::State& state) {
    float rgba[4] = {};
    runRedundant(state, [&] {
        benchmark::DoNotOptimize(rgba);
        glStateCache.setBlendColor(rgba);
    });
}
BENCHMARK(BM_RedundantBlendColor);

} // namespace

} // namespace gl_state_cache_bench
