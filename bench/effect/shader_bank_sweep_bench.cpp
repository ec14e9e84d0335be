// Compiling the shader bank's sweep (tests/support/bank_sweep.h) once over the built-in stage
// files, from empty caches, as the bank does for a scene: programs per second on the driver at
// hand (llvmpipe under Xvfb), and the share of that time that is the bank's own text work.
//
// The text work is what the bank does per request besides the driver's compile and link: the
// request's key, the prologue, and reading and assembling both stage files with their includes
// and patch points. It is timed apart, over the same requests without compiling, so that
// production code carries no timers. The goal: bank_text_share at most 0.10.
// Run it alone: "ky_benchmarks --benchmark_filter=ShaderBankSweep".

#include "base/data_bank.h"
#include "bench/player/bench_gl_window.h"
#include "effect/shader/program_key.h"
#include "effect/shader/prologue.h"
#include "effect/shader/shader_bank.h"
#include "effect/shader/stage_files.h"
#include "gfx/binding/gl_api.h"
#include "gfx/shaders/shader_caches.h"
#include "gfx/shaders/shader_source.h"
#include "tests/support/bank_sweep.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <exception>
#include <sstream>
#include <string>
#include <vector>

namespace shader_bank_sweep_bench {

namespace {

using namespace Kyed::Effect::ShaderBank;
using Clock = std::chrono::steady_clock;

// The bank's text work for one request: key, prologue, both stages assembled through the data
// bank that serves the prologue as "DEFINES". Returns the assembled size, so nothing is skipped.
std::size_t bankTextWork(const KyTest::BankSweepRequest& request) {
    const ProgramKey key = programKey(request.options, request.lights);
    benchmark::DoNotOptimize(key);
    std::ostringstream text;
    writePrologue(text, request.options, request.lights);
    const std::string prologue = text.str();
    const StageFiles* files = stageFilesFor(request.options.model);
    Kyed::Effect::DataBank bank(prologue.c_str(), static_cast<long>(prologue.size()));
    std::size_t size = 0;
    for (const char* file : {files->vertex, fragmentFileFor(*files, request.options)}) {
        Ky::SourcePieces pieces;
        Ky::assembleShaderSource(file, &bank, pieces, nullptr);
        for (const std::string& piece : pieces)
            size += piece.size();
    }
    return size;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_ShaderBankSweepCompile(benchmark::State& state) {
    BenchGlWindow& window = benchGlWindow();
    if (!window.ok()) {
        state.SkipWithError(window.error().c_str());
        return;
    }
    const std::vector<KyTest::BankSweepRequest> requests = KyTest::bankSweep();
    double textSeconds = 0.0;
    double sweepSeconds = 0.0;
    for (auto _ : state) {
        clearShaderCaches();
        const Clock::time_point textStart = Clock::now();
        for (const KyTest::BankSweepRequest& request : requests)
            benchmark::DoNotOptimize(bankTextWork(request));
        textSeconds += secondsSince(textStart);

        const Clock::time_point sweepStart = Clock::now();
        try {
            for (const KyTest::BankSweepRequest& request : requests)
                benchmark::DoNotOptimize(getProgram(request.options, request.lights, true));
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            break;
        }
        glFinish();
        const double seconds = secondsSince(sweepStart);
        sweepSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    clearShaderCaches();
    if (sweepSeconds <= 0.0)
        return;
    const double programs = static_cast<double>(requests.size() * state.iterations());
    state.counters["programs"] = static_cast<double>(requests.size());
    state.counters["programs_per_second"] = programs / sweepSeconds;
    state.counters["bank_text_share"] = textSeconds / sweepSeconds;
}
BENCHMARK(BM_ShaderBankSweepCompile)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);

} // namespace

} // namespace shader_bank_sweep_bench
