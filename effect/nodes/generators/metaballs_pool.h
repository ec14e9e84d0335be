#pragma once
// Kyed::Effect::MetaBallsPool: the worker threads that share a metaball field's slab work with the
// render thread. A field owns at most one pool, made when its node is activated and shut down when
// it is released; its threads are never started per frame.
//
// Only the render thread starts phases, makes pools and shuts them down. A phase runs a task on
// items (slabs) cut into one run per participant (the render thread is participant 0, the workers
// 1 .. workerCount()). Each participant runs the items of its own run in order, so that the data
// it makes stays in its core's cache for what it does next, then takes the items still left at
// the top of the other runs, so that a participant the machine gives no core holds the phase up
// for one item at most. Each run is one word (the phase number, its next item and its end) that
// its owner advances from the bottom and the others from the top, so no lock is taken per item
// and a thread late for a phase takes nothing from the next one. A phase is published with one
// store of the phase word. A thread that has run out of items watches the phase word (the render
// thread: the count of finished items) for a short while before it sleeps on a condition
// variable, so the phases of one build follow each other without a wake-up, while between frames
// the workers sleep.

#include "base/block_pool.h"
#include "effect/nodes/generators/worker_thread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Kyed::Effect {

namespace MetaBalls {
class Field;
} // namespace MetaBalls

// Made at every activation of a metaballs node: the pool and its records come from the block
// pools, and its threads start without the heap.
class MetaBallsPool : public Kyen::PooledObject {
public:
    // The number of online processors; 0 when it cannot be told.
    static int onlineProcessors();

    // Makes the field's pool with workerCount threads unless the field has one; no pool when
    // workerCount is below 2. The pool is stored in the field before its threads start. A thread
    // that cannot be started is left out; the pool keeps the ones that started.
    static void acquire(MetaBalls::Field& field, int workerCount = onlineProcessors());
    // Stops and joins the field's workers and destroys its pool; nothing without a pool.
    static void shutdown(MetaBalls::Field& field);

    // Stops and joins the workers still running.
    ~MetaBallsPool();
    MetaBallsPool(const MetaBallsPool&) = delete;
    MetaBallsPool& operator=(const MetaBallsPool&) = delete;

    int workerCount() const { return startedWorkers_; }
    // The threads that run each phase: the workers and the calling thread.
    int participants() const { return startedWorkers_ + 1; }
    // The most items a phase may have.
    static constexpr int itemLimit = 0xffff;

    // One phase over split[participants()] items: participant p's run is [split[p], split[p +
    // 1]). Each item runs once, as task(participant, item, following) on the participant's
    // thread; following tells whether that participant's previous item of the phase was item - 1.
    // Returns when every item has run.
    template <class Task> void run(const int* split, Task& task) {
        runPhase(
            split,
            [](void* context, int participant, int item, bool following) {
                (*static_cast<Task*>(context))(participant, item, following);
            },
            &task);
    }

private:
    using TaskFunction = void (*)(void* context, int participant, int item, bool following);
    // The run of one participant, alone in its cache line so that the owners advancing their own
    // runs do not disturb each other: the phase number (bits 32 to 63), the next item from the
    // bottom (16 to 31) and the end (0 to 15).
    struct Run {
        std::atomic<std::uint64_t> word{0};
        char padding[64 - sizeof(std::atomic<std::uint64_t>)];
    };

    explicit MetaBallsPool(int workerCount);
    void runPhase(const int* split, TaskFunction task, void* context);
    // The body of a worker.
    void work();
    // Runs the items of phase number that participant can take: its own run, then the others'.
    void runItems(int participant, std::uint32_t number);
    // Takes the bottom item (fromTop: the top item) of run owner in phase number into item; false
    // when the run is empty or belongs to another phase.
    bool take(int owner, std::uint32_t number, bool fromTop, int& item);
    // Waits for a phase word other than seen and returns it.
    std::uint64_t awaitPhase(std::uint64_t seen);
    void stopWorkers();

    // One thread per worker; the threads from 0 to startedWorkers_ - 1 run.
    Kyen::PooledVector<WorkerThread> workers_;
    int startedWorkers_ = 0;
    // The participant number the next worker to start running takes.
    std::atomic<int> nextParticipant_{1};
    // The current phase: its task and item count, written before the phase is published and read
    // only by a thread that has taken one of its items.
    TaskFunction task_ = nullptr;
    void* context_ = nullptr;
    int itemCount_ = 0;
    std::uint32_t number_ = 0;
    // The phase number times 2, plus 1 when the workers are to end.
    std::atomic<std::uint64_t> phase_{0};
    // The items of the current phase that have run. Written at every item, so kept out of the
    // cache line of the phase word and task, which waiting workers read.
    struct FinishedCount {
        char padding[64];
        std::atomic<int> value{0};
    } finished_;
    Kyen::PooledVector<Run> runs_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    int sleepingWorkers_ = 0;  // under mutex_
    bool mainWaiting_ = false; // under mutex_
};

} // namespace Kyed::Effect
