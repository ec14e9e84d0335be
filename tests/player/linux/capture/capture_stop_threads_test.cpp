// A capture's stop by a signal, with threads beside the main one: the kernel gives a process's
// signal to any of its threads that does not block it (the music's read-ahead thread, an encoder's
// pipe thread), and the main thread, which alone asks whether to stop, must see it there in step.
// ThreadSanitizer's build runs this: a plain volatile flag was a data race between the handler on
// the other thread and the main thread's look.

#include "player/linux/capture/capture_stop.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <thread>

namespace capture_stop_threads_test {

namespace {

TEST(CaptureStopThreads, ASignalTakenOnAnotherThreadStopsTheCaptureOnTheMainThread) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        CaptureStop stop;
        EXPECT_FALSE(stop.requested());
        std::atomic<bool> seen{false};
        // The handler runs on the other thread, which then waits, unjoined, until the main thread
        // has seen the stop: nothing but the flag itself orders the two.
        std::thread other([&] {
            ::raise(signal);
            while (!seen.load(std::memory_order_relaxed)) {
                std::this_thread::yield();
            }
        });
        while (!stop.requested()) {
            std::this_thread::yield();
        }
        seen.store(true, std::memory_order_relaxed);
        other.join();
        EXPECT_TRUE(stop.requested());
    }
}

} // namespace

} // namespace capture_stop_threads_test
