/*
 * Draws the loading screen from within the load's own progress reports. Each report takes the
 * events first, then asks drawingDue whether enough work has passed, and only then seeks the
 * loading player and shows a frame. The stopwatch and the last drawing's duration carry the pacing
 * from one report to the next.
 */
#include "player/front_end/loading_progress.h"

#include "player/project/project.h"

#include <algorithm>
#include <utility>

std::uint64_t loadingScreenTime(std::uint64_t loadingLengthMs, float fraction) {
    const std::uint64_t last = loadingLengthMs == 0 ? 0 : loadingLengthMs - 1;
    const std::uint64_t span = std::min<std::uint64_t>(last, loadingProgressSpanMs - 1);
    const float time = static_cast<float>(span) * fraction;
    // Fractions outside 0..1 (or not a number) never come from the reader; keep them in range.
    if (!(time > 0.0f))
        return 0;
    // For a 90000 ms project at 0.5, span is 59999 and the time 29999.5, which truncates to 29999.
    return std::min(static_cast<std::uint64_t>(time), span);
}

LoadingProgress::LoadingProgress(Player& loadingPlayer, PumpEvents pumpEvents, ShowFrame showFrame,
                                 Player::Clock clock)
    : loadingPlayer_(&loadingPlayer), pumpEvents_(std::move(pumpEvents)),
      showFrame_(std::move(showFrame)), clock_(std::move(clock)), stopwatch_(clock_()) {}

bool LoadingProgress::drawingDue(float fraction) {
    if (beforeFirstDrawing_)
        return true;
    // The full bar skips the wait, but only once while the reports stay at 1.
    if (fraction >= 1.0f && !wholeProgressShown_)
        return true;
    // After a 10 ms drawing the next waits for max(32, 8 * 10) = 80 ms of work.
    stopwatch_.measure(clock_());
    return stopwatch_.delta() >=
           std::max(loadingRedrawIntervalMs, loadingWorkPerDrawing * lastDrawingMs_);
}

bool LoadingProgress::operator()(const char*, float fraction) {
    if (!pumpEvents_())
        return false;
    if (!drawingDue(fraction))
        return true;
    beforeFirstDrawing_ = false;
    wholeProgressShown_ = fraction >= 1.0f;
    const std::uint64_t start = clock_();
    loadingPlayer_->seekTo(loadingScreenTime(loadingPlayer_->project().lengthMs(), fraction));
    const bool goOn = showFrame_();
    const std::uint64_t end = clock_();
    lastDrawingMs_ = Stopwatch::elapsed(end, start);
    // Restarting at the drawing's end keeps its own time from counting as loading work.
    stopwatch_.setStart(end);
    return goOn;
}
