/*
 * Gives the demo's load its progress callbacks and draws the loading project before, during and
 * after that load. The first frame sets the player playing, the callbacks then draw while the load
 * runs, and the outro plays on from the end of the progress span. The returned callbacks hold
 * references, so the player, session and signals must outlive them.
 */
#include "player/linux/program/loading_screen.h"

#include "player/linux/window/events.h"
#include "player/linux/window/quit_signals.h"
#include "player/linux/window/sdl_session.h"
#include "player/player.h"
#include "player/project/project.h"

LoadingProgress drawProgress(Player& loadingPlayer, const SdlSession& session,
                             const QuitSignals& quit) {
    return LoadingProgress(
        loadingPlayer,
        [&session, &quit] { return !quit.came() && pollEvents(session.window(), nullptr); },
        [&loadingPlayer, &session] {
            loadingPlayer.render();
            session.presentFrame();
            return true;
        });
}

Kyed::Project::Progress loadProgress(Player* loadingPlayer, const SdlSession& session,
                                     const QuitSignals& quit) {
    if (loadingPlayer != nullptr)
        return drawProgress(*loadingPlayer, session, quit);
    return [&quit](const char*, float) { return !quit.came(); };
}

void showFirstLoadingFrame(Player& loadingPlayer, const SdlSession& session) {
    loadingPlayer.play();
    loadingPlayer.render();
    session.presentFrame();
}

bool playOutro(Player& loadingPlayer, const SdlSession& session, const QuitSignals& quit) {
    // Without an outro nothing is drawn, but a quit that came late in the load is still told.
    if (!hasOutro(loadingPlayer.project().lengthMs()))
        return !quit.came();
    loadingPlayer.seekTo(loadingProgressSpanMs);
    loadingPlayer.render();
    session.presentFrame();
    loadingPlayer.play();
    do {
        if (quit.came())
            return false;
        loadingPlayer.render();
        session.presentFrame();
    } while (loadingPlayer.tick());
    // Asked once more, as a signal may come during the last frame.
    return !quit.came();
}
