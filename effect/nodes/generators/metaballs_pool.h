#pragma once
// Kyed::Effect::MetaBallsPool: the worker threads that run a metaball field's slab operations
// (evaluate, classify and count, fill) while the render thread waits. A field owns at most one
// pool, made when its node is activated and shut down when it is released; its threads wait in
// the job queue between phases and between frames and are never started per frame.
//
// Only the render thread starts phases, makes pools and shuts them down. A phase queues one job
// per slab under the job lock, wakes every worker once, and waits until all of its results are
// in; it then takes them out of the result queue under the result lock, matched to slabs by
// their slab numbers, so that the next phase starts with an empty result queue. Which worker runs
// which slab does not matter: the slabs of a phase write disjoint data.

#include "base/block_pool.h"
#include "effect/nodes/generators/sync_queue.h"
#include "effect/nodes/generators/worker_thread.h"

#include <cstdint>
#include <memory>

namespace Kyed::Effect {

namespace MetaBalls {

class Field;

// One unit of work. A quit job has every field 0.
struct Job {
    // 0 quit, 1 evaluate a slab, 2 classify a slab and count its vertices and indices, 3 fill a
    // slab's vertices and indices.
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

// The body of one worker thread: takes jobs until a quit job, runs each on the field and posts
// one result per job (none for the quit job).
class Worker {
public:
    Worker(Field& field, SyncQueue<Job>& jobs, SyncQueue<JobResult>& results)
        : field_(&field), jobs_(&jobs), results_(&results) {}
    void operator()();

private:
    Field* field_;
    SyncQueue<Job>* jobs_;
    SyncQueue<JobResult>* results_;
};

} // namespace MetaBalls

// Made at every activation of a metaballs node: the pool, its queues and its records come from
// the block pools, and its threads start without the heap.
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

    // One phase: queues makeJob(i) for slabs i = 0 .. count - 1 (count at most workerCount()),
    // wakes the workers, waits for the count results and keeps them by slab number (result).
    template <class MakeJob> void run(int count, MakeJob&& makeJob) {
        jobs_.pushEach(count, makeJob);
        jobs_.notifyAll();
        results_.waitAndTakeAll(std::size_t(count), [this](const MetaBalls::JobResult& result) {
            bySlab_[std::size_t(result.slab)] = result;
        });
    }

    // The result of slab i of the last phase.
    const MetaBalls::JobResult& result(int slab) const { return bySlab_[std::size_t(slab)]; }

private:
    explicit MetaBallsPool(int workerCount);
    void stopWorkers();

    MetaBalls::SyncQueue<MetaBalls::Job> jobs_;
    MetaBalls::SyncQueue<MetaBalls::JobResult> results_;
    Kyen::PooledVector<MetaBalls::JobResult> bySlab_;
    // One body and one thread per worker; the threads from 0 to startedWorkers_ - 1 run.
    Kyen::PooledVector<MetaBalls::Worker> bodies_;
    Kyen::PooledVector<WorkerThread> workers_;
    int startedWorkers_ = 0;
};

} // namespace Kyed::Effect
