// A chain of five colour-function nodes evaluated as a colour-map texture would evaluate it, once
// per texel: apply of the chain's last node for colours walking the grey axis. The chain:
// squeeze.s of invert of lerp (factor 0.3) between const.4 and mul.4, all made through the node
// registry and connected as a project would connect them. Reported: allocs_per_call, the global
// allocations per apply (the goal is 0: apply allocates nothing), and the time per call.
//
// Run it alone: "ky_benchmarks --benchmark_filter=ColorFunc".

#include "base/allocation.h"
#include "effect/core/graph/input.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/vector_property.h"
#include "effect/core/streams/color_func_source.h"
#include "effect/nodes/all/register_all_nodes.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace color_func_chain_bench {

namespace {

using namespace Kyed::Effect;

class Chain {
public:
    Chain() {
        registerAllNodes(registry_);
        ColorFuncSource* constant = make("colorfn.const.4");
        static_cast<VectorPropBase<4>*>(constant->dynamicProp(0))->setValue({0.9f, 0.4f, 0.1f, 1});
        ColorFuncSource* scaled = make("colorfn.mul.4");
        static_cast<VectorPropBase<4>*>(scaled->dynamicProp(0))->setValue({0.5f, 1.5f, 2, 1});
        ColorFuncSource* lerp = make("colorfn.lerp");
        static_cast<FloatPropBase*>(lerp->dynamicProp(0))->setValue(0.3f);
        connect(lerp, 0, constant);
        connect(lerp, 1, scaled);
        ColorFuncSource* invert = make("colorfn.invert");
        connect(invert, 0, lerp);
        last_ = make("colorfn.squeeze.s");
        connect(last_, 0, invert);
    }

    ColorFuncSource& last() { return *last_; }

private:
    ColorFuncSource* make(const std::string& key) {
        nodes_.emplace_back(static_cast<ColorFuncSource*>(registry_.create(key).release()));
        return nodes_.back().get();
    }

    static void connect(ColorFuncSource* parent, std::uint32_t sink, ColorFuncSource* source) {
        source->connect(parent->input(0)->sink(sink));
    }

    NodeRegistry registry_;
    std::vector<std::unique_ptr<ColorFuncSource>> nodes_;
    ColorFuncSource* last_ = nullptr;
};

void BM_ColorFuncChainApply(benchmark::State& state) {
    Chain chain;
    float t = 0;
    const std::uint64_t before = totalAllocationCount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(chain.last().apply({t, t, t, 1}));
        t = t < 1 ? t + 1.0f / 64 : 0;
    }
    state.counters["allocs_per_call"] = static_cast<double>(totalAllocationCount() - before) /
                                        static_cast<double>(state.iterations());
}
BENCHMARK(BM_ColorFuncChainApply);

} // namespace

} // namespace color_func_chain_bench
