/*
 * Shows loading progress by seeking the loading project to the time that matches the fraction
 * loaded. showFirstLoadingFrame comes first, DrawProgress is then called during the load, and
 * playOutro runs what lies past the progress span.
 */
#include "player/linux/loading_screen.h"

#include "player/linux/events.h"
#include "player/linux/sdl_session.h"
#include "player/player.h"
#include "player/project/project.h"

#include <algorithm>

std::uint64_t loadingScreenTime(std::uint64_t loadingLengthMs, float fraction) {
    const std::uint64_t last = loadingLengthMs == 0 ? 0 : loadingLengthMs - 1;
    // For a project of 90000 ms the span is min(89999, 59999) = 59999, so a fraction of 0.5 gives
    // 29999.5, cut to 29999.
    const std::uint64_t span = std::min<std::uint64_t>(last, loadingProgressSpanMs - 1);
    const float time = static_cast<float>(span) * fraction;
    // Fractions outside 0..1 (or not a number) never come from the reader; keep them in range.
    if (!(time > 0.0f))
        return 0;
    return std::min(static_cast<std::uint64_t>(time), span);
}

DrawProgress::DrawProgress(Player& loadingPlayer, const SdlSession& session)
    : loadingPlayer_(&loadingPlayer), session_(&session) {
    stopwatch_.reset();
}

bool DrawProgress::operator()(const char*, float fraction) {
    if (!pollEvents(session_->window(), nullptr))
        return false;
    const std::uint64_t now = Timer::now();
    stopwatch_.measure(now);
    // The first call draws at once. Later calls within the interval only poll events, so quitting
    // stays responsive without a redraw for each node.
    if (!beforeFirstDrawing_ && stopwatch_.delta() < loadingRedrawIntervalMs)
        return true;
    beforeFirstDrawing_ = false;
    stopwatch_.setStart(now);
    loadingPlayer_->seekTo(loadingScreenTime(loadingPlayer_->project().lengthMs(), fraction));
    loadingPlayer_->render();
    session_->presentFrame();
    return true;
}

void showFirstLoadingFrame(Player& loadingPlayer, const SdlSession& session) {
    loadingPlayer.play();
    loadingPlayer.render();
    session.presentFrame();
}

void playOutro(Player& loadingPlayer, const SdlSession& session) {
    if (loadingPlayer.project().lengthMs() <= loadingProgressSpanMs)
        return;
    // The outro's first frame is on screen before play() starts the player.
    loadingPlayer.seekTo(loadingProgressSpanMs);
    loadingPlayer.render();
    session.presentFrame();
    loadingPlayer.play();
    do {
        loadingPlayer.render();
        session.presentFrame();
    } while (loadingPlayer.tick());
}
