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

bool RedrawNeed::changedSinceShown(const Player& player) const {
    return !shown_ || shownMs_ != player.project().currentTimeMs() ||
           shownPlaying_ != player.isPlaying();
}

bool RedrawNeed::due(const Player& player, Clock::time_point now) const {
    return player.isPlaying() || changedSinceShown(player) || now < settleUntil_;
}

void RedrawNeed::drawn(const Player& player, Clock::time_point now) {
    if (changedSinceShown(player) && !player.isPlaying() && showsFrameHistory(player.project()))
        settleUntil_ = now + historySettleTime;
    shown_ = true;
    shownMs_ = player.project().currentTimeMs();
    shownPlaying_ = player.isPlaying();
}
