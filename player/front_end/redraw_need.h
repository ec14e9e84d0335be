#pragma once
// When a frame must be drawn: each frame while the player plays; paused, only once something
// changed what the frame shows (its time, play or pause, the window, a new version of the demo)
// and, where a node in use draws from the frames drawn before, for a while after such a change,
// until its picture settles. Between such frames a front end draws nothing and rests.

#include <chrono>
#include <cstdint>

class Player;
namespace Kyed {
class Project;
}

// Whether a node in use draws from the frames drawn before (a spring stepped on the wall clock, a
// texture kept from earlier frames): its picture goes on changing from frame to frame at one
// project time, and settles.
bool showsFrameHistory(const Kyed::Project& project);

// How long a paused player goes on drawing after a change when its frame shows such a node: long
// enough for the pictures to settle, after which it rests.
constexpr std::chrono::milliseconds historySettleTime{5000};

class RedrawNeed {
public:
    using Clock = std::chrono::steady_clock;

    // What a frame shows: the player's time, whether it plays, and whether a node in use draws
    // from the frames before (showsFrameHistory; looked for only where it counts, in drawn).
    struct Frame {
        std::uint64_t timeMs = 0;
        bool playing = false;
        bool history = false;
    };

    // The frame on screen no longer shows what the player would draw (the window changed, another
    // version of the demo plays).
    void forget() { shown_ = false; }
    // Whether the player's next frame (or next) must be drawn at now.
    bool due(const Player& player, Clock::time_point now) const;
    bool due(const Frame& next, Clock::time_point now) const;
    // The player's frame (or frame) was drawn at now.
    void drawn(const Player& player, Clock::time_point now);
    void drawn(const Frame& frame, Clock::time_point now);

private:
    bool changedSinceShown(const Frame& next) const;

    bool shown_ = false;
    std::uint64_t shownMs_ = 0;
    bool shownPlaying_ = false;
    Clock::time_point settleUntil_;
};
