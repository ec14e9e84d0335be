// The cost of baking a colour-function chain into a 64³ colour map against the same evaluations
// into a plain array: the bake (the node's texture() after a change: sample coordinates, colour
// handling and the upload of 64³ RGBA floats) may cost at most 1.5 times the plain loop. The
// chain: pow of invert of mul.4, made through the node registry. The map uses GL_RGB32F, whose
// values are stored as the chain gives them, so both sides evaluate exactly the same. Reported
// for the bake: allocs_per_bake, the global allocations of a rebake of an unchanged size (the
// goal is 0: the texture and the sample buffer are reused).
//
// The bake needs an OpenGL context: the hidden window of bench_gl_window.h. Run them alone:
// "ky_benchmarks --benchmark_filter=ColorMap".

#include "base/allocation.h"
#include "bench/player/bench_gl_window.h"
#include "effect/core/graph/input.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/vector_property.h"
#include "effect/core/streams/color_func_source.h"
#include "effect/nodes/all/register_all_nodes.h"
#include "effect/nodes/texture/color_map_nodes.h"
#include "gfx/binding/gl_api.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace color_map_bake_bench {

namespace {

using namespace Kyed::Effect;

constexpr std::int32_t side = 64;

class Chain {
public:
    Chain() {
        registerAllNodes(registry_);
        ColorFuncSource* scaled = make("colorfn.mul.4");
        static_cast<VectorPropBase<4>*>(scaled->dynamicProp(0))->setValue({0.5f, 1.5f, 2, 1});
        ColorFuncSource* invert = make("colorfn.invert");
        scaled->connect(invert->input(0)->sink(0));
        last_ = make("colorfn.pow");
        invert->connect(last_->input(0)->sink(0));
    }

    ColorFuncSource& last() { return *last_; }

private:
    ColorFuncSource* make(const std::string& key) {
        nodes_.emplace_back(static_cast<ColorFuncSource*>(registry_.create(key).release()));
        return nodes_.back().get();
    }

    NodeRegistry registry_;
    std::vector<std::unique_ptr<ColorFuncSource>> nodes_;
    ColorFuncSource* last_ = nullptr;
};

void BM_ColorMapBake64(benchmark::State& state) {
    BenchGlWindow& window = benchGlWindow();
    if (!window.ok()) {
        state.SkipWithError(window.error().c_str());
        return;
    }
    Chain chain;
    ColorMap3dNode map;
    chain.last().connect(map.input(0)->sink(0));
    static_cast<EnumProp&>(*map.staticProp(ColorMap3dNodeSlots::format)).setValue(GL_RGB32F);
    map.size().setValue(side);
    map.setPropsChanged(true);
    map.texture(); // the first bake makes the texture and the buffer
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        map.setPropsChanged(true);
        const std::uint64_t before = totalAllocationCount();
        benchmark::DoNotOptimize(map.texture());
        allocations += totalAllocationCount() - before;
        glFinish();
    }
    state.counters["allocs_per_bake"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ColorMapBake64)->Unit(benchmark::kMillisecond);

void BM_ColorMapPlainEvaluations64(benchmark::State& state) {
    Chain chain;
    std::vector<float> samples(std::size_t(side) * side * side * 4);
    const float step = 1.0f / float(side - 1);
    for (auto _ : state) {
        float* out = samples.data();
        for (std::int32_t k = 0; k < side; ++k) {
            for (std::int32_t j = 0; j < side; ++j) {
                for (std::int32_t i = 0; i < side; ++i) {
                    const Kyen::Rgba value =
                        chain.last().apply({float(i) * step, float(j) * step, float(k) * step, 1});
                    *out++ = value.r;
                    *out++ = value.g;
                    *out++ = value.b;
                    *out++ = value.a;
                }
            }
        }
        benchmark::DoNotOptimize(samples.data());
    }
}
BENCHMARK(BM_ColorMapPlainEvaluations64)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace color_map_bake_bench
