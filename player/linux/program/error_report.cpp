#include "player/linux/program/error_report.h"

#include "player/linux/window/quit_signals.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>

namespace {

bool hasDisplayVariable() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}

// The box, in the child process that shows it: SDL needs no video subsystem for it (it opens its
// own connection to the display, and on X11 shows the box in a process of its own too). The
// signals that end the program end the child as they would by default.
[[noreturn]] void showBoxInChild(const std::string& text) {
    // The box's processes are a process group of their own, which the program ends as a whole.
    ::setpgid(0, 0);
    for (const int number : QuitSignals::numbers) {
        struct sigaction current {};
        ::sigaction(number, nullptr, &current);
        if (current.sa_handler != SIG_IGN)
            ::signal(number, SIG_DFL);
    }
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error", text.c_str(), nullptr);
    ::_exit(0);
}

// Waits until the box's processes have ended (the user closed it, or it could not be shown) or one
// of the signals came; true for a signal, with the box's processes ended.
bool awaitBoxOrSignal(pid_t box, int boxAlive, const QuitSignals& quit) {
    pollfd watched[2] = {{boxAlive, POLLIN, 0}, {quit.descriptor(), POLLIN, 0}};
    for (;;) {
        if (::poll(watched, 2, -1) < 0 && errno != EINTR)
            break;
        if (quit.came() || watched[1].revents != 0) {
            ::kill(-box, SIGKILL);
            break;
        }
        if (watched[0].revents != 0)
            break;
    }
    while (::waitpid(box, nullptr, 0) < 0 && errno == EINTR) {
    }
    return quit.came();
}

// Shows the box in a child process while this one waits for it, so that the signals that end the
// program end it while the box waits too: SDL's box waits for the user's click and, on X11, for a
// process of its own that no signal of this process reaches. Nothing of this process's SDL is used
// meanwhile. True when a signal came.
// Where the wait cannot be made so (no descriptor or pipe could be made), no box is shown: the text
// on standard error is the report.
bool showBoxUntilSignal(const std::string& text) {
    QuitSignals quit;
    if (quit.descriptor() < 0)
        return false;
    // Readable (at its end) once every process of the box has ended: each holds the write end.
    int alive[2];
    if (::pipe2(alive, O_CLOEXEC) != 0)
        return false;
    const pid_t box = ::fork();
    if (box == 0) {
        ::close(alive[0]);
        showBoxInChild(text);
    }
    ::close(alive[1]);
    bool signalled = false;
    if (box > 0) {
        // Set here too: the group exists before the first signal could need it.
        ::setpgid(box, box);
        signalled = awaitBoxOrSignal(box, alive[0], quit);
    }
    ::close(alive[0]);
    return signalled;
}

} // namespace

bool reportError(const std::string& text) {
    std::cerr << text << '\n' << std::flush;
    if (!hasDisplayVariable())
        return true;
    return !showBoxUntilSignal(text);
}
