#pragma once
// How a capture is stopped, which has no window to press keys in: Ctrl+C (SIGINT), SIGTERM (kill,
// timeout, a shutdown), SIGHUP (its terminal closed) and the Esc key typed in the terminal the
// capture runs in the foreground of. Each ends the capture in order, its file closed and playable.
//
// A capture runs in the background too ("player --capture x.mp4 &", Ctrl+Z then bg, no terminal
// at all): it reads keys and changes the terminal's settings only while its process group is the
// terminal's foreground group, so it is never stopped for using a terminal it does not own. It
// checks again at each look for a stop and after each continue (fg, bg): taking the terminal when
// it comes to the foreground, and giving it back as it was before Ctrl+Z stops the program.
// A signal that was ignored when the program started (nohup's SIGHUP, SIGINT for a job started in
// the background of a shell without job control) stays ignored.

#include "player/linux/capture/escape_key.h"

#include <signal.h>

// While alive, the signals are caught instead of ending or stopping the program; everything is
// put back as it was afterwards. One at a time in a process: the signal handlers share its state.
class CaptureStop {
public:
    CaptureStop();
    ~CaptureStop();
    CaptureStop(const CaptureStop&) = delete;
    CaptureStop& operator=(const CaptureStop&) = delete;

    // True once one of the signals has come or Esc has been typed. Never waits. Main thread only.
    bool requested();

private:
    // Reads the keys typed so far (Esc among them), without stopping in the background.
    void readKeys();
    void readWaitingKeys();

    static constexpr int signalCount = 5;
    static const int signals_[signalCount];

    struct sigaction previousActions_[signalCount] {};
    bool caught_[signalCount] = {};
    bool terminal_ = false; // standard input is a terminal
    EscapeKey escape_;
};
