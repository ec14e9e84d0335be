// The blended Theora node drawing the 640x360 clip of the Theora benchmarks (theora_bench_clip.h)
// frame after frame into a frame buffer of its size: each step moves the position by one frame
// (at a factor of about 0.5), so that one frame is decoded and converted, mixed with the one
// before on the CPU, uploaded and copied into the frame buffer. Compare with
// BM_AnimTheoraForward/ycbcr:1, the plain decode of the same frames: the whole draw should cost at
// most 1.5 times as much, in wall time and in CPU time (the process's, which counts the threads
// on which llvmpipe draws; rows of bench/goals/goals.cpp). The counter "decodedPerStep" is the
// decoder's packets per step (1: nothing is decoded twice; a little more once the run wraps round
// the clip, whose rewind reads the three header packets again).

#include "base/direct_file_system.h"
#include "base/global_file_system.h"
#include "bench/gfx/theora_bench_clip.h"
#include "bench/player/bench_gl_window.h"
#include "effect/core/properties/file_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/nodes/texture/theora_nodes.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/state/gl_state_cache.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace theora_blend_bench {

namespace {

using Kyed::Effect::BlendedTheoraNode;
using Kyed::Effect::TheoraNodeSlots;

constexpr int width = 640;
constexpr int height = 360;

void BM_BlendedTheoraDraw(benchmark::State& state) {
    BenchGlWindow& window = benchGlWindow();
    if (!window.ok()) {
        state.SkipWithError(window.error().c_str());
        return;
    }
    if (TheoraBench::clip().path().empty()) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    const auto previousFiles = Kyen::globalFileSystem();
    Kyen::setGlobalFileSystem(std::make_shared<Kyen::DirectFileSystem>());
    Ky::TextureParams params = Ky::TextureParams::defaults;
    params.minFilter = GL_LINEAR;
    params.srgb = false;
    const auto target = Ky::Texture::create2d(GL_RGBA8, width, height, params, false);
    const auto frameBuffer = Ky::FrameBuffer::create();
    frameBuffer->attachColorTexture(0, target, 0, 0);
    const std::uint32_t savedFramebuffer = glStateCache.drawFramebuffer;
    const GlStateCache::Box savedViewport = glStateCache.viewport;
    glStateCache.bindFramebuffer(frameBuffer->id());
    glStateCache.setViewport(0, 0, width, height);
    {
        BlendedTheoraNode node;
        dynamic_cast<Kyed::Effect::FileProp*>(node.staticProp(TheoraNodeSlots::videoFile))
            ->setPath(TheoraBench::clip().path());
        node.init();
        node.createResources();
        auto* position = dynamic_cast<Kyed::Effect::FloatPropBase*>(
            node.dynamicProp(TheoraNodeSlots::framePosition));
        const std::int32_t frames = node.video().frameCount();
        std::int32_t frame = 0;
        node.render();
        glFinish();
        const std::uint64_t packetsBefore = node.video().decodedPacketCount();
        for (auto _ : state) {
            frame = (frame + 1) % frames;
            position->setValue(float(frame) / float(frames) + 0.5f / float(frames));
            node.render();
            glFinish();
        }
        state.counters["decodedPerStep"] =
            double(node.video().decodedPacketCount() - packetsBefore) / double(state.iterations());
        node.releaseResources();
    }
    glStateCache.bindFramebuffer(savedFramebuffer);
    glStateCache.setViewport(savedViewport);
    Kyen::setGlobalFileSystem(previousFiles);
}
BENCHMARK(BM_BlendedTheoraDraw)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace

} // namespace theora_blend_bench
