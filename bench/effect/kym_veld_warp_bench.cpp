// The warp node's per-vertex pass. A skinned mesh of 10,000 vertices (four influences each over a
// palette of 24 bones) is skinned on the CPU through the warp's skinnedPosition, against a plain
// matrix-palette loop over the same vertex data and skin matrices. One run reports both times per
// vertex and the ratio warp / palette; the goal is a ratio of at most 1.2.
//
// Beside it, the whole per-vertex pass of writeWarpRecords (skinning, the arc-length lookup and
// the path frame, written as a 4x3 record) over the same mesh bent round a circle path, reported
// per vertex, with the counter allocs_over_all_passes (blocks handed out over all passes; the
// goal: 0).
// That an unchanged frame writes nothing to the GL buffer is checked by the GL tests.
//
// Run them alone: "ky_benchmarks --benchmark_filter=KymVeld".

#include "base/allocation.h"
#include "effect/kym/draw/warp_records.h"
#include "effect/kym/file/kym_writer.h"
#include "effect/kym/file/load_graphics.h"
#include "effect/kym/file/load_kym.h"
#include "effect/kym/scene/curve_path.h"
#include "tests/effect/kym/nodes/kym_veld_fixtures.h"
#include "tests/support/one_file_system.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kym_veld_warp_bench {

namespace {

namespace Kym = Kyed::Effect::Kym;
using Kyed::Effect::Vector3;

constexpr int vertexCount = 10000;
constexpr int boneCount = 24;

// A skinned strip of vertexCount vertices along z with a circle path of radius 6 beside it.
Kym::ScenePtr warpScene() {
    std::vector<Kym::KymBone> roots;
    for (int b = 0; b < boneCount; ++b)
        roots.push_back(KyTest::KymVeld::bone("curve" + std::to_string(b), b, 0));
    std::vector<float> slots;
    std::vector<std::uint8_t> bytes;
    std::vector<float> weights;
    for (int v = 0; v < vertexCount; ++v) {
        const float z = 30.0f * static_cast<float>(v) / vertexCount;
        slots.insert(slots.end(), {0.1f * static_cast<float>(v % 3), 0.05f, z, 0, 1, 0});
        for (int k = 0; k < 4; ++k)
            bytes.push_back(static_cast<std::uint8_t>((v / 7 + 5 * k) % boneCount));
        weights.insert(weights.end(), {0.4f, 0.3f, 0.2f, 0.1f});
    }
    Kym::KymWriter w(Kym::KymEncoding::Binary);
    w.magic().beginScene("bench");
    KyTest::KymVeld::redMaterial(w);
    KyTest::KymVeld::circlePath(w, 6);
    w.beginObject("mesh", "Strip").words("materials", {"red"}).bones(roots);
    w.skinnedVertices(11, slots, bytes, weights);
    w.faces({{1, 0, {}}}, {{0, 1, 2}}).end();
    w.end();
    static KyTest::OneFileSystem file;
    file.bytes = w.bytes();
    Kym::NoGlLoadGraphics graphics;
    return Kym::loadKym("bench/strip.kym", file, graphics);
}

// A palette of slightly turned and moved bones, 12 floats each.
std::vector<float> palette() {
    std::vector<float> skin;
    for (int b = 0; b < boneCount; ++b) {
        const float a = 0.05f * static_cast<float>(b);
        const float c = std::cos(a), s = std::sin(a);
        skin.insert(skin.end(), {c, s, 0, -s, c, 0, 0, 0, 1, 0.1f * float(b), 0, 0});
    }
    return skin;
}

using Clock = std::chrono::steady_clock;

void BM_KymVeldWarpSkinningAgainstPalette(benchmark::State& state) {
    const Kym::ScenePtr scene = warpScene();
    const Kym::Mesh& mesh = *scene->meshes.at(0);
    const std::vector<float> skin = palette();
    const Kyed::Effect::SkinSlots slots(mesh);
    if (!slots.skinned || mesh.vertexCount() != vertexCount) {
        state.SkipWithError("the strip is not a skinned mesh of 10,000 vertices");
        return;
    }
    std::vector<Vector3> warped(vertexCount), plain(vertexCount);
    const std::size_t stride = mesh.stride;
    Clock::duration warpTime{}, paletteTime{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (std::size_t v = 0; v < vertexCount; ++v)
            warped[v] = Kyed::Effect::skinnedPosition(mesh.vertices.data() + v * stride, slots,
                                                      skin);
        benchmark::DoNotOptimize(warped.data());
        benchmark::ClobberMemory();
        const Clock::time_point middle = Clock::now();
        for (std::size_t v = 0; v < vertexCount; ++v) {
            const float* vertex = mesh.vertices.data() + v * stride;
            std::uint8_t bones[4];
            std::memcpy(bones, vertex + slots.indexSlot, 4);
            const float* w = vertex + slots.weightSlot;
            Vector3 sum = {0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                const float* m = skin.data() + 12 * std::size_t{bones[k]};
                for (int r = 0; r < 3; ++r)
                    sum[r] += w[k] * (m[r] * vertex[0] + m[3 + r] * vertex[1] +
                                      m[6 + r] * vertex[2] + m[9 + r]);
            }
            plain[v] = sum;
        }
        benchmark::DoNotOptimize(plain.data());
        benchmark::ClobberMemory();
        const Clock::time_point end = Clock::now();
        warpTime += middle - start;
        paletteTime += end - middle;
    }
    const double vertices = static_cast<double>(state.iterations()) * vertexCount;
    const double warpNs = std::chrono::duration<double, std::nano>(warpTime).count() / vertices;
    const double paletteNs =
        std::chrono::duration<double, std::nano>(paletteTime).count() / vertices;
    state.counters["warp_skin_ns_per_vertex"] = warpNs;
    state.counters["palette_ns_per_vertex"] = paletteNs;
    state.counters["ratio"] = warpNs / paletteNs;
}
BENCHMARK(BM_KymVeldWarpSkinningAgainstPalette);

void BM_KymVeldWarpPass(benchmark::State& state) {
    const Kym::ScenePtr scene = warpScene();
    const Kym::Mesh& mesh = *scene->meshes.at(0);
    const std::vector<float> skin = palette();
    Kym::CurveInstance curve(scene, scene->curves.at(0).get());
    Kyed::Effect::CurvePath path;
    path.rebuild(curve, 0.15f);
    std::vector<float> records(Kyed::Effect::warpRecordFloats * mesh.vertexCount());
    Kyed::Effect::WarpSettings settings;
    float offset = 0;
    Clock::duration passTime{};
    const std::uint64_t before = totalAllocationCount();
    for (auto _ : state) {
        offset = offset > 1 ? 0 : offset + 0.01f;
        settings.distance = offset * path.length();
        const Clock::time_point start = Clock::now();
        Kyed::Effect::writeWarpRecords(mesh, skin, path, settings, records.data());
        benchmark::DoNotOptimize(records.data());
        benchmark::ClobberMemory();
        passTime += Clock::now() - start;
    }
    state.counters["allocs_over_all_passes"] =
        static_cast<double>(totalAllocationCount() - before);
    state.counters["pass_ns_per_vertex"] =
        std::chrono::duration<double, std::nano>(passTime).count() /
        (static_cast<double>(state.iterations()) * vertexCount);
}
BENCHMARK(BM_KymVeldWarpPass);

} // namespace

} // namespace kym_veld_warp_bench
