// The fences of Mesa's llvmpipe: its rasterizer thread signals a scene's fence under the fence's
// mutex, and the drawing thread, which reads the signal without the mutex, may free the fence
// before the rasterizer has let the mutex go. The programs' pthread_mutex_destroy
// (base/mutex_guard/) holds the free back until then. Here the rasterizer is held inside its
// signal: this program's pthread_cond_broadcast sleeps before broadcasting for the driver's other
// threads, and tells whether the memory it is to broadcast on was freed meanwhile (so
// AddressSanitizer's builds alone run it: the freed memory is poisoned there).

#include "base/address_sanitizer.h"

#if defined(KY_ADDRESS_SANITIZER)

#include "gfx/binding/gl_api.h"
#include "tests/support/gl_fixture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>
#include <sanitizer/asan_interface.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

using BroadcastFunction = int (*)(pthread_cond_t*);

std::atomic<bool> holdingSignals{false};
std::atomic<pid_t> drawingThread{0};
std::atomic<int> signalsHeld{0};
std::atomic<int> signalsOnFreedMemory{0};

// Whether the code at address lies in Mesa's driver.
bool inDriver(void* address) {
    Dl_info info{};
    return dladdr(address, &info) != 0 && info.dli_fname != nullptr &&
           std::strstr(info.dli_fname, "_dri.so") != nullptr;
}

} // namespace

extern "C" int pthread_cond_broadcast(pthread_cond_t* condition) noexcept {
    static const auto broadcast = reinterpret_cast<BroadcastFunction>(
        dlvsym(RTLD_NEXT, "pthread_cond_broadcast", "GLIBC_2.3.2"));
    if (holdingSignals.load() && gettid() != drawingThread.load() &&
        inDriver(__builtin_return_address(0))) {
        ++signalsHeld;
        const timespec pause{0, 500'000};
        nanosleep(&pause, nullptr);
        if (__asan_address_is_poisoned(condition)) {
            ++signalsOnFreedMemory;
            return 0; // nothing to wake in freed memory
        }
    }
    return broadcast(condition);
}

namespace driver_fence_test {

namespace {

TEST(DriverFences, NoFenceIsFreedUnderTheRasterizerThreadThatSignalsIt) {
    // One rasterizer thread beside this one, from the driver's first context on.
    setenv("LP_NUM_THREADS", "1", 1);
    KyTest::GlWindow window(64, 64);
    KY_SKIP_OR_FAIL_WITHOUT_CONTEXT(window);
    drawingThread = gettid();
    holdingSignals = true;
    // Scenes flushed one after another, each fence signalled while the next scene is drawn.
    for (int frame = 0; frame < 150; ++frame) {
        for (int scene = 0; scene < 4; ++scene) {
            glClearColor(float(frame % 5) / 5, float(scene) / 4, 0.5f, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glFlush();
        }
        window.swap();
    }
    glFinish();
    holdingSignals = false;
    EXPECT_GT(signalsHeld.load(), 0) << "no fence signalled by a rasterizer thread of the driver";
    EXPECT_EQ(signalsOnFreedMemory.load(), 0);
}

} // namespace

} // namespace driver_fence_test

#endif // KY_ADDRESS_SANITIZER
