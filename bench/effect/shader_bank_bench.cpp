// The shader bank's hot path: getProgram for a request whose program is cached, against one lookup
// of the same cache name in the program cache. The goal: no allocation per call (allocs_per_call
// 0) and at most 3 times the lookup's time; the key is built in place and the prologue only on a
// miss.
//
// The program is built once over the stand-in stage files, then asked for through the bank's own
// getProgram, which finds it by its key and never reads a stage. Needs an OpenGL context: the
// hidden window of bench_gl_window.h (under Xvfb without a display).
// Run it alone: "ky_benchmarks --benchmark_filter=ShaderBank".

#include "base/allocation.h"
#include "bench/player/bench_gl_window.h"
#include "effect/shader/program_generator.h"
#include "effect/shader/program_key.h"
#include "effect/shader/shader_bank.h"
#include "gfx/shaders/cache_key.h"
#include "gfx/shaders/program.h"
#include "gfx/shaders/shader_cache_maps.h"
#include "tests/support/stand_in_bank_stages.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace shader_bank_bench {

namespace {

using namespace Kyed::Effect::ShaderBank;

// A Phong request with a texture and three lights of different kinds.
struct CachedRequest {
    Options options{Phong, Options::Diffuse | Options::Specular | Options::Texture};
    LightSetup lights;
    std::string cacheName;

    CachedRequest() {
        lights[0] = {LightDesc::Directional, LightDesc::Shadow, 1};
        lights[1] = {LightDesc::Point, LightDesc::SpecularLight, 0};
        lights[4] = {LightDesc::Spot, LightDesc::Variance, 0};
        cacheName = std::string("sb/phong") + programKey(options, lights).text;
    }

    // Builds the program into the cache; false (with the benchmark skipped) when that fails.
    bool prepare(benchmark::State& state) {
        BenchGlWindow& window = benchGlWindow();
        if (!window.ok()) {
            state.SkipWithError(window.error().c_str());
            return false;
        }
        KyTest::MemoryFileSystem stages;
        KyTest::writeStandInBankStages(stages);
        if (!ProgramGenerator(&stages).getProgram(options, lights, nullptr, true)) {
            state.SkipWithError("the stand-in program was not built");
            return false;
        }
        return true;
    }
};

void reportAllocations(benchmark::State& state, std::uint64_t before) {
    state.counters["allocs_per_call"] = static_cast<double>(totalAllocationCount() - before) /
                                        static_cast<double>(state.iterations());
}

void BM_ShaderBankCachedProgram(benchmark::State& state) {
    CachedRequest request;
    if (!request.prepare(state))
        return;
    const std::uint64_t before = totalAllocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(getProgram(request.options, request.lights, true));
    reportAllocations(state, before);
}
BENCHMARK(BM_ShaderBankCachedProgram);

void BM_ShaderBankCacheLookupAlone(benchmark::State& state) {
    CachedRequest request;
    if (!request.prepare(state))
        return;
    const Ky::ProgramCacheMap& cache = Ky::programCache();
    const std::uint64_t before = totalAllocationCount();
    for (auto _ : state) {
        const auto found = cache.find(Ky::CacheKey(request.cacheName.c_str(), 0));
        benchmark::DoNotOptimize(found);
    }
    reportAllocations(state, before);
}
BENCHMARK(BM_ShaderBankCacheLookupAlone);

} // namespace

} // namespace shader_bank_bench
