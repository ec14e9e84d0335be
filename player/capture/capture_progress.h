#pragma once
// Kyed::CaptureProgress: how far a capture is, for the person waiting. On a terminal one line
// that is rewritten in place (at most a few times a second) with the frame, the production time,
// the frames a second and the time left; elsewhere (a log file) a line at each tenth of the
// frames, and at least one a minute. The speed and the time left are those of the last half
// minute: scenes differ in cost, and the last ones tell the most about the next.

#include "player/capture/frame_rate.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace Kyed {

// "frame 792/7920  0:13.20/2:12.00  48.3 fps  2:27 left": the frames done of total, the
// production time of those frames of the production's length (at rate), the frames a second of
// late (speed; 0 while not known) and the time left at that speed ("--:--" before it is known).
std::string captureProgressText(std::uint64_t done, std::uint64_t total, FrameRate rate,
                                double speed);

class CaptureProgress {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    // Whether the process may write to its terminal now (it is in the terminal's foreground).
    using Foreground = std::function<bool()>;

    // A capture of total frames at rate, reported to out; terminal: out is a terminal. The time
    // is read from now. On a terminal, nothing is written while foreground (when given) says the
    // process is not in the terminal's foreground: a background process that writes there may be
    // stopped for it ("stty tostop").
    CaptureProgress(std::ostream& out, bool terminal, std::uint64_t total, FrameRate rate,
                    Now now = Clock::now, Foreground foreground = {});

    // done frames are finished.
    void update(std::uint64_t done);
    // Ends the terminal's line after the last update.
    void finish();

private:
    // A count of frames done at a time.
    struct Mark {
        Clock::time_point time;
        std::uint64_t done = 0;
    };
    // One mark a second, the last ones kept: the speed is measured from the oldest.
    static constexpr std::size_t markCount = 31;

    // Notes done at now; the frames a second since the oldest mark kept (0 while none passed).
    double recentSpeed(Clock::time_point now, std::uint64_t done);

    std::ostream& out_;
    bool terminal_;
    std::uint64_t total_;
    FrameRate rate_;
    Now now_;
    Foreground foreground_;
    std::array<Mark, markCount> marks_{};
    std::size_t markCount_ = 0; // marks_ is a ring: the newest at markCount_ - 1 (mod its size)
    Clock::time_point lastShown_;
    std::uint64_t nextTenth_ = 1; // the next tenth of the frames to report without a terminal
    bool shown_ = false;
};

} // namespace Kyed
