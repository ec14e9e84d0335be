#include "player/linux/program/reaped_child.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>

ReapedChild::ReapedChild(pid_t pid) : pid_(pid), reaper_([this] { reapAtEnd(); }) {}

ReapedChild::~ReapedChild() {
    kill();
    reaper_.join();
}

void ReapedChild::reapAtEnd() {
    // Not reaped yet: until it is, under the lock, the id stays the child's, and kill never
    // reaches another process.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0 &&
           errno == EINTR) {
    }
    std::lock_guard<std::mutex> lock(mutex_);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    // Reaped, or no child of this process at all: its id is not signalled again either way.
    reaped_ = true;
    reapedChanged_.notify_all();
}

bool ReapedChild::awaitEnd(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return reapedChanged_.wait_for(lock, timeout, [this] { return reaped_; });
}

void ReapedChild::kill() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!reaped_)
        ::kill(pid_, SIGKILL);
}
