#include "player/linux/preparation_helper.h"

#include "base/log.h"
#include "player/frame_preparation.h"
#include "player/front_end/file_system_stacks.h"
#include "player/front_end/project_loading.h"
#include "player/linux/render_size.h"
#include "player/player.h"
#include "player/project/project.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// How long an ending player waits for its helper to close its window before killing it.
constexpr std::chrono::milliseconds helperGrace{1000};

// Standard output and error to /dev/null: what the helper would report, the player reports.
void silenceOutput() {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0)
        return;
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::close(null);
}

// Reads the player's window look; false when the player closed the socket first.
bool receiveLook(int socket, WindowLook& look) {
    auto* bytes = reinterpret_cast<char*>(&look);
    std::size_t got = 0;
    while (got < sizeof look) {
        const ssize_t n = ::recv(socket, bytes + got, sizeof look - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return look.width > 0 && look.height > 0;
}

// True once the player has closed its end: nothing else comes after the look.
bool stopAsked(int socket) {
    pollfd end{socket, POLLIN, 0};
    return ::poll(&end, 1, 0) != 0;
}

void prepareAsHelper(int socket, const PlayerOptions& options, const WindowLook& look) {
    // Ctrl+C and the like end the helper at once; it has nothing to put in order.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Declared first, closed last: closing SDL's display lets the driver write out its cache.
    SdlSession session;
    session.openHiddenWindow(look);
    session.startGraphics();
    makeFirstStack(HostFiles::Below, "failed to load data.ky");
    const std::unique_ptr<Kyed::Project> demo = loadProject(
        "demo.demo", [socket](const char*, float) { return !stopAsked(socket); }, MusicOpener());
    Player player(*demo, nullptr);
    applyRenderSize(player, options);
    prepareFrames(
        player, [socket](float) { return !stopAsked(socket); }, PreparationRole::Helper);
}

[[noreturn]] void runHelper(int socket, const PlayerOptions& options, pid_t player) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The player may have ended before the line above.
    if (::getppid() != player)
        ::_exit(0);
    silenceOutput();
    Kyed::setLogSink(nullptr);
    WindowLook look;
    if (receiveLook(socket, look)) {
        try {
            prepareAsHelper(socket, options, look);
        } catch (...) {
            // A demo the helper cannot draw is the player's to report.
        }
    }
    // Nothing of the player's (its buffered output, its exit handlers) runs in the helper.
    ::_exit(0);
}

} // namespace

PreparationHelper::PreparationHelper(const PlayerOptions& options) {
    // On a single core the helper would only take the player's time.
    if (std::thread::hardware_concurrency() < 2)
        return;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return;
    const pid_t player = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(ends[0]);
        runHelper(ends[1], options, player);
    }
    ::close(ends[1]);
    if (pid_ < 0) {
        ::close(ends[0]);
        return;
    }
    socket_ = ends[0];
}

PreparationHelper::~PreparationHelper() {
    finish();
    if (pid_ <= 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + helperGrace;
    for (pid_t ended = 0; ended == 0 || (ended < 0 && errno == EINTR);
         ended = ::waitpid(pid_, nullptr, WNOHANG)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
            }
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void PreparationHelper::start(const WindowLook& look) {
    if (socket_ < 0)
        return;
    if (::send(socket_, &look, sizeof look, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof look))
        finish();
}

void PreparationHelper::finish() {
    if (socket_ < 0)
        return;
    ::close(socket_);
    socket_ = -1;
}
