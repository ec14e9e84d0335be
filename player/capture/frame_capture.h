#pragma once
// Kyed::FrameCapture: draws a project frame by frame off screen and hands each finished frame to
// a sink on the writer thread. Frame n shows the project at from + n / rate seconds
// (capture_timing.h); the frames come in order from 0. While frame n is drawn, frame n - 1 is
// read back into its pixel buffer and frame n - 2 is written by the writer thread. The wall clock
// the nodes see is the frame's time, so two captures of one project give the same pixels.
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
    // from the project time fromMs on. Throws std::runtime_error "capture: " when the driver
    // cannot make them.
    FrameCapture(Project& project, const CaptureSize& size, FrameRate rate, FrameSink& sink,
                 std::uint64_t fromMs = 0);
    FrameCapture(const FrameCapture&) = delete;
    FrameCapture& operator=(const FrameCapture&) = delete;

    // Draws the next frame and hands the one before to the writer. Throws the writer's failure.
    void drawNextFrame();
    // Hands the last frame drawn to the writer and waits until every frame is written; throws
    // the writer's failure.
    void finish();

    // Frames drawn so far, and written by the sink.
    std::uint64_t framesDrawn() const { return drawn_; }
    std::uint64_t framesWritten() const { return writer_.framesWritten(); }
    std::int32_t samples() const { return target_.samples(); }

private:
    void handOldestFrame();

    FrameRate rate_;
    std::uint64_t fromMs_;
    std::uint64_t timeMs_ = 0;
    std::uint64_t drawn_ = 0;
    CaptureTarget target_;
    FrameReadback readback_;
    FrameWriterThread writer_;
    Player player_;
};

} // namespace Kyed
