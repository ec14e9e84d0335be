#pragma once
// Kyed::FrameCapture: draws a project frame by frame off screen and hands each finished frame to
// a sink on the writer thread. Frame n shows the project at from + n / rate seconds
// (capture_timing.h); the frames come in order from 0. While frame n is drawn, frame n - 1 is
// read back into its pixel buffer and frame n - 2 is written by the writer thread. The wall clock
// the nodes see is the frame's time, so two captures of one project give the same pixels.
//
// A part that starts later than the production shows the very pixels of a capture from the start
// at the same times, also where a node's picture follows from the frames it drew before (a state
// stepped each frame, a texture stored by an earlier effect): before its first frame the capture
// draws, unseen, the frames of a capture from the start at the same rate from where that history
// begins (Kyed::Renderer::runInStart) up to the part's start, the run-in.
//
// A part of a split render (render_split.h) starts at frame firstFrame of the capture of from to
// to: its frames are those frames, and its run-in the frames that capture draws before them from
// where the history of the part's first frame begins.
//
// Main thread only, with the GL context current; the project outlives the capture.

#include "player/capture/capture_target.h"
#include "player/capture/frame_rate.h"
#include "player/capture/frame_readback.h"
#include "player/capture/frame_writer_thread.h"
#include "player/player.h"

#include <cstdint>

namespace Kyed {

class Project;
class FrameSink;

struct CaptureSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t samples = 0; // multisampling asked for; 0 for none
};

class FrameCapture {
public:
    // Buffers of size for project, its frames going to sink (which outlives this object) at rate
    // for the part of the project from time fromMs to toMs, from its frame firstFrame on. Throws
    // std::runtime_error "capture: " when the driver cannot make them.
    FrameCapture(Project& project, const CaptureSize& size, FrameRate rate, FrameSink& sink,
                 std::uint64_t fromMs = 0, std::uint64_t toMs = ~std::uint64_t{0},
                 std::uint64_t firstFrame = 0);
    FrameCapture(const FrameCapture&) = delete;
    FrameCapture& operator=(const FrameCapture&) = delete;

    // Draws the next frame of the run-in while one is left (nothing goes to the writer then),
    // else the next frame of the part, and hands the one before to the writer. Throws the writer's
    // failure.
    void drawNextFrame();
    // Hands the last frame drawn to the writer and waits until every frame is written; throws
    // the writer's failure.
    void finish();

    // Frames of the part drawn so far, and written by the sink.
    std::uint64_t framesDrawn() const { return drawn_; }
    std::uint64_t framesWritten() const { return writer_.framesWritten(); }
    std::int32_t samples() const { return target_.samples(); }

private:
    void handOldestFrame();
    // Draws the project at time into the target.
    void drawAt(std::uint64_t time);

    FrameRate rate_;
    std::uint64_t fromMs_;
    std::uint64_t firstFrame_;
    // The run-in's frames: first those of a capture from the start, numbered as there, then
    // those of the capture from fromMs before firstFrame, numbered as there.
    std::uint64_t runInNext_ = 0;
    std::uint64_t runInEnd_ = 0;
    std::uint64_t partRunInNext_ = 0;
    std::uint64_t timeMs_ = 0;
    std::uint64_t drawn_ = 0;
    CaptureTarget target_;
    FrameReadback readback_;
    FrameWriterThread writer_;
    Player player_;
};

} // namespace Kyed
