#include "effect/nodes/generators/worker_thread.h"

#include <windows.h>

namespace Kyed::Effect {

bool WorkerThread::launch() {
    auto run = [](LPVOID self) -> DWORD {
        static_cast<WorkerThread*>(self)->runBody();
        return 0;
    };
    handle_ = CreateThread(nullptr, 0, run, this, 0, nullptr);
    return handle_ != nullptr;
}

void WorkerThread::join() {
    if (!running_)
        return;
    WaitForSingleObject(handle_, INFINITE);
    CloseHandle(handle_);
    handle_ = nullptr;
    running_ = false;
}

} // namespace Kyed::Effect
