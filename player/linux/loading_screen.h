#pragma once
// The loading screen: the loading project's first minute serves as a progress bar while the demo
// loads, and whatever follows that minute plays once as an outro.

#include "base/timer.h"

#include <cstdint>

class Player;
class SdlSession;

// Redraws at most once per this many milliseconds.
constexpr std::uint64_t loadingRedrawIntervalMs = 32;
// The part of the loading project that shows progress, and where its outro starts.
constexpr std::uint64_t loadingProgressSpanMs = 60000;

// The loading project's time for a progress fraction: the fraction of the shorter of its last
// instant and 59999 ms, truncated.
std::uint64_t loadingScreenTime(std::uint64_t loadingLengthMs, float fraction);

// The progress callback of the demo's load: polls events (the user may quit, which stops the load)
// and shows the progress on the loading project in the session's window.
class DrawProgress {
public:
    DrawProgress(Player& loadingPlayer, const SdlSession& session);

    // The node name is not used. False asks the reader to stop.
    bool operator()(const char* name, float fraction);

private:
    Stopwatch stopwatch_;
    Player* loadingPlayer_;
    const SdlSession* session_;
    bool beforeFirstDrawing_ = true;
};

// The loading project's first frame, before the load begins; the player starts playing.
void showFirstLoadingFrame(Player& loadingPlayer, const SdlSession& session);

// When the loading project runs past its progress span: its remainder, played in real time from
// the end of the span to the project's end. Events are not polled meanwhile.
void playOutro(Player& loadingPlayer, const SdlSession& session);
