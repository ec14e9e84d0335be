// Replacement of pthread_mutex_destroy for the programs of this project (linked into them like the
// replaced allocation functions): a mutex destroyed while another thread still holds it is
// destroyed once that thread has let it go, instead of at once.
//
// The C library refuses to destroy a mutex in use (EBUSY), but a caller that ignores the refusal
// frees the mutex's memory while the holder is still to unlock it, and the holder's unlock then
// writes into freed memory. Mesa's llvmpipe does so with the fences of its scenes: its rasterizer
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

// How often a destroy refused waits for the mutex to be let go, each wait at most a second.
constexpr int mostWaits = 4;

} // namespace

extern "C" int pthread_mutex_destroy(pthread_mutex_t* mutex) noexcept {
    const DestroyFunction destroy = systemDestroy();
    if (destroy == nullptr)
        return EINVAL;
    int result = destroy(mutex);
    for (int wait = 0; result == EBUSY && wait < mostWaits; ++wait) {
        // A holder that is this thread would never let it go.
        if (mutex->__data.__owner == gettid())
            break;
        timespec deadline{};
        clock_gettime(CLOCK_REALTIME, &deadline);
        deadline.tv_sec += 1;
        if (pthread_mutex_timedlock(mutex, &deadline) != 0)
            break;
        pthread_mutex_unlock(mutex);
        result = destroy(mutex);
    }
    return result;
}

#endif // !KY_SYSTEM_MUTEX_DESTROY
