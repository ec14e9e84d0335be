// Replacement of pthread_mutex_destroy for the programs of this project (linked into them like the
// replaced allocation functions): a mutex destroyed while another thread still holds it is
// destroyed once that thread has let it go, instead of at once.
//
// The C library refuses to destroy a mutex in use (EBUSY; only while its count of users is above
// zero, which the holder's unlock lowers before it lets the lock word go), but a caller that
// ignores the refusal frees the mutex's memory while the holder is still to unlock it, and the
// holder's unlock then writes into freed memory. Mesa's llvmpipe does so with the fences of its scenes: its rasterizer
// thread signals a fence under the fence's mutex, while the thread that draws reads the signal
// without that mutex, takes the fence for done and may free it before the rasterizer has unlocked
// it (on a loaded machine, where the rasterizer is preempted between the two, the freed heap
// chunk's links are overwritten and the C library's heap checks end the program). Waiting for the
// holder's unlock makes the destroy as the caller meant it: the holder touches the mutex no more
// after its unlock. The wait is bounded, and a mutex the calling thread holds itself (or one that
// a condition variable's waiter leaves counted as in use) is refused as before.
//
// ThreadSanitizer's runtime brings its own pthread_mutex_destroy, which its builds keep.

#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#if !defined(KY_SYSTEM_MUTEX_DESTROY)

namespace {

using DestroyFunction = int (*)(pthread_mutex_t*);

// The C library's own function, found at the first destroy (any thread may be first: each finds
// the same).
DestroyFunction systemDestroy() {
    static std::atomic<DestroyFunction> found{nullptr};
    DestroyFunction destroy = found.load(std::memory_order_acquire);
    if (destroy == nullptr) {
        destroy = reinterpret_cast<DestroyFunction>(dlsym(RTLD_NEXT, "pthread_mutex_destroy"));
        found.store(destroy, std::memory_order_release);
    }
    return destroy;
}

// How long a destroy waits for another thread to let the mutex go.
constexpr int longestWaitSeconds = 4;

} // namespace

extern "C" int pthread_mutex_destroy(pthread_mutex_t* mutex) noexcept {
    const DestroyFunction destroy = systemDestroy();
    if (destroy == nullptr)
        return EINVAL;
    // The wait is for the lock word, not for the C library's count of users: a holder's unlock
    // lowers that count first and lets the lock word go last, so a destroy that only found the
    // count at zero could still free the mutex under that last write. Taking the mutex (at once
    // when it is free) and letting it go leaves this thread its last user. A mutex this thread
    // holds itself would never be let go: the C library refuses it as before.
    if (mutex->__data.__owner != gettid()) {
        timespec deadline{};
        clock_gettime(CLOCK_REALTIME, &deadline);
        deadline.tv_sec += longestWaitSeconds;
        if (pthread_mutex_timedlock(mutex, &deadline) == 0)
            pthread_mutex_unlock(mutex);
    }
    return destroy(mutex);
}

#endif // !KY_SYSTEM_MUTEX_DESTROY
