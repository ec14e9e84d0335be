// The cost of loading a project file per node, in both encodings, for generated projects of
// 10,000 and 100,000 nodes: effects of 1,000 nodes each, every node below the root hanging from
// the sink of a node four times nearer the root, each node with one animatable float. Reported
// as ns_per_node, for the whole iteration (the load and the deletion of the loaded project); the
// loads must grow linearly with the node count (no quadratic step) and the binary encoding must
// load faster than the text one. load_ns_per_node is the CPU time of Project::load alone, which
// tells the loader's share from the deletion's.
//
// Run it alone: "ky_benchmarks --benchmark_filter=ProjectLoad". For the growth from 10,000 to
// 100,000 nodes, add "--benchmark_repetitions=5 --benchmark_enable_random_interleaving=true" and
// compare medians: on a shared machine the speed drifts between the sizes' runs otherwise.

#include "bench/player/bench_draw_node.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/graph/unique_tag.h"
#include "player/project/effect_group.h"
#include "player/project/project.h"
#include "tests/support/one_file_system.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace project_load_bench {

namespace {

using namespace Kyed::Effect;

using Bench::DrawNode;

constexpr int nodesPerEffect = 1000;

std::string generatedProject(int nodeCount, int format) {
    static std::map<std::pair<int, int>, std::string> made;
    std::string& bytes = made[{nodeCount, format}];
    if (!bytes.empty())
        return bytes;
    NodeRegistry& registry = NodeRegistry::instance();
    if (!registry.contains("bench.draw"))
        registry.registerNode("bench.draw", [] { return new DrawNode; });
    Kyed::Project project;
    for (int first = 0; first < nodeCount; first += nodesPerEffect) {
        std::vector<DrawNode*> nodes;
        for (int i = 0; i < nodesPerEffect && first + i < nodeCount; ++i) {
            nodes.push_back(new DrawNode);
            if (i > 0)
                nodes[static_cast<std::size_t>((i - 1) / 4)]->feedFrom(nodes.back());
        }
        auto* effect = new Kyed::EffectGroup(&project, "effect " + std::to_string(first));
        effect->setOutput(nodes.front());
        effect->addRoot(std::make_unique<Kyed::EffectGroup::NodeRef>(nodes.front(), 0, 0));
        project.addEffect(effect);
    }
    KyTest::OneFileSystem fs;
    Kyed::Project::save(project, "/bench/demo.demo", format, "/bench", fs);
    bytes = fs.written.str();
    return bytes;
}

// CPU time of the calling thread, in seconds.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void ProjectLoad(benchmark::State& state) {
    const int nodeCount = static_cast<int>(state.range(0));
    const int format = static_cast<int>(state.range(1));
    KyTest::OneFileSystem fs;
    fs.bytes = generatedProject(nodeCount, format);
    double loadSeconds = 0.0;
    for (auto _ : state) {
        Kyed::Project project;
        const double start = threadSeconds();
        Kyed::Project::load(project, "/bench/demo.demo", false, fs, {});
        loadSeconds += threadSeconds() - start;
        benchmark::DoNotOptimize(project.effects().size());
    }
    state.SetLabel(format == 1 ? "text" : "binary");
    state.counters["ns_per_node"] = benchmark::Counter(
        static_cast<double>(nodeCount) * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["load_ns_per_node"] =
        loadSeconds * 1e9 / (static_cast<double>(state.iterations()) * nodeCount);
}

BENCHMARK(ProjectLoad)
    ->ArgsProduct({{10000, 100000}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

} // namespace

} // namespace project_load_bench
