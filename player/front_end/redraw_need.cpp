#include "player/front_end/redraw_need.h"

#include "effect/core/graph/frame_history.h"
#include "effect/core/graph/node.h"
#include "player/player.h"
#include "player/project/project.h"

bool showsFrameHistory(const Kyed::Project& project) {
    for (const auto* node : project.activeNodes()) {
        if (dynamic_cast<const Kyed::Effect::FrameHistory*>(node) != nullptr)
            return true;
    }
    return false;
}

bool RedrawNeed::changedSinceShown(const Frame& next) const {
    return !shown_ || shownMs_ != next.timeMs || shownPlaying_ != next.playing;
}

bool RedrawNeed::due(const Frame& next, Clock::time_point now) const {
    return next.playing || changedSinceShown(next) || now < settleUntil_;
}

bool RedrawNeed::due(const Player& player, Clock::time_point now) const {
    return due(Frame{player.project().currentTimeMs(), player.isPlaying(), false}, now);
}

void RedrawNeed::drawn(const Frame& frame, Clock::time_point now) {
    // A change drawn while paused (pausing among them) starts the settling of a history's picture.
    if (changedSinceShown(frame) && !frame.playing && frame.history)
        settleUntil_ = now + historySettleTime;
    shown_ = true;
    shownMs_ = frame.timeMs;
    shownPlaying_ = frame.playing;
}

void RedrawNeed::drawn(const Player& player, Clock::time_point now) {
    Frame frame{player.project().currentTimeMs(), player.isPlaying(), false};
    // The nodes in use are looked at only where it counts: a change drawn while paused.
    frame.history =
        !frame.playing && changedSinceShown(frame) && showsFrameHistory(player.project());
    drawn(frame, now);
}
