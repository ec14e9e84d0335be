#pragma once
// The Linux loading screen: the shared loading-screen timing (player/front_end/loading_progress.h)
// over SDL's events and the session's window.

#include "player/front_end/loading_progress.h"
#include "player/project/project.h"

class Player;
class QuitSignals;
class SdlSession;

// The progress callback of the demo's load: polls events and looks at the quit signals (the user
// may quit, which stops the load) and shows the progress on the loading project in the session's
// window.
LoadingProgress drawProgress(Player& loadingPlayer, const SdlSession& session,
                             const QuitSignals& quit);

// The progress callback of the demo's load: drawProgress where there is a loading player, else one
// that only looks at the quit signals. Either way a quit signal stops the load at once.
Kyed::Project::Progress loadProgress(Player* loadingPlayer, const SdlSession& session,
                                     const QuitSignals& quit);

// The loading project's first frame, before the load begins; the player starts playing.
void showFirstLoadingFrame(Player& loadingPlayer, const SdlSession& session);

// When the loading project runs past its progress span: its remainder, played in real time from
// the end of the span to the project's end. Events are not polled meanwhile; a quit signal ends
// it at once. False when one came.
bool playOutro(Player& loadingPlayer, const SdlSession& session, const QuitSignals& quit);
