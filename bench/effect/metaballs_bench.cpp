// Rebuilding a metaball surface of four moving balls on a 64 x 64 x 64 grid (evaluate, classify,
// count and fill into memory) with no workers and with 4, against a plain loop that only sums the
// field at every grid point. Goals: the rebuild takes at most 2.5 times the plain loop, 4 workers
// are at least 2.5 times faster than none on 4 cores, and the counter "blocksAllocated" (blocks
// handed out over the timed rebuilds, even if freed again) stays 0 once the first build is done.
// The goals are rows of bench/goals/goals.cpp.

#include "base/allocation.h"
#include "effect/nodes/generators/metaball_field.h"
#include "effect/nodes/generators/metaballs_pool.h"

#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

namespace metaballs_bench {

namespace {

using Kyed::Effect::MetaBallsPool;
using Kyed::Effect::MetaBalls::Ball;
using Kyed::Effect::MetaBalls::Field;

constexpr int resolution = 64;
constexpr float attenuation = 0.05f;

struct BallSpot {
    float x, y, z, magnitude;
};

// Four balls of the attenuated falloff (the node's default mode), moved a little by step.
BallSpot spot(int ball, int step) {
    const float t = float(step % 16) * 0.25f;
    const BallSpot spots[4] = {
        {20.0f + t, 24.0f, 30.0f, 1.0f},
        {40.0f, 28.0f + t, 34.0f, 0.9f},
        {32.0f, 40.0f, 22.0f + t, 1.1f},
        {30.0f - t, 30.0f, 44.0f, 0.8f},
    };
    return spots[ball];
}

// The field at every grid point, summed straight from the balls.
void BM_PlainFieldLoop(benchmark::State& state) {
    std::vector<float> samples(std::size_t(resolution) * resolution * resolution);
    int step = 0;
    for (auto _ : state) {
        BallSpot balls[4];
        for (int b = 0; b < 4; ++b)
            balls[b] = spot(b, step);
        float* out = samples.data();
        for (int z = 0; z < resolution; ++z) {
            for (int y = 0; y < resolution; ++y) {
                for (int x = 0; x < resolution; ++x) {
                    float value = 0.0f;
                    for (const BallSpot& ball : balls) {
                        const float dx = float(x) - ball.x;
                        const float dy = float(y) - ball.y;
                        const float dz = float(z) - ball.z;
                        value += ball.magnitude / (attenuation * (dx * dx + dy * dy + dz * dz) + 1);
                    }
                    *out++ = value;
                }
            }
        }
        benchmark::DoNotOptimize(samples.data());
        ++step;
    }
}
BENCHMARK(BM_PlainFieldLoop)->Unit(benchmark::kMillisecond);

void BM_MetaBallsRebuild(benchmark::State& state) {
    Field field;
    field.setResolution(resolution, resolution, resolution);
    field.setMode(2);
    field.setPositiveThreshold(0.5f);
    MetaBallsPool::acquire(field, int(state.range(0)));
    for (int b = 0; b < 4; ++b) {
        Ball ball;
        ball.setAttenuation(attenuation);
        field.addBall(ball);
    }
    std::vector<float> vertices;
    std::vector<std::uint32_t> indices;
    const auto rebuild = [&](int step) {
        for (int b = 0; b < 4; ++b) {
            const BallSpot s = spot(b, step);
            field.ball(std::size_t(b)).setPosition(s.x, s.y, s.z);
            field.ball(std::size_t(b)).setMagnitude(s.magnitude);
        }
        // The count samples the moved balls first, as a draw does.
        const auto counts = field.countSurface(false, field.positiveThreshold());
        // Grown only, as the GPU buffers are.
        if (vertices.size() < counts.vertices * 6)
            vertices.resize(counts.vertices * 6 * 2);
        if (indices.size() < counts.indices)
            indices.resize(counts.indices * 2);
        field.fillSurface(false, field.positiveThreshold(), vertices.data(), indices.data());
        return counts;
    };
    for (int step = 0; step < 16; ++step)
        rebuild(step);

    int step = 0;
    const std::uint64_t totalBefore = totalAllocationCount();
    std::uint64_t triangles = 0;
    for (auto _ : state)
        triangles += rebuild(step++).indices / 3;
    const std::uint64_t blocks = totalAllocationCount() - totalBefore;
    state.counters["blocksAllocated"] = double(blocks);
    state.counters["triangles"] =
        benchmark::Counter(double(triangles), benchmark::Counter::kAvgIterations);
    state.counters["cores"] = double(std::thread::hardware_concurrency());
}
// Wall time: the workers' time is not the calling thread's.
BENCHMARK(BM_MetaBallsRebuild)
    ->ArgName("workers")
    ->Arg(0)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

} // namespace metaballs_bench
