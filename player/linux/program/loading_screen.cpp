#include "player/linux/program/loading_screen.h"

#include "player/linux/window/events.h"
#include "player/linux/window/sdl_session.h"
#include "player/player.h"
#include "player/project/project.h"

LoadingProgress drawProgress(Player& loadingPlayer, const SdlSession& session) {
    return LoadingProgress(
        loadingPlayer, [&session] { return pollEvents(session.window(), nullptr); },
        [&loadingPlayer, &session] {
            loadingPlayer.render();
            session.presentFrame();
            return true;
        });
}

void showFirstLoadingFrame(Player& loadingPlayer, const SdlSession& session) {
    loadingPlayer.play();
    loadingPlayer.render();
    session.presentFrame();
}

void playOutro(Player& loadingPlayer, const SdlSession& session) {
    if (!hasOutro(loadingPlayer.project().lengthMs()))
        return;
    loadingPlayer.seekTo(loadingProgressSpanMs);
    loadingPlayer.render();
    session.presentFrame();
    loadingPlayer.play();
    do {
        loadingPlayer.render();
        session.presentFrame();
    } while (loadingPlayer.tick());
}
