// The cost of the default 2D plasma fill (256 x 256 texels, five octaves) against the plain noise
// it sums: five passes of noise2d over a 256 x 256 array with the same frequencies and periods.
// The fill must cost at most 1.2 times the plain passes: summing the octaves adds little.
//
// Run them alone: "ky_benchmarks --benchmark_filter=Noise".

#include "effect/core/util/gradient_noise.h"
#include "effect/nodes/generators/noise_fill.h"
#include "effect/nodes/generators/noise_lattice.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace noise_fill_bench {

namespace {

using namespace Kyed::Effect;
namespace Util = Kyed::Effect::Util;

const NoiseLattice& plasmaLattice() {
    static const NoiseLattice lattice = noiseLattice(NoiseKind::Plasma, 256, 6, 5, 4096);
    return lattice;
}

const Util::Gradients2d& gradients() {
    static const Util::Gradients2d table = [] {
        Util::Gradients2d made;
        Util::makeGradients2d(made, 1);
        return made;
    }();
    return table;
}

void BM_NoisePlasmaFill(benchmark::State& state) {
    const NoiseLattice& lattice = plasmaLattice();
    std::vector<float> texels(texelCount(lattice.side, 2));
    for (auto _ : state) {
        fillNoise2d(texels.data(), lattice, gradients());
        benchmark::DoNotOptimize(texels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_NoisePlasmaFill);

void BM_NoisePlainPasses(benchmark::State& state) {
    const NoiseLattice& lattice = plasmaLattice();
    const std::uint32_t n = lattice.side;
    std::vector<float> texels(texelCount(n, 2));
    for (auto _ : state) {
        float frequency = lattice.octaves.frequency;
        std::uint32_t period = lattice.octaves.period;
        for (std::uint32_t octave = 0; octave < lattice.octaves.count; ++octave) {
            float* out = texels.data();
            for (std::uint32_t y = 0; y < n; ++y) {
                for (std::uint32_t x = 0; x < n; ++x) {
                    *out++ = Util::noise2d(gradients(), static_cast<float>(x) * frequency,
                                           static_cast<float>(y) * frequency, period);
                }
            }
            frequency *= 2.0f;
            period *= 2u;
        }
        benchmark::DoNotOptimize(texels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_NoisePlainPasses);

} // namespace

} // namespace noise_fill_bench
