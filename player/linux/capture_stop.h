#pragma once
// How a user stops a capture, which has no window to press keys in: Ctrl+C (SIGINT) and, when
// standard input is a terminal, the Esc key typed there.

#include <signal.h>
#include <termios.h>

// While alive, SIGINT is caught (instead of ending the program) and a terminal on standard input
// gives each key at once, without echo; both are put back as they were afterwards.
class CaptureStop {
public:
    CaptureStop();
    ~CaptureStop();
    CaptureStop(const CaptureStop&) = delete;
    CaptureStop& operator=(const CaptureStop&) = delete;

    // True once SIGINT has come or Esc has been typed. Never waits.
    bool requested();

private:
    struct sigaction previousAction_ {};
    struct termios previousTerminal_ {};
    bool terminal_ = false;
    bool escape_ = false;
};
