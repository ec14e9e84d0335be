#pragma once
// The signals by which the user or the system asks the program to end: Ctrl+C (SIGINT), SIGTERM
// (kill, timeout, a shutdown) and SIGHUP (its terminal closed). While a QuitSignals lives they are
// caught instead of ending the program, on whichever thread they land: the handler only notes the
// signal and makes a descriptor readable, so that whatever the program waits on (a paused player's
// rest, an error box) can wait on that descriptor too and end at once. A signal ignored when the
// object is made (nohup's SIGHUP) stays ignored. Everything is put back as it was afterwards.

#include <signal.h>

// One at a time in a process: the handler's state is the process's.
class QuitSignals {
public:
    QuitSignals();
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // Readable once one of the signals came (poll it, never read it); negative when no descriptor
    // could be made, and then no signal is caught.
    int descriptor() const;
    // Whether one of the signals came.
    bool came() const;

    static constexpr int count = 3;
    // The signals caught.
    static const int numbers[count];

private:
    struct sigaction previous_[count] {};
    bool caught_[count] = {};
};
