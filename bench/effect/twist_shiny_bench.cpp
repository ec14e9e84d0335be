// The twist-shiny cloud's per-frame work on the CPU: 10,000 particles pushed and twisted with the
// table cosine of the node, against the same motion with cosf and sinf per particle. The ratio of
// the two times is what the table saves; neither allocates.

#include "effect/nodes/flow/twist_shiny_particles.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace twist_shiny_bench {

namespace {

using namespace Kyed::Effect::TwistShiny;

constexpr std::uint32_t particleCount = 10000;

const std::vector<Particle>& cloud() {
    static const std::vector<Particle> particles = [] {
        std::vector<Particle> made;
        makeParticles(made, particleCount, 1, 1);
        return made;
    }();
    return particles;
}

Motion twisting() {
    Motion motion;
    motion.degrees = 135;
    motion.axis = {0.3f, 0.4f, 0.87f};
    return motion;
}

void BM_TwistWithTableCosine(benchmark::State& state) {
    const PreparedMotion motion(twisting());
    for (auto _ : state) {
        float sum = 0;
        for (const Particle& particle : cloud()) {
            const Kyen::Vec3 moved = motion.apply(particle);
            sum += moved.x + moved.y + moved.z;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * particleCount);
}
BENCHMARK(BM_TwistWithTableCosine);

// The same push and twist with cosf and sinf.
void BM_TwistWithCosf(benchmark::State& state) {
    const Motion m = twisting();
    const float length = std::sqrt(m.axis.x * m.axis.x + m.axis.y * m.axis.y + m.axis.z * m.axis.z);
    const Kyen::Vec3 a{m.axis.x / length, m.axis.y / length, m.axis.z / length};
    const float radians = m.degrees * 0.01745329f;
    const float twist2 = m.twistRadius * m.twistRadius;
    const float push2 = m.pushRadius * m.pushRadius;
    for (auto _ : state) {
        float sum = 0;
        for (const Particle& p : cloud()) {
            const float r2 = p.x * p.x + p.y * p.y + p.z * p.z;
            const float scale =
                (1 - m.pushAmount) + m.pushAmount * (m.pushFactor * (r2 + push2) / push2);
            const Kyen::Vec3 v{p.x * scale, p.y * scale, p.z * scale};
            const float theta = radians * twist2 / (twist2 + r2);
            const float c = std::cos(theta);
            const float s = std::sin(theta);
            const float k = 1 - c;
            const float x = (c + a.x * a.x * k) * v.x + (a.x * a.y * k - a.z * s) * v.y +
                            (a.x * a.z * k + a.y * s) * v.z;
            const float y = (a.x * a.y * k + a.z * s) * v.x + (c + a.y * a.y * k) * v.y +
                            (a.y * a.z * k - a.x * s) * v.z;
            const float z = (a.x * a.z * k - a.y * s) * v.x + (a.y * a.z * k + a.x * s) * v.y +
                            (c + a.z * a.z * k) * v.z;
            sum += x + y + z;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * particleCount);
}
BENCHMARK(BM_TwistWithCosf);

} // namespace

} // namespace twist_shiny_bench
