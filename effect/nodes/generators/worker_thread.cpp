/*
 * Keeps at most one thread per object and joins it on destruction.
 */
#include "effect/nodes/generators/worker_thread.h"

namespace Kyed::Effect {

WorkerThread::~WorkerThread() {
    join();
}

bool WorkerThread::start(Body body, void* context) {
    if (running_)
        return false;
    // Stored before launch, because the new thread reads both.
    body_ = body;
    context_ = context;
    running_ = launch();
    return running_;
}

} // namespace Kyed::Effect
