// Playing a 640x360 Theora clip forward through Ky::AnimTheora (decode and conversion into its
// Image, in RGB and in Y'CbCr; then the same through frame, which also uploads into the texture
// it hands back) against plain libtheora (th_decode_packetin and th_decode_ycbcr_out on every
// packet). The upload runs on the hidden window of bench_gl_window.h (under Xvfb without a
// display). The clip is made once with ffmpeg in a fresh temporary directory, removed at exit
// (theora_bench_clip.h). The animation's counter "allocations" is the change of the live
// allocation count over the timed frames, "blocksAllocated" the blocks handed out meanwhile even
// if freed again: a forward frame allocates nothing. The uploads run with and without pixel-unpack
// buffers ("pbo"; the video nodes use them), timed in wall time beside the process's CPU time.
// Goals (rows of bench/goals/goals.cpp): the RGB decode at most 2 times plain libtheora; with the
// upload through pixel buffers RGB at most 2 times and Y'CbCr at most 1.5 times.

#include "base/allocation.h"
#include "base/direct_file_system.h"
#include "bench/gfx/theora_bench_clip.h"
#include "bench/player/bench_gl_window.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/texture.h"
#include "gfx/video/anim_theora.h"

#include <benchmark/benchmark.h>
#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace anim_theora_bench {

namespace {

using TheoraBench::clip;
using TheoraBench::clipFrames;

// Every Theora packet of the clip, decoded and read out by libtheora alone.
void BM_PlainLibtheora(benchmark::State& state) {
    std::ifstream in(clip().path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, long(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), buffer);
    ogg_sync_wrote(&sync, long(bytes.size()));
    ogg_stream_state stream;
    ogg_page page;
    ogg_sync_pageout(&sync, &page);
    ogg_stream_init(&stream, ogg_page_serialno(&page));
    ogg_stream_pagein(&stream, &page);
    std::vector<ogg_packet> packets;
    std::vector<std::vector<unsigned char>> storage;
    for (;;) {
        ogg_packet packet;
        if (ogg_stream_packetout(&stream, &packet) == 1) {
            storage.emplace_back(packet.packet, packet.packet + packet.bytes);
            packets.push_back(packet);
            packets.back().packet = storage.back().data();
        } else if (ogg_sync_pageout(&sync, &page) == 1) {
            ogg_stream_pagein(&stream, &page);
        } else {
            break;
        }
    }
    th_info info;
    th_comment comment;
    th_setup_info* setup = nullptr;
    th_info_init(&info);
    th_comment_init(&comment);
    std::size_t first = 0;
    while (first < packets.size() &&
           th_decode_headerin(&info, &comment, &setup, &packets[first]) > 0)
        ++first;
    th_dec_ctx* context = th_decode_alloc(&info, setup);
    std::size_t next = first;
    for (auto _ : state) {
        if (next == packets.size()) {
            state.PauseTiming();
            ogg_int64_t start = ogg_int64_t(1) << info.keyframe_granule_shift;
            th_decode_ctl(context, TH_DECCTL_SET_GRANPOS, &start, sizeof start);
            next = first;
            state.ResumeTiming();
        }
        ogg_int64_t granule = 0;
        th_decode_packetin(context, &packets[next++], &granule);
        th_ycbcr_buffer planes;
        th_decode_ycbcr_out(context, planes);
        benchmark::DoNotOptimize(planes[0].data);
    }
    th_decode_free(context);
    th_setup_free(setup);
    th_comment_clear(&comment);
    th_info_clear(&info);
    ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
}
BENCHMARK(BM_PlainLibtheora);

// Counts the allocations of the timed frames: "allocations" is the change of the live count,
// "blocksAllocated" the blocks handed out meanwhile even if freed again.
class AllocationCounters {
public:
    AllocationCounters()
        : liveBefore_(liveAllocationCount()), totalBefore_(totalAllocationCount()) {}
    void report(benchmark::State& state) const {
        // Both read before the counters' map allocates its entries.
        const std::uint64_t live = liveAllocationCount() - liveBefore_;
        const std::uint64_t blocks = totalAllocationCount() - totalBefore_;
        state.counters["allocations"] = double(live);
        state.counters["blocksAllocated"] = double(blocks);
    }

private:
    std::uint64_t liveBefore_;
    std::uint64_t totalBefore_;
};

std::unique_ptr<Ky::AnimTheora> openClip(bool ycbcr, bool pixelBuffers = false) {
    auto animation = std::make_unique<Ky::AnimTheora>(pixelBuffers, ycbcr);
    animation->open(clip().path().c_str(), std::make_shared<Kyen::DirectFileSystem>());
    animation->prepare();
    return animation;
}

// Frame after frame through the animation (wrapping to frame 0 at the end, which rewinds).
void BM_AnimTheoraForward(benchmark::State& state) {
    const std::unique_ptr<Ky::AnimTheora> animation = openClip(state.range(0) != 0);
    animation->decodeFrame(0);
    std::int32_t frame = 1;
    const AllocationCounters counters;
    for (auto _ : state)
        benchmark::DoNotOptimize(animation->decodeFrame(frame++ % clipFrames));
    counters.report(state);
}
BENCHMARK(BM_AnimTheoraForward)->ArgName("ycbcr")->Arg(0)->Arg(1);

// The same through frame: decode, convert and upload into the texture of the previous frame,
// waiting for the upload to finish so that the driver's copy is timed too.
void BM_AnimTheoraForwardUploaded(benchmark::State& state) {
    if (!benchGlWindow().ok()) {
        state.SkipWithError(benchGlWindow().error().c_str());
        return;
    }
    const std::unique_ptr<Ky::AnimTheora> animation =
        openClip(state.range(0) != 0, state.range(1) != 0);
    Ky::TextureParams params = Ky::TextureParams::defaults;
    params.minFilter = GL_LINEAR;
    params.srgb = false;
    // Two frames first: with pixel buffers, each of the two images gets its buffer.
    std::shared_ptr<Ky::Texture> shown = animation->frame(0, params, nullptr);
    shown = animation->frame(1, params, std::move(shown));
    glFinish();
    std::int32_t frame = 2;
    const AllocationCounters counters;
    for (auto _ : state) {
        shown = animation->frame(frame++ % clipFrames, params, std::move(shown));
        glFinish();
    }
    counters.report(state);
    shown.reset();
}
BENCHMARK(BM_AnimTheoraForwardUploaded)
    ->ArgNames({"ycbcr", "pbo"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace

} // namespace anim_theora_bench
