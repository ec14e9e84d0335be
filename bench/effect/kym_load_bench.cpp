// Loading a model file. A skinned binary mesh of 65,535 vertices (stride 13: position, normal, one
// uv layer, bone bytes and weights) and 131,068 faces, loaded from memory with loadKym, against
// reading the same tokens with DemoReader alone: the ratio reader-only time / load time shows what
// building the records costs, and its goal is at least 0.7. Reported beside them: a plain copy of
// the file's bytes (the floor of any reader) and the load of the text twin. A cache hit is timed
// too, with the counter "allocs_per_hit" (blocks handed out per hit; the goal: 0).
//
// Run them alone: "ky_benchmarks --benchmark_filter=Kym".

#include "base/allocation.h"
#include "base/demo_reader.h"
#include "effect/kym/file/kym_writer.h"
#include "effect/kym/file/load_graphics.h"
#include "effect/kym/file/load_kym.h"
#include "tests/support/one_file_system.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace kym_load_bench {

namespace {

namespace Kym = Kyed::Effect::Kym;

constexpr std::uint32_t vertexCount = 65535;
constexpr std::uint32_t stride = 13;
constexpr std::uint32_t floatsEach = stride - 5;
constexpr std::uint32_t boneCount = 4;
constexpr std::uint32_t faceCount = 2 * (vertexCount - 1);

std::string skinnedModel(Kym::KymEncoding encoding) {
    std::vector<float> slots;
    std::vector<std::uint8_t> bones;
    std::vector<float> weights;
    slots.reserve(std::size_t{vertexCount} * floatsEach);
    for (std::uint32_t v = 0; v < vertexCount; ++v) {
        const float x = static_cast<float>(v % 256) * 0.01f;
        const float y = static_cast<float>(v / 256) * 0.01f;
        slots.insert(slots.end(), {x, y, x * y, 0, 0, 1, x, y});
        bones.insert(bones.end(), {static_cast<std::uint8_t>(v % boneCount), 0, 0, 0});
        weights.insert(weights.end(), {0.75f, 0.25f, 0, 0});
    }
    std::vector<std::array<std::uint32_t, 3>> faces;
    for (std::uint32_t f = 0; f < faceCount; ++f) {
        const std::uint32_t v = f / 2;
        faces.push_back({v, v + 1, f % 2 == 0 ? v : v + 1});
    }
    std::vector<Kym::KymBone> roots;
    for (std::uint32_t b = 0; b < boneCount; ++b)
        roots.emplace_back("bone" + std::to_string(b));
    Kym::KymWriter w(encoding);
    w.magic().beginScene("bench");
    w.materials(1, [](Kym::KymWriter& m, std::uint32_t) { m.word("skin"); });
    w.beginObject("mesh", "Body").words("materials", {"skin"}).words("uv_layers", {"diffuse"});
    w.bones(roots).skinnedVertices(stride, slots, bones, weights);
    w.faces({{faceCount, 0, {"skin.png"}}}, faces).end();
    w.end();
    return w.bytes();
}

// Every token of the model in order, into locals, with the checks a reader makes.
void readTokens(const std::string& bytes) {
    std::istringstream in(bytes);
    char magic[3];
    in.read(magic, 3);
    Kyed::DemoReader reader(in, "", 1);
    reader.setObjectIds(true);
    std::string word;
    std::uint32_t count = 0;
    const auto words = [&](int n) {
        for (int i = 0; i < n; ++i)
            reader.readString(word);
        reader.check();
    };
    words(3); // scene, name, materials
    reader.read(count);
    words(3); // skin, end, mesh
    words(2); // Body, materials
    reader.read(count);
    words(2); // skin, uv_layers
    reader.read(count);
    words(2); // diffuse, bones
    reader.read(count);
    for (std::uint32_t b = 0; b < boneCount; ++b)
        words(3); // bone, name, end
    words(1); // vertices
    std::uint32_t n = 0;
    std::uint32_t s = 0;
    reader.read(n);
    reader.read(s);
    float slotsRead[stride];
    std::uint8_t bonesRead[4];
    for (std::uint32_t v = 0; v < n; ++v) {
        for (std::uint32_t i = 0; i < floatsEach; ++i)
            reader.read(slotsRead[i]);
        for (std::uint8_t& bone : bonesRead)
            reader.read(bone);
        for (std::uint32_t i = 0; i < 4; ++i)
            reader.read(slotsRead[floatsEach + 1 + i]);
        reader.check();
        benchmark::DoNotOptimize(slotsRead);
    }
    words(1); // faces
    std::uint32_t header[3];
    reader.read(count);
    for (std::uint32_t& value : header)
        reader.read(value);
    words(1); // skin.png
    for (std::uint32_t f = 0; f < header[0]; ++f) {
        std::uint32_t corners[3];
        for (std::uint32_t& corner : corners)
            reader.read(corner);
        reader.check();
        benchmark::DoNotOptimize(corners);
    }
    words(2); // end, end
}

const std::string& modelBytes(Kym::KymEncoding encoding) {
    static const std::string binary = skinnedModel(Kym::KymEncoding::Binary);
    static const std::string text = skinnedModel(Kym::KymEncoding::Text);
    return encoding == Kym::KymEncoding::Binary ? binary : text;
}

void BM_KymLoad(benchmark::State& state, Kym::KymEncoding encoding) {
    KyTest::OneFileSystem file;
    file.bytes = modelBytes(encoding);
    Kym::NoGlLoadGraphics graphics;
    for (auto _ : state) {
        const Kym::ScenePtr scene = Kym::loadKym("bench/body.kym", file, graphics);
        benchmark::DoNotOptimize(scene->meshes[0]->vertices.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.bytes.size()));
}
BENCHMARK_CAPTURE(BM_KymLoad, binary, Kym::KymEncoding::Binary)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KymLoad, text, Kym::KymEncoding::Text)->Unit(benchmark::kMillisecond);

void BM_KymTokensWithDemoReader(benchmark::State& state) {
    const std::string& bytes = modelBytes(Kym::KymEncoding::Binary);
    for (auto _ : state)
        readTokens(bytes);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_KymTokensWithDemoReader)->Unit(benchmark::kMillisecond);

void BM_KymPlainCopy(benchmark::State& state) {
    const std::string& bytes = modelBytes(Kym::KymEncoding::Binary);
    std::vector<char> copy(bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_KymPlainCopy)->Unit(benchmark::kMillisecond);

void BM_KymCacheHit(benchmark::State& state) {
    KyTest::OneFileSystem file;
    file.bytes = modelBytes(Kym::KymEncoding::Binary);
    Kym::NoGlLoadGraphics graphics;
    const Kym::ScenePtr held = Kym::loadKym("bench/held.kym", file, graphics);
    const std::uint64_t before = totalAllocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(Kym::loadKym("bench/held.kym", file, graphics).get());
    state.counters["allocs_per_hit"] = benchmark::Counter(
        static_cast<double>(totalAllocationCount() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_KymCacheHit);

} // namespace

} // namespace kym_load_bench
