#include "effect/nodes/generators/worker_thread.h"

#include <windows.h>

namespace Kyed::Effect {

// The thread's entry: the system's calling convention (stdcall on 32-bit Windows), which a
// lambda's function pointer does not have.
DWORD WINAPI WorkerThread::threadEntry(LPVOID self) {
    static_cast<WorkerThread*>(self)->runBody();
    return 0;
}

bool WorkerThread::launch() {
    handle_ = CreateThread(nullptr, 0, &WorkerThread::threadEntry, this, 0, nullptr);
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
