#pragma once
// The rest of a paused player: nothing is drawn while nothing changes, and the main thread sleeps
// until something may change the picture (an SDL event: a key, the window; a descriptor with
// something to read, as the watch of a folder's saves) or the program is asked to end (a signal,
// on whichever thread it lands).

#include <chrono>
#include <cstdint>
#include <thread>

// The longest rest where the quit signals are not watched (not caught, or no thread could be made
// to watch them; see Rest): what nothing wakes is looked at again this often (SDL's own handler
// then only notes the signals for its next look at the events). A rest of this length costs
// nothing measurable.
constexpr std::chrono::milliseconds longestRest{100};

// SDL's timeout for a rest asked to last limit, at most longest: from 0 up, and -1 (until an event
// comes) for a rest longer than SDL counts, as one asked to last for ever
// (std::chrono::milliseconds::max()) with no longest (the same max).
int restTimeoutMs(std::chrono::milliseconds limit, std::chrono::milliseconds longest);

// Rests the main thread, for one play. SDL's wait cannot watch a descriptor of its own, so a thread
// made once for the play watches them and ends a rest with an event of its own (taken like any
// other event, and ignored); the program's quit signals (QuitSignals) become SDL's quit event
// (SDL_QUIT), whether the player rests or draws. With that thread watching both, whatever may end a
// rest ends it at once, and a rest lasts as long as it is asked to (for ever: until it is woken);
// without it (no descriptor could be made for it, or the signals are not caught), a rest lasts at
// most the longest rest.
class Rest {
public:
    // descriptor: the one whose readiness ends a rest; negative for none. quit: the descriptor of
    // the program's QuitSignals; negative where they are not caught. longest: see longestRest.
    // SDL's video must be started.
    Rest(int descriptor, int quit, std::chrono::milliseconds longest = longestRest);
    ~Rest();
    Rest(const Rest&) = delete;
    Rest& operator=(const Rest&) = delete;

    // Sleeps until an SDL event is queued, the descriptor has something to read, or limit (where
    // the quit signals are not watched, at most the longest rest) has passed; takes no event. Main
    // thread only.
    void until(std::chrono::milliseconds limit);

private:
    void watch();

    int descriptor_;
    int quit_;
    std::chrono::milliseconds longest_;
    int armed_ = -1; // counts rests begun: the watcher looks at the descriptor during one
    int stop_ = -1;  // ends the watcher
    std::uint32_t wakeType_ = 0; // the type of the watcher's event, registered on the main thread
    std::thread watcher_;
};
