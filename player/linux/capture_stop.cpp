/*
 * Turns signals and a typed Esc into one answer that a capture polls. The constructor installs the
 * handler and changes the terminal's settings, requested() drains the waiting keys, and the
 * destructor puts both back. The handler's flag belongs to the process, so a second live object
 * would clear and share it.
 */
#include "player/linux/capture_stop.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

namespace {

// Set by the signal handler: the one thing a handler may safely write.
volatile sig_atomic_t interrupted = 0;

void onInterrupt(int) {
    interrupted = 1;
}

} // namespace

const int CaptureStop::signals_[signalCount] = {SIGINT, SIGTERM, SIGHUP};

CaptureStop::CaptureStop() {
    // Cleared before the handlers go in; clearing it afterwards could lose a signal already
    // caught.
    interrupted = 0;
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < signalCount; ++i)
        ::sigaction(signals_[i], &action, &previousActions_[i]);
    if (::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &previousTerminal_) == 0) {
        struct termios keys = previousTerminal_;
        keys.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        keys.c_cc[VMIN] = 0;
        keys.c_cc[VTIME] = 0;
        terminal_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0;
    }
}

CaptureStop::~CaptureStop() {
    if (terminal_)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &previousTerminal_);
    for (int i = 0; i < signalCount; ++i)
        ::sigaction(signals_[i], &previousActions_[i], nullptr);
}

bool CaptureStop::requested() {
    while (terminal_ && !escape_) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (::poll(&input, 1, 0) <= 0)
            break;
        char key = 0;
        if (::read(STDIN_FILENO, &key, 1) != 1)
            break;
        escape_ = key == '\x1b';
    }
    return interrupted != 0 || escape_;
}
