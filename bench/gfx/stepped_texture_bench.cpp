// The longest single step of a large picture's texture made in steps, as the maker's reload makes
// it between frames: a 4096 x 4096 and a 16000 x 16000 B-G-R-A picture (64 MB and 1 GB) with the
// default parameters (sRGB, mipmaps), stepped with the reload's 16 MB per frame. Each step ends
// with glFinish, so its time is that of the driver's work. The first step, the storage's
// allocation, is apart (allocation_ms: a GPU's driver allocates at once, where a software renderer
// such as Mesa's llvmpipe fills the whole storage with zeros, seconds for a gigabyte). The ratio:
// the longest of the other steps against a frame at 60 Hz (frames_held, largest_step_ms / 16.7);
// the goal: at most 2, however large the picture.
//
// Run them alone: "ky_benchmarks --benchmark_filter=SteppedTexture".

#include "bench/player/bench_gl_window.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/stepped_texture.h"
#include "gfx/objects/texture.h"
#include "gfx/pictures/image.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace stepped_texture_bench {

namespace {

constexpr std::size_t bytesPerFrame = std::size_t(16) << 20;

void BM_SteppedTextureLargestStep(benchmark::State& state) {
    if (!haveBenchGlContext(state))
        return;
    const auto side = std::uint32_t(state.range(0));
    Ky::Image image;
    std::uint8_t* pixels = image.allocate(4, side, side);
    if (pixels == nullptr) {
        state.SkipWithError("no memory for the picture");
        return;
    }
    image.setBgr(true);
    // A gradient, so that every row differs; the work does not depend on the values.
    for (std::uint32_t y = 0; y < side; ++y)
        std::memset(pixels + std::size_t(y) * side * 4, int(y & 0xff), std::size_t(side) * 4);
    glFinish();
    using Clock = std::chrono::steady_clock;
    const auto msSince = [](Clock::time_point start) {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    double allocation = 0;
    double largest = 0;
    double total = 0;
    int steps = 0;
    for (auto _ : state) {
        Ky::SteppedTexture2d stepped(image, Ky::TextureParams::defaults, 0);
        largest = 0;
        total = 0;
        steps = 0;
        while (!stepped.done()) {
            const Clock::time_point start = Clock::now();
            stepped.step(bytesPerFrame);
            glFinish();
            const double ms = msSince(start);
            if (steps == 0)
                allocation = ms;
            else
                largest = std::max(largest, ms);
            total += ms;
            ++steps;
        }
        Ky::Texture::fromDesc(stepped.take());
    }
    state.counters["allocation_ms"] = allocation;
    state.counters["largest_step_ms"] = largest;
    state.counters["frames_held"] = largest / (1000.0 / 60);
    state.counters["total_ms"] = total;
    state.counters["steps"] = steps;
}
BENCHMARK(BM_SteppedTextureLargestStep)
    ->Arg(4096)
    ->Arg(16000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

} // namespace stepped_texture_bench
