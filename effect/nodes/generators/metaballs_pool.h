#pragma once
// Kyed::Effect::MetaBallsPool: the worker threads that run a metaball field's slab operations
// (evaluate, classify and count, fill) while the render thread waits. A field owns at most one
// pool, made when its node is activated and shut down when it is released; its threads are never
// started per frame.
//
// Only the render thread starts phases, makes pools and shuts them down. A phase writes its jobs,
// then publishes them with one store of the phase word (a phase number and the job count); the
// workers and the render thread itself then take the jobs one by one from a counter that carries
// the same phase number, so no lock is taken per job, a thread late for a phase takes nothing
// from the next one, and a phase ends even when the machine gives the workers no core. A thread
// that has just run out of jobs watches the phase word (the render thread: the count of finished
// jobs) for a short while before it sleeps on a condition variable, so the phases of one build
// follow each other without a wake-up, while between frames the workers sleep. Each job writes
// only its slab's data and the result of its slab number.

#include "base/block_pool.h"
#include "effect/nodes/generators/worker_thread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace Kyed::Effect {

namespace MetaBalls {

class Field;

// One unit of work.
struct Job {
    // 1 evaluate a slab, 2 classify a slab and count its vertices and indices, 3 fill a slab's
    // vertices and indices; any other kind does nothing but report.
    std::int32_t kind = 0;
    std::int16_t slab = 0;
    std::int16_t slabCount = 0;
    float iso = 0.0f;                  // kinds 2 and 3
    std::uint8_t negative = 0;         // kinds 2 and 3: 1 for the negative surface
    std::uint32_t previousBase = 0;    // kind 3: first vertex number of the slab below
    std::uint32_t base = 0;            // kind 3: first vertex number of this slab
    float* vertexOut = nullptr;        // kind 3: where this slab's first vertex goes
    std::uint32_t* indexOut = nullptr; // kind 3: where this slab's first index goes
};

struct JobResult {
    std::int16_t slab = 0;
    std::int16_t slabCount = 0;
    std::uint32_t vertexCount = 0; // kind 2 only
    std::uint32_t indexCount = 0;  // kind 2 only
};

// Runs one job on the field.
JobResult runJob(Field& field, const Job& job);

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

    // Slabs per worker: thinner slabs, taken one by one, even out the work of a surface that
    // lies in a few of them.
    static constexpr int slabsPerWorker = 4;

    int workerCount() const { return startedWorkers_; }
    // The most jobs a phase may have.
    int slabLimit() const { return slabsPerWorker * workerCount(); }

    // One phase: the workers (and the calling thread) run makeJob(i) for i = 0 .. count - 1
    // (count at most slabLimit()); returns when all count jobs are done, their results kept by
    // slab number (result).
    template <class MakeJob> void run(int count, MakeJob&& makeJob) {
        for (int i = 0; i < count; ++i)
            jobs_[std::size_t(i)] = makeJob(i);
        runPhase(count);
    }

    // The result of slab i of the last phase.
    const MetaBalls::JobResult& result(int slab) const { return bySlab_[std::size_t(slab)]; }

private:
    explicit MetaBallsPool(MetaBalls::Field& field, int workerCount);
    void runPhase(int count);
    // The body of a worker.
    void work();
    // Takes and runs the jobs of phase number (of count jobs) until none is left.
    void runJobs(std::uint64_t number, int count);
    // Waits for a phase word other than seen and returns it.
    std::uint64_t awaitPhase(std::uint64_t seen);
    void stopWorkers();

    MetaBalls::Field& field_;
    // One thread per worker; the threads from 0 to startedWorkers_ - 1 run.
    Kyen::PooledVector<WorkerThread> workers_;
    int startedWorkers_ = 0;
    Kyen::PooledVector<MetaBalls::Job> jobs_;
    Kyen::PooledVector<MetaBalls::JobResult> bySlab_;
    // The phase number (high bits) and its job count (low 16 bits); a count of 0xffff tells the
    // workers to end.
    std::atomic<std::uint64_t> phase_{0};
    // The phase number (high bits) and the next job to take (low 16 bits).
    std::atomic<std::uint64_t> next_{0};
    std::atomic<int> finished_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    int sleepingWorkers_ = 0;   // under mutex_
    bool mainWaiting_ = false;  // under mutex_
};

} // namespace Kyed::Effect
