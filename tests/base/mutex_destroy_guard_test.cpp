// The replaced pthread_mutex_destroy: a mutex another thread holds is destroyed once that thread
// has let it go (the holder's unlock never reaches freed memory); one the calling thread holds is
// refused as before.

#include "tests/support/thread_sanitizer.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>

// ThreadSanitizer's builds keep its own function (base/mutex_guard/).
#if !defined(KY_TEST_THREAD_SANITIZER)

namespace mutex_destroy_guard_test {

namespace {

TEST(MutexDestroyGuard, AMutexHeldByAnotherThreadIsDestroyedOnceItIsLetGo) {
    auto mutex = std::make_unique<pthread_mutex_t>();
    ASSERT_EQ(pthread_mutex_init(mutex.get(), nullptr), 0);
    std::atomic<bool> held{false};
    std::atomic<bool> destroying{false};
    std::atomic<bool> letGo{false};
    std::thread holder([&] {
        pthread_mutex_lock(mutex.get());
        held = true;
        while (!destroying)
            std::this_thread::yield();
        // Holds on while the destroy runs (if this thread comes back before it has begun, the
        // destroy finds the mutex free and the case passes without showing anything).
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        letGo = true;
        pthread_mutex_unlock(mutex.get());
    });
    while (!held)
        std::this_thread::yield();
    destroying = true;
    const int result = pthread_mutex_destroy(mutex.get());
    const bool wasLetGo = letGo;
    holder.join();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(wasLetGo) << "destroyed while still held";
}

TEST(MutexDestroyGuard, AMutexTheCallerHoldsIsRefused) {
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_mutex_lock(&mutex);
    EXPECT_EQ(pthread_mutex_destroy(&mutex), EBUSY);
    pthread_mutex_unlock(&mutex);
    EXPECT_EQ(pthread_mutex_destroy(&mutex), 0);
}

} // namespace

} // namespace mutex_destroy_guard_test

#endif
