#pragma once
// Kyed::Effect::WorkerThread: a thread that runs one function on one context, started and joined
// without the heap. std::thread keeps what it runs in a heap record; the metaballs pool starts
// its threads whenever its node is activated, so that a scene shown again would allocate for
// every worker. The function and its context stay in this object, which therefore never moves.

#if !defined(_WIN32)
#include <pthread.h>
#endif

namespace Kyed::Effect {

class WorkerThread {
public:
    using Body = void (*)(void* context);

    WorkerThread() = default;
    // Joins a thread still running.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Runs body (context) on a new thread; false, with nothing running, when the system refuses
    // one or a thread already runs.
    bool start(Body body, void* context);
    // Waits for the thread to end; nothing when none runs.
    void join();
    bool running() const { return running_; }

private:
    // Starts the thread of this platform, which runs runBody; false when none could be started.
    bool launch();
    void runBody() { body_(context_); }
#if defined(_WIN32)
    // The entry CreateThread calls (a DWORD WINAPI function of an LPVOID).
    static unsigned long __stdcall threadEntry(void* self);
#endif

    Body body_ = nullptr;
    void* context_ = nullptr;
    bool running_ = false;
#if defined(_WIN32)
    void* handle_ = nullptr;
#else
    pthread_t handle_{};
#endif
};

} // namespace Kyed::Effect
