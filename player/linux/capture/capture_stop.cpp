#include "player/linux/capture/capture_stop.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

// What the signal handlers share with the capture: the only state a handler can reach. Lock-free
// atomics, which a handler may use, and which the main thread reads in step with a handler that
// ran on another thread (a process's signal goes to any of its threads that does not block it: a
// volatile flag would be a data race there).
std::atomic<bool> interrupted{false};
std::atomic<bool> continued{false};      // SIGCONT came: the terminal may have changed hands
std::atomic<bool> suspendPending{false}; // Ctrl+Z came while the terminal was being changed

// The terminal's keys: Free (its settings untouched), Taken (keys given at once, without echo;
// savedTerminal holds the settings to put back) or Busy (being changed by the main thread).
enum KeyState : int { Free, Taken, Busy };
std::atomic<int> keyState{Free};
struct termios savedTerminal {};

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the signal handlers use them");

// Whether this process group owns the terminal on standard input: its foreground group, which
// alone may read it and change its settings. Signal-safe.
bool inForeground() {
    const pid_t group = ::tcgetpgrp(STDIN_FILENO);
    return group != -1 && group == ::getpgrp();
}

// Puts the terminal's settings back when the keys were taken, if the terminal is still this
// program's (in the background the shell has put its own back). Signal-safe. False when the
// main thread is changing them.
bool giveKeysBack() {
    int expected = Taken;
    if (!keyState.compare_exchange_strong(expected, Busy))
        return expected != Busy;
    if (inForeground())
        ::tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    keyState.store(Free);
    return true;
}

// Ctrl+Z: the terminal's settings put back, then the program stops as SIGTSTP stops it by default,
// until SIGCONT. Signal-safe.
void suspend() {
    if (!giveKeysBack()) {
        suspendPending.store(true);
        return;
    }
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    struct sigaction own {};
    ::sigaction(SIGTSTP, &stop, &own);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigset_t mask;
    ::pthread_sigmask(SIG_UNBLOCK, &tstp, &mask);
    ::raise(SIGTSTP);
    ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    ::sigaction(SIGTSTP, &own, nullptr);
}

void onSignal(int number) {
    const int savedErrno = errno;
    if (number == SIGTSTP)
        suspend();
    else if (number == SIGCONT)
        continued.store(true);
    else
        interrupted.store(true);
    errno = savedErrno;
}

// Sets the terminal to give each key at once, without echo, from the settings before. Main
// thread, with the keys Busy.
bool applyKeys(const struct termios& before) {
    struct termios keys = before;
    keys.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    keys.c_cc[VMIN] = 0;
    keys.c_cc[VTIME] = 0;
    return ::tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0;
}

// Takes the terminal's keys, saving its settings to put back.
void takeKeys() {
    int expected = Free;
    if (!keyState.compare_exchange_strong(expected, Busy))
        return;
    const bool taken = ::tcgetattr(STDIN_FILENO, &savedTerminal) == 0 && applyKeys(savedTerminal);
    keyState.store(taken ? Taken : Free);
}

// After SIGCONT while the keys were taken: in the foreground they are taken again from the same
// settings (the shell may have put its own back meanwhile); in the background the terminal is
// the shell's, left untouched.
void afterContinue() {
    int expected = Taken;
    if (!keyState.compare_exchange_strong(expected, Busy))
        return;
    keyState.store(inForeground() && applyKeys(savedTerminal) ? Taken : Free);
}

} // namespace

const int CaptureStop::signals_[signalCount] = {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT};

CaptureStop::CaptureStop() {
    interrupted.store(false);
    continued.store(false);
    suspendPending.store(false);
    struct sigaction action {};
    action.sa_handler = onSignal;
    // Calls that a signal interrupts go on: a stop comes through the flag, not through failures.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < signalCount; ++i) {
        ::sigaction(signals_[i], nullptr, &previousActions_[i]);
        // SIGCONT continues the program whatever its handler: it is always caught.
        caught_[i] = previousActions_[i].sa_handler != SIG_IGN || signals_[i] == SIGCONT;
        if (caught_[i])
            ::sigaction(signals_[i], &action, nullptr);
    }
    terminal_ = ::isatty(STDIN_FILENO) != 0;
}

CaptureStop::~CaptureStop() {
    giveKeysBack();
    for (int i = 0; i < signalCount; ++i) {
        if (caught_[i])
            ::sigaction(signals_[i], &previousActions_[i], nullptr);
    }
}

bool CaptureStop::requested() {
    if (suspendPending.exchange(false))
        suspend();
    if (continued.exchange(false))
        afterContinue();
    if (terminal_ && inForeground()) {
        if (keyState.load() == Free)
            takeKeys();
        if (suspendPending.exchange(false))
            suspend();
        else if (keyState.load() == Taken)
            readKeys();
    }
    return interrupted.load() || escape_.typed(EscapeKey::Clock::now());
}

void CaptureStop::readKeys() {
    // The job may be stopped and continued in the background between the look at the foreground
    // and the read: with SIGTTIN blocked in this thread, such a read fails (EIO) instead of
    // stopping the capture again.
    sigset_t ttin;
    sigemptyset(&ttin);
    sigaddset(&ttin, SIGTTIN);
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &ttin, &previous);
    readWaitingKeys();
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void CaptureStop::readWaitingKeys() {
    char keys[64];
    for (;;) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (::poll(&input, 1, 0) <= 0)
            return;
        const ssize_t got = ::read(STDIN_FILENO, keys, sizeof keys);
        if (got <= 0)
            return;
        if (escape_.read(keys, static_cast<std::size_t>(got), EscapeKey::Clock::now()))
            return;
    }
}
