#pragma once
// Kyed::CaptureProgress: how far a capture is, for the person waiting. On a terminal one line
// that is rewritten in place (at most a few times a second) with the frame, the production time,
// the frames a second and the time left; elsewhere (a log file) a line at each tenth of the
// frames.

#include "player/capture/frame_rate.h"

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

namespace Kyed {

// "frame 792/7920  0:13.20/2:12.00  48.3 fps  2:27 left": the frames done of total, the
// production time of those frames of the production's length (at rate), the frames a second so far
// and the time left at that speed ("--:--" before a speed is known).
std::string captureProgressText(std::uint64_t done, std::uint64_t total, FrameRate rate,
                                double seconds);

class CaptureProgress {
public:
    using Clock = std::chrono::steady_clock;

    // A capture of total frames at rate, reported to out; terminal: out is a terminal.
    CaptureProgress(std::ostream& out, bool terminal, std::uint64_t total, FrameRate rate);

    // done frames are finished.
    void update(std::uint64_t done);
    // Ends the terminal's line after the last update.
    void finish();

private:
    double secondsSinceStart() const;

    std::ostream& out_;
    bool terminal_;
    std::uint64_t total_;
    FrameRate rate_;
    Clock::time_point start_;
    Clock::time_point lastShown_;
    std::uint64_t nextTenth_ = 1; // the next tenth of the frames to report without a terminal
    bool shown_ = false;
};

} // namespace Kyed
