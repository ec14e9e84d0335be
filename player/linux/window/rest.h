#pragma once
// The rest of a paused player: nothing is drawn while nothing changes, and the main thread sleeps
// until something may change the picture (an SDL event: a key, the window, the quit a signal asks
// for; or a descriptor with something to read, as the watch of a folder's saves).

#include <chrono>
#include <thread>

// The longest rest: SDL's signal handler only notes a quit that a signal asks for (on whichever
// thread the signal lands), and the rest ends to take it; a rest of this length costs nothing
// measurable.
constexpr std::chrono::milliseconds longestRest{100};

// Rests the main thread, for one play. SDL's wait cannot watch a descriptor of its own, so with a
// descriptor a thread made once for the play watches it during each rest and ends the rest with an
// event of its own (taken like any other event, and ignored).
class Rest {
public:
    // descriptor: the one whose readiness ends a rest; negative for none. SDL's video must be
    // started.
    explicit Rest(int descriptor);
    ~Rest();
    Rest(const Rest&) = delete;
    Rest& operator=(const Rest&) = delete;

    // Sleeps until an SDL event is queued, the descriptor has something to read, or limit (at most
    // longestRest) has passed; takes no event. Main thread only.
    void until(std::chrono::milliseconds limit);

private:
    void watch();

    int descriptor_;
    int armed_ = -1; // counts rests begun: the watcher looks at the descriptor during one
    int stop_ = -1;  // ends the watcher
    std::thread watcher_;
};
