#pragma once
// How a capture is stopped, which has no window to press keys in: Ctrl+C (SIGINT), SIGTERM (kill,
// timeout, a shutdown), SIGHUP (its terminal closed) and, when standard input is a terminal, the
// Esc key typed there. Each ends the capture in order, its file closed and playable.

#include <signal.h>
#include <termios.h>

// While alive, those signals are caught (instead of ending the program) and a terminal on standard
// input gives each key at once, without echo; both are put back as they were afterwards.
class CaptureStop {
public:
    CaptureStop();
    ~CaptureStop();
    CaptureStop(const CaptureStop&) = delete;
    CaptureStop& operator=(const CaptureStop&) = delete;

    // True once one of the signals has come or Esc has been typed. Never waits.
    bool requested();

private:
    static constexpr int signalCount = 3;
    static const int signals_[signalCount];

    struct sigaction previousActions_[signalCount] {};
    struct termios previousTerminal_ {};
    bool terminal_ = false;
    bool escape_ = false;
};
