#include "player/linux/program/preparation_helper.h"

#include "base/log.h"
#include "player/frame_preparation.h"
#include "player/front_end/file_system_stacks.h"
#include "player/front_end/project_loading.h"
#include "player/linux/program/render_size.h"
#include "player/player.h"
#include "player/project/project.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <system_error>
#include <thread>

namespace {

// How long an ending player waits for its helper to close its window before killing it.
constexpr std::chrono::milliseconds helperGrace{1000};

// The processor cores this process may run on.
int usableCores() {
    cpu_set_t cores;
    if (::sched_getaffinity(0, sizeof cores, &cores) != 0)
        return static_cast<int>(std::thread::hardware_concurrency());
    return CPU_COUNT(&cores);
}

// Standard output and error to /dev/null: what the helper would report, the player reports.
void silenceOutput() {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0)
        return;
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::close(null);
}

// True once the player has closed its end of the lifeline, a pipe it never writes to.
bool stopAsked(int lifeline) {
    pollfd end{lifeline, POLLIN, 0};
    return ::poll(&end, 1, 0) != 0;
}

void prepareAsHelper(int lifeline, const PlayerOptions& options) {
    // Ctrl+C and the like end the helper at once; it has nothing to put in order.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Declared first, closed last: closing SDL's display lets the driver write out its cache.
    SdlSession session;
    session.openHiddenWindow(options);
    session.startGraphics();
    makeFirstStack(HostFiles::Below, dataArchiveFailureHere);
    const std::unique_ptr<Kyed::Project> demo = loadProject(
        "demo.demo", [lifeline](const char*, float) { return !stopAsked(lifeline); },
        MusicOpener());
    Player player(*demo, nullptr);
    applyRenderSize(player, options);
    prepareFrames(
        player, [lifeline](float) { return !stopAsked(lifeline); }, PreparationRole::Helper);
}

[[noreturn]] void runHelper(int lifeline, const PlayerOptions& options, pid_t player) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The player may have ended before the line above.
    if (::getppid() != player)
        ::_exit(0);
    silenceOutput();
    Kyed::setLogSink(nullptr);
    try {
        prepareAsHelper(lifeline, options);
    } catch (...) {
        // A demo the helper cannot draw is the player's to report.
    }
    // Nothing of the player's (its buffered output, its exit handlers) runs in the helper.
    ::_exit(0);
}

} // namespace

PreparationHelper::PreparationHelper(const PlayerOptions& options) {
    // On a single core the helper would only take the player's time. A watched production is
    // read from its folder, which the helper does not read.
    if (usableCores() < 2 || !options.watchDir.empty())
        return;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return;
    const pid_t player = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ends[1]);
        runHelper(ends[0], options, player);
    }
    ::close(ends[0]);
    if (pid < 0) {
        ::close(ends[1]);
        return;
    }
    lifeline_ = ends[1];
    try {
        child_.emplace(pid);
    } catch (const std::system_error&) {
        // Nothing would wait for its end: there is no helper.
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        finish();
    }
}

PreparationHelper::~PreparationHelper() {
    finish();
    if (child_ && !child_->awaitEnd(helperGrace))
        child_->kill();
}

void PreparationHelper::endAtOnce() {
    finish();
    if (!child_)
        return;
    child_->kill();
    child_->awaitEnd(helperGrace);
}

void PreparationHelper::finish() {
    if (lifeline_ < 0)
        return;
    ::close(lifeline_);
    lifeline_ = -1;
}
