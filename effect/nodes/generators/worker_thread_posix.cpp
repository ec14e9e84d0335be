/*
 * Runs the stored body on a pthread and waits for its end.
 */
#include "effect/nodes/generators/worker_thread.h"

namespace Kyed::Effect {

bool WorkerThread::launch() {
    auto run = [](void* self) -> void* {
        static_cast<WorkerThread*>(self)->runBody();
        return nullptr;
    };
    // On failure running_ stays false, so join never touches handle_.
    return pthread_create(&handle_, nullptr, run, this) == 0;
}

void WorkerThread::join() {
    if (!running_)
        return;
    pthread_join(handle_, nullptr);
    running_ = false;
}

} // namespace Kyed::Effect
