// An "hdr.5.2" frame against a "blur.full.gauss" frame of the same radius (5 pixels) at 256 x 144:
// both nodes draw the same image into frame buffers of that size, alternately, and the benchmark
// reports the time of a bloom frame ("hdrMs"), of a blur frame ("blurMs"), their ratio
// ("hdrToBlur") and the heap blocks that the bloom frames allocate, which must be none
// ("blocksAllocated" 0). Three frames of each are drawn before the timing starts: they build the
// shader sets and the targets.
//
// The nodes need an OpenGL context: the hidden window of bench_gl_window.h (under Xvfb without a
// display). Run it alone: "ky_benchmarks --benchmark_filter=HdrBloom".

#include "base/allocation.h"
#include "bench/effect/post_bench_support.h"
#include "bench/player/bench_gl_window.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/streams/texture_source.h"
#include "effect/nodes/post/full_blur_nodes.h"
#include "effect/nodes/post/hdr_nodes.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace hdr_bloom_bench {

namespace {

using namespace Kyed::Effect;
using namespace PostBench;
using Clock = std::chrono::steady_clock;

constexpr int width = 256;
constexpr int height = 144;
constexpr float radius = 5.0f;

std::shared_ptr<Ky::Texture> brightImage() {
    std::vector<std::uint8_t> texels(std::size_t(width) * height * 4);
    for (std::size_t i = 0; i < texels.size(); ++i)
        texels[i] = std::uint8_t((i * 2654435761u) >> 24);
    return Ky::Texture::fromDesc(Ky::TextureDesc::create2d(texels.data(), GL_RGBA8, width, height,
                                                           GL_RGBA, GL_UNSIGNED_BYTE, nearest()));
}

// The seconds that one drawing of the node takes, finished.
double timedFrame(Node& node) {
    const Clock::time_point start = Clock::now();
    node.render();
    glFinish();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_HdrBloomAgainstFullBlur(benchmark::State& state) {
    BenchGlWindow& window = benchGlWindow();
    if (!window.ok()) {
        state.SkipWithError(window.error().c_str());
        return;
    }
    Target target(width, height);
    FixedTexture<Texture2dSource> source(brightImage());
    Hdr5Node bloom;
    FullGaussianBlurNode blur;
    for (Node* node : {static_cast<Node*>(&bloom), static_cast<Node*>(&blur)}) {
        source.connect(node->input(0)->sink(0));
        node->initOnce();
        node->setActive(true);
    }
    dynamic_cast<BoundedFloatPropBase&>(*bloom.dynamicProp(HdrNodeSlots::radius)).setValue(radius);
    dynamic_cast<BoundedFloatPropBase&>(*blur.dynamicProp(FullBlurNodeSlots::radius))
        .setValue(radius);
    for (int warm = 0; warm < 3; ++warm) {
        timedFrame(bloom);
        timedFrame(blur);
    }
    double bloomSeconds = 0.0;
    double blurSeconds = 0.0;
    std::uint64_t blocks = 0;
    for (auto _ : state) {
        const std::uint64_t before = totalAllocationCount();
        bloomSeconds += timedFrame(bloom);
        blocks += totalAllocationCount() - before;
        blurSeconds += timedFrame(blur);
    }
    const double frames = double(state.iterations());
    state.counters["hdrMs"] = 1000.0 * bloomSeconds / frames;
    state.counters["blurMs"] = 1000.0 * blurSeconds / frames;
    state.counters["hdrToBlur"] = bloomSeconds / blurSeconds;
    state.counters["blocksAllocated"] = double(blocks);
    bloom.setActive(false);
    blur.setActive(false);
}
BENCHMARK(BM_HdrBloomAgainstFullBlur)->Iterations(100)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace hdr_bloom_bench
