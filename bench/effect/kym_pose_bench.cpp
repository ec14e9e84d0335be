// Posing a skinned mesh each frame. An 80-bone skeleton (four chains of 20) whose every bone has
// linear location and quaternion curves is posed at a new frame per iteration through
// MeshInstance::evaluateAtFrame (curve evaluation, local matrices, skin matrices), against a plain
// loop that multiplies the same 80 local matrices, computed beforehand, into a palette down the
// same chains. One run reports both times per iteration and the ratio pose / palette; the goal is
// a ratio of at most 5. The counter allocs_after_first_pose (blocks handed out over all poses after
// the first; the goal: 0) shows that posing allocates nothing.
//
// Beside it, binding a skinned mesh's attributes to a program with the bank's names through
// MeshAttribProvider, with the counter allocs_per_bind (the goal: 0); the test program checks that
// each supplied attribute costs one glVertexAttribPointer. It needs an OpenGL context: the hidden
// window of bench_gl_window.h (under Xvfb without a display).
//
// Run them alone: "ky_benchmarks --benchmark_filter=KymPose|KymBind".

#include "base/allocation.h"
#include "bench/player/bench_gl_window.h"
#include "effect/core/scene/scene_state.h"
#include "effect/kym/draw/mesh_attrib_provider.h"
#include "effect/kym/file/kym_writer.h"
#include "effect/kym/file/load_graphics.h"
#include "effect/kym/file/load_kym.h"
#include "effect/kym/scene/mesh_instance.h"
#include "effect/shader/bank_codes.h"
#include "gfx/objects/hw_buffer.h"
#include "gfx/state/gl_state_cache.h"
#include "gfx/state/gl_state_savers.h"
#include "tests/effect/kym/mesh_attribute_program.h"
#include "tests/effect/shader/gl/linked_program.h"
#include "tests/support/one_file_system.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace kym_pose_bench {

namespace {

namespace Kym = Kyed::Effect::Kym;
using Kyed::Effect::Matrix4;

constexpr int chainCount = 4;
constexpr int chainLength = 20;
constexpr int keyCount = 9;
constexpr float lastKey = 96;

// Linear keys over frames 0 to 96 on a smooth wave of the bone's own phase.
Kym::KymCurve wave(const char* channel, float phase, float amplitude, float offset) {
    Kym::KymCurve curve{"linear", "cyclic", channel, {}};
    for (int k = 0; k < keyCount; ++k) {
        const float frame = lastKey * static_cast<float>(k) / (keyCount - 1);
        curve.keys.push_back({frame, offset + amplitude * std::sin(phase + frame * 0.1f)});
    }
    return curve;
}

Kym::KymBone animatedBone(int chain, int link) {
    const float phase = static_cast<float>(chain * chainLength + link) * 0.37f;
    Kym::KymBone bone("c" + std::to_string(chain) + "b" + std::to_string(link));
    bone.matrix = std::array<float, 12>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1};
    bone.binding = std::array<float, 12>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -1};
    bone.curves = {wave("LocX", phase, 0.1f, 0),        wave("LocY", phase + 1, 0.1f, 0),
                   wave("LocZ", phase + 2, 0.1f, 0.5f), wave("QuatX", phase, 0.3f, 0),
                   wave("QuatY", phase + 1, 0.3f, 0),   wave("QuatZ", phase + 2, 0.3f, 0),
                   wave("QuatW", phase + 3, 0.1f, 1)};
    return bone;
}

std::string skeletonModel() {
    std::vector<Kym::KymBone> roots;
    for (int chain = 0; chain < chainCount; ++chain) {
        Kym::KymBone bone = animatedBone(chain, chainLength - 1);
        for (int link = chainLength - 2; link >= 0; --link) {
            Kym::KymBone parent = animatedBone(chain, link);
            parent.children = {bone};
            bone = parent;
        }
        roots.push_back(bone);
    }
    Kym::KymWriter w(Kym::KymEncoding::Binary);
    w.magic().beginScene("bench");
    w.materials(1, [](Kym::KymWriter& m, std::uint32_t) { m.word("skin"); });
    w.beginObject("mesh", "Body").words("materials", {"skin"}).words("uv_layers", {"diffuse"});
    w.bones(roots);
    w.skinnedVertices(13, std::vector<float>(3 * 8, 0), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                      std::vector<float>(12, 0.25f));
    w.faces({{1, 0, {""}}}, {{0, 1, 2}}).end();
    w.end();
    return w.bytes();
}

Kym::ScenePtr skeletonScene() {
    static KyTest::OneFileSystem file;
    file.bytes = skeletonModel();
    Kym::NoGlLoadGraphics graphics;
    return Kym::loadKym("bench/skeleton.kym", file, graphics);
}

// The local matrices of every pose in pre-order and the index of each one's parent (-1 for a root).
void flatten(const std::vector<Kym::BonePose>& poses, int parent, std::vector<Matrix4>& locals,
             std::vector<int>& parents) {
    for (const Kym::BonePose& pose : poses) {
        const int index = static_cast<int>(locals.size());
        locals.push_back(pose.localMatrix());
        parents.push_back(parent);
        flatten(pose.children(), index, locals, parents);
    }
}

using Clock = std::chrono::steady_clock;

void BM_KymPoseAgainstPalette(benchmark::State& state) {
    const Kym::ScenePtr scene = skeletonScene();
    Kym::MeshInstance instance(scene, "Body");
    instance.evaluateAtFrame(0.5);
    std::vector<Matrix4> locals;
    std::vector<int> parents;
    flatten(instance.poses(), -1, locals, parents);
    std::vector<Matrix4> palette(locals.size());
    if (locals.size() != 80) {
        state.SkipWithError("the skeleton does not have 80 bones");
        return;
    }

    double frame = 1;
    Clock::duration poseTime{};
    Clock::duration paletteTime{};
    const std::uint64_t before = totalAllocationCount();
    for (auto _ : state) {
        frame = frame >= lastKey ? 0.25 : frame + 0.75;
        const Clock::time_point start = Clock::now();
        instance.evaluateAtFrame(frame);
        benchmark::DoNotOptimize(instance.skinMatrices().data());
        const Clock::time_point middle = Clock::now();
        for (std::size_t i = 0; i < locals.size(); ++i)
            palette[i] = parents[i] < 0
                             ? locals[i]
                             : Kyed::Effect::product(palette[std::size_t(parents[i])], locals[i]);
        benchmark::DoNotOptimize(palette.data());
        benchmark::ClobberMemory();
        const Clock::time_point end = Clock::now();
        poseTime += middle - start;
        paletteTime += end - middle;
    }
    const auto allocations = static_cast<double>(totalAllocationCount() - before);
    const double iterations = static_cast<double>(state.iterations());
    const double poseNs = std::chrono::duration<double, std::nano>(poseTime).count() / iterations;
    const double paletteNs =
        std::chrono::duration<double, std::nano>(paletteTime).count() / iterations;
    state.counters["pose_ns"] = poseNs;
    state.counters["palette_ns"] = paletteNs;
    state.counters["ratio"] = poseNs / paletteNs;
    state.counters["allocs_after_first_pose"] = allocations;
}
BENCHMARK(BM_KymPoseAgainstPalette);

void BM_KymBindAttributes(benchmark::State& state) {
    BenchGlWindow& window = benchGlWindow();
    if (!window.ok()) {
        state.SkipWithError(window.error().c_str());
        return;
    }
    const Kym::ScenePtr scene = skeletonScene();
    Kym::MeshInstance instance(scene, "Body");
    instance.createBuffers();
    const auto program =
        KyTest::linkedProgram(KyTest::meshAttributeVertex, KyTest::meshAttributeFragment);
    Kyed::Effect::ShaderBank::bindAttributes(*program);
    const Kyed::Effect::SceneState sceneState;
    const BufferBindingGuard vertices(instance.vertexBuffer());
    const Kym::MaterialRange& range = instance.mesh()->ranges[0];
    std::int32_t maxLocation = -1;
    const std::uint64_t before = totalAllocationCount();
    for (auto _ : state) {
        Kym::MeshAttribProvider provider(instance, range, sceneState);
        provider.bindAttributes(program);
        maxLocation = provider.maxLocation;
    }
    const auto allocations = static_cast<double>(totalAllocationCount() - before);
    state.counters["allocs_per_bind"] = allocations / static_cast<double>(state.iterations());
    glStateCache.disableVertexAttribArrays(0, std::uint32_t(maxLocation));
}
BENCHMARK(BM_KymBindAttributes);

} // namespace

} // namespace kym_pose_bench
