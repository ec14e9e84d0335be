#pragma once
// A child process waited for as it ends: a thread of its own waits for the child's end and reaps it
// at once, so that an ended child never stays behind as a zombie while the program goes on. The
// child's id is never signalled once it was reaped (another process may have it by then): reaping
// and killing hold one lock.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class ReapedChild {
public:
    // Waits for the child pid (a child of this process) from now on. Throws std::system_error
    // when no thread can be started.
    explicit ReapedChild(pid_t pid);
    // Kills the child unless it has ended, and waits for its end.
    ~ReapedChild();
    ReapedChild(const ReapedChild&) = delete;
    ReapedChild& operator=(const ReapedChild&) = delete;

    // Waits for the child's end at most for timeout; true once it has ended and was reaped.
    bool awaitEnd(std::chrono::milliseconds timeout);
    // Kills the child (SIGKILL) unless it has ended.
    void kill();

private:
    // The thread's work: waits for the child's end, then reaps it.
    void reapAtEnd();

    const pid_t pid_;
    std::mutex mutex_;
    std::condition_variable reapedChanged_;
    bool reaped_ = false;
    std::thread reaper_;
};
