#include "player/linux/window/quit_signals.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace {

// What the handler shares with the program: a flag and the descriptor it makes readable, set before
// the handler is installed. The descriptor is made once and kept for the process's life: a handler
// still running on another thread as the object goes never writes to a descriptor closed, or
// reused for something else.
std::atomic<bool> quitCame{false};
int quitDescriptor = -1;

// Empties the descriptor's count: it is readable only once a signal comes again.
void drain(int descriptor) {
    std::uint64_t count = 0;
    while (::read(descriptor, &count, sizeof count) > 0) {
    }
}

static_assert(std::atomic<bool>::is_always_lock_free, "the handler uses it");

// Async-signal-safe: a lock-free atomic and a write.
void onQuitSignal(int) {
    const int savedErrno = errno;
    quitCame.store(true);
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(quitDescriptor, &one, sizeof one);
    errno = savedErrno;
}

} // namespace

const int QuitSignals::numbers[QuitSignals::count] = {SIGINT, SIGTERM, SIGHUP};

QuitSignals::QuitSignals() {
    quitCame.store(false);
    // Never blocks the handler (the count never nears its limit anyway).
    if (quitDescriptor < 0)
        quitDescriptor = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (quitDescriptor < 0)
        return;
    drain(quitDescriptor);
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    // A wait that the signal interrupts is ended by the descriptor, not by a failed call.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < count; ++i) {
        ::sigaction(numbers[i], nullptr, &previous_[i]);
        caught_[i] = previous_[i].sa_handler != SIG_IGN;
        if (caught_[i])
            ::sigaction(numbers[i], &action, nullptr);
    }
}

QuitSignals::~QuitSignals() {
    for (int i = 0; i < count; ++i) {
        if (caught_[i])
            ::sigaction(numbers[i], &previous_[i], nullptr);
    }
}

int QuitSignals::descriptor() const {
    return quitDescriptor;
}

bool QuitSignals::came() const {
    return quitCame.load();
}
