#pragma once
// The loading screen's timing, shared by both front ends: the loading project's first minute serves
// as a progress bar while the demo loads, and whatever follows that minute plays once as an outro.
// Each front end adds only how it takes its events and shows a frame.

#include "player/player.h"

#include <cstdint>
#include <functional>

// Redraws at most once per this many milliseconds of loading work.
constexpr std::uint64_t loadingRedrawIntervalMs = 32;
// The loading work between two drawings is at least this many times what the earlier drawing
// took, so that a slow drawing (a large multisampled frame on a software renderer) takes a bounded
// share of the load: at most 1 / (1 + this) of it, apart from the first and the last drawing.
constexpr std::uint64_t loadingWorkPerDrawing = 8;
// The part of the loading project that shows progress, and where its outro starts.
constexpr std::uint64_t loadingProgressSpanMs = 60000;

// The loading project's time for a progress fraction: the fraction of the shorter of its last
// instant and 59999 ms, truncated.
std::uint64_t loadingScreenTime(std::uint64_t loadingLengthMs, float fraction);

// True when the loading project runs past its progress span: the rest plays as an outro, from the
// end of the span to the project's end.
inline bool hasOutro(std::uint64_t loadingLengthMs) {
    return loadingLengthMs > loadingProgressSpanMs;
}

// The progress callback of the demo's load (a Kyed::Project::Progress): takes the front end's
// events (the user may quit, which stops the load) and moves the loading player to the progress
// and shows its frame at the first report, at the first report of the whole progress (the full
// bar), and otherwise only once the loading work since the end of the last drawing reaches both
// the redraw interval and loadingWorkPerDrawing times that drawing's own time.
class LoadingProgress {
public:
    // Takes the queued events; false when one of them asks the program to end.
    using PumpEvents = std::function<bool()>;
    // Shows the loading player's current frame; false when the user asked to quit meanwhile.
    using ShowFrame = std::function<bool()>;

    // The work between drawings is measured on clock (milliseconds on the scale of Timer::now).
    LoadingProgress(Player& loadingPlayer, PumpEvents pumpEvents, ShowFrame showFrame,
                    Player::Clock clock = Timer::now);

    // The node name is not used. False asks the reader to stop.
    bool operator()(const char* name, float fraction);

private:
    Player* loadingPlayer_;
    PumpEvents pumpEvents_;
    ShowFrame showFrame_;
    Player::Clock clock_;
    // Measures the loading work since the end of the last drawing.
    Stopwatch stopwatch_;
    // What the last drawing took, showing the frame included.
    std::uint64_t lastDrawingMs_ = 0;
    bool beforeFirstDrawing_ = true;
    bool wholeProgressShown_ = false;

    bool drawingDue(float fraction);
};
