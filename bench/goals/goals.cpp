// The speed goals of the benchmarks, each beside the benchmark file that explains it. A ratio of
// two figures measured in the same run of ky_benchmarks, so that a busy machine slows both. Work
// on the calling thread alone compares CPU times, which a busy machine disturbs least; work on
// several threads (workers, or llvmpipe's) compares wall times.

#include "bench/goals/goal_table.h"

namespace KyBench {

namespace {

constexpr bool atMost = true;
constexpr bool atLeast = false;

} // namespace

const std::vector<Goal>& goals() {
    static const std::vector<Goal> table = {
        // effect/metaballs_bench.cpp
        {"metaball rebuild / plain field loop",
         {"BM_MetaBallsRebuild/workers:0/real_time", "cpu"}, {"BM_PlainFieldLoop", "cpu"}, atMost,
         2.5},
        {"metaball rebuild: no workers / 4 workers",
         {"BM_MetaBallsRebuild/workers:0/real_time"}, {"BM_MetaBallsRebuild/workers:4/real_time"},
         atLeast, 2.5},
        // effect/metaballs_node_bench.cpp
        {"metaballs node: moving / still frame",
         {"BM_MetaBallsNodeFrame/real_time", "moving_over_still"}, {}, atMost, 4},
        // gfx/anim_theora_bench.cpp
        {"Theora RGB decode / plain libtheora", {"BM_AnimTheoraForward/ycbcr:0", "cpu"},
         {"BM_PlainLibtheora", "cpu"}, atMost, 2},
        {"Theora RGB uploaded / plain libtheora",
         {"BM_AnimTheoraForwardUploaded/ycbcr:0/pbo:1/process_time/real_time"},
         {"BM_PlainLibtheora"}, atMost, 2},
        {"Theora Y'CbCr uploaded / plain libtheora",
         {"BM_AnimTheoraForwardUploaded/ycbcr:1/pbo:1/process_time/real_time"},
         {"BM_PlainLibtheora"}, atMost, 1.5},
        // effect/theora_blend_bench.cpp
        {"blended Theora draw / Y'CbCr decode (wall)",
         {"BM_BlendedTheoraDraw/process_time/real_time", "real"},
         {"BM_AnimTheoraForward/ycbcr:1", "real"}, atMost, 1.5},
        {"blended Theora draw / Y'CbCr decode (CPU)",
         {"BM_BlendedTheoraDraw/process_time/real_time", "cpu"},
         {"BM_AnimTheoraForward/ycbcr:1", "cpu"}, atMost, 1.5},
        // player/sample_production_bench.cpp: every scene smooth (30 frames a second) on a
        // software renderer of 8 cores at 1280x720.
        {"sample production: worst scene median ms",
         {"BM_SampleProductionFrame/process_time/real_time", "worst_scene_median_ms"}, {},
         atMost, 33.0},
        {"sample production: allocations per frame",
         {"BM_SampleProductionFrame/process_time/real_time", "allocations_per_frame"}, {},
         atMost, 0},
        // player/first_frame_bench.cpp: a first play, its shader cache empty, prepared while the
        // loading screen shows: a scene's first frame as smooth as the others.
        {"first play: worst scene's first frame / its median",
         {"BM_FirstFrameAfterLoad/iterations:1/real_time", "first_over_median"}, {}, atMost, 1.5},
        // player/music_open_bench.cpp
        {"music open: checked / plain page walk",
         {"BM_MusicOpenCostRatio/iterations:200", "checked_over_plain"}, {}, atMost, 1.1},
        // player/music_damaged_seek_bench.cpp: a seek in 16 MB of music that is not whole stays
        // within 0.3 s on one core.
        {"music seek in damaged data: slowest ms",
         {"BM_DamagedMusicSeek/iterations:1", "slowest_seek_ms"}, {}, atMost, 300},
        // player/capture_bench.cpp
        {"capture 1280x720 / drawing without read back",
         {"BM_CaptureAgainstDrawing/iterations:1/real_time", "capture_over_drawing"}, {}, atMost,
         1.3},
        {"capture: allocations per frame beyond drawing",
         {"BM_CaptureAgainstDrawing/iterations:1/real_time",
          "allocations_beyond_drawing_per_frame"},
         {}, atMost, 0},
        // player/split_capture_bench.cpp: a capture split in 4 parts run at once on the cores
        // of one machine (8), joined, against the capture whole.
        {"capture: split in 4 at once and joined / whole",
         {"BM_SplitCaptureAgainstWhole/iterations:1/manual_time", "split_over_whole"}, {}, atMost,
         0.6},
        // player/shader_reload_bench.cpp: a shader saved while watching costs little beyond the
        // build of its program.
        {"shader reload while watching / plain program build",
         {"BM_ShaderReloadAgainstBuild/iterations:15", "reload_over_build"}, {}, atMost, 3},
        // player/player_start_bench.cpp
        {"player start: loading screen drawn / drawing nothing",
         {"BM_PlayerStart/iterations:7/real_time", "drawn_over_plain"}, {}, atMost, 1.2},
        // player/music_conversion_bench.cpp: a link of another rate and channel count costs the
        // audio callback a small share of one core (0.8 % measured on the development machine).
        {"music link converted: processor time / music time",
         {"BM_MusicConversionCostRatio/iterations:5", "converted_share_of_real_time"}, {}, atMost,
         0.03},
        // player/music_decode_speed_bench.cpp: music at the most samples a second the player
        // takes plays at least four times faster than real time.
        {"music at the sample bound: music time / processor time",
         {"BM_MusicAtTheSampleBound/iterations:3", "slower_real_time_factor"}, {}, atLeast, 4},
        // gfx/stepped_texture_bench.cpp: a saved picture's texture made between frames, while
        // watching, holds no frame more than two at 60 Hz, however large the picture.
        {"stepped texture 4096x4096: longest step in 60 Hz frames",
         {"BM_SteppedTextureLargestStep/4096/iterations:1/real_time", "frames_held"}, {}, atMost,
         2},
        {"stepped texture 16000x16000: longest step in 60 Hz frames",
         {"BM_SteppedTextureLargestStep/16000/iterations:1/real_time", "frames_held"}, {}, atMost,
         2},
        // player/project_load_bench.cpp
        {"project load binary: 100k / 10k nodes", {"ProjectLoad/100000/0/min_time:1.000", "cpu"},
         {"ProjectLoad/10000/0/min_time:1.000", "cpu"}, atMost, 12},
        // player/renderer_bench.cpp
        {"renderer frame per node: 10k / 1k nodes",
         {"BM_RendererFrame/nodes:10000/animated:1", "ns_per_node"},
         {"BM_RendererFrame/nodes:1000/animated:1", "ns_per_node"}, atMost, 11},
        // effect/fbo_target_bench.cpp
        {"fbo target, three consumers / plain clear", {"BM_FboTargetThreeConsumers/real_time"},
         {"BM_FboTargetPlainClearIntoABoundFrameBuffer/1/real_time"}, atMost, 1.2},
        // effect/env_map_bench.cpp
        {"environment map / six fbo targets", {"BM_EnvMapSixClearedFaces/real_time"},
         {"BM_EnvMapSixFboTargetsInstead/real_time"}, atMost, 1.2},
        // effect/blur_bench.cpp
        {"two-pass blur 512 / single pass", {"BM_BlurTwoPassTiled/512/real_time"},
         {"BM_BlurSinglePass2d/real_time"}, atMost, 0.5},
        // effect/lights_bench.cpp
        {"lit quad: 8 lights / 1 light", {"BM_LightsLitQuadFrame/8"},
         {"BM_LightsLitQuadFrame/1"}, atMost, 4},
        // effect/variance_lights_bench.cpp
        {"variance spot 512, blur 4 / plain spot",
         {"BM_VarianceSpotAgainstPlainSpot/iterations:50", "varianceToSpot"}, {}, atMost, 35},
        {"variance cube: five frozen faces / none",
         {"BM_VariancePointFrozenFaces/iterations:50", "frozenToLive"}, {}, atMost, 0.8},
        // effect/noise_fill_bench.cpp
        {"plasma fill / plain noise passes", {"BM_NoisePlasmaFill", "cpu"},
         {"BM_NoisePlainPasses", "cpu"}, atMost, 1.2},
        // effect/knot_bench.cpp
        {"knot tube rebuild / sinf-cosf pairs", {"BM_KnotTubeRebuild", "cpu"},
         {"BM_KnotSinfCosfPairs", "cpu"}, atMost, 2},
        // effect/color_map_bake_bench.cpp
        {"colour map bake / plain evaluations", {"BM_ColorMapBake64"},
         {"BM_ColorMapPlainEvaluations64"}, atMost, 1.5},
        // effect/shader_bank_bench.cpp
        {"shader bank cached program / lookup", {"BM_ShaderBankCachedProgram", "cpu"},
         {"BM_ShaderBankCacheLookupAlone", "cpu"}, atMost, 3},
        // effect/shader_bank_sweep_bench.cpp
        {"shader bank sweep: text share",
         {"BM_ShaderBankSweepCompile/iterations:3/manual_time", "bank_text_share"}, {}, atMost,
         0.1},
        // effect/kym_lamps_bench.cpp
        {"kym lamps: shadow / plain model frame",
         {"BM_KymLampsShadowAgainstPlain/iterations:100", "shadowToLamp"}, {}, atMost, 5},
        {"kym lamps: heap blocks of lamp and modifier frames",
         {"BM_KymLampsShadowAgainstPlain/iterations:100", "blocksAllocated"}, {}, atMost, 0},
        // effect/kym_load_bench.cpp
        {"kym: reader alone / load", {"BM_KymTokensWithDemoReader", "cpu"},
         {"BM_KymLoad/binary", "cpu"}, atLeast, 0.7},
        // effect/kym_veld_warp_bench.cpp
        {"kym warp: skinning / palette loop", {"BM_KymVeldWarpSkinningAgainstPalette", "ratio"},
         {}, atMost, 1.2},
        {"kym warp: allocations over all passes", {"BM_KymVeldWarpPass", "allocs_over_all_passes"},
         {}, atMost, 0},
    };
    return table;
}

} // namespace KyBench
