#include "effect/nodes/generators/metaballs_pool.h"

#include "effect/nodes/generators/metaball_field.h"

#include <system_error>
#include <thread>

namespace Kyed::Effect {

namespace MetaBalls {

void Worker::operator()() {
    for (;;) {
        const Job job = jobs_->pop();
        JobResult result;
        result.slab = job.slab;
        result.slabCount = job.slabCount;
        switch (job.kind) {
        case 0:
            return;
        case 1:
            field_->evaluateSlab(job.slab, job.slabCount);
            break;
        case 2:
            result.vertexCount =
                field_->classifySlab(job.slab, job.slabCount, job.iso, job.negative != 0);
            result.indexCount = field_->countIndices(job.slab, job.slabCount);
            break;
        case 3:
            field_->polygoniseSlab(job.slab, job.slabCount, job.negative != 0, job.previousBase,
                                   job.base, job.iso, job.vertexOut, job.indexOut);
            break;
        default:
            break;
        }
        results_->push(result);
        results_->notifyOne();
    }
}

} // namespace MetaBalls

int MetaBallsPool::onlineProcessors() {
    // The processors online (the C++ library counts them so on Linux and on Windows); 0 when
    // unknown.
    return int(std::thread::hardware_concurrency());
}

MetaBallsPool::MetaBallsPool(int workerCount)
    : jobs_(std::size_t(workerCount)), results_(std::size_t(workerCount)),
      bySlab_(std::size_t(workerCount)) {
    workers_.reserve(std::size_t(workerCount));
}

MetaBallsPool::~MetaBallsPool() {
    stopWorkers();
}

void MetaBallsPool::acquire(MetaBalls::Field& field, int workerCount) {
    if (field.pool_ || workerCount < 2)
        return;
    field.pool_.reset(new MetaBallsPool(workerCount));
    MetaBallsPool& pool = *field.pool_;
    for (int i = 0; i < workerCount; ++i) {
        try {
            pool.workers_.emplace_back(MetaBalls::Worker(field, pool.jobs_, pool.results_));
        } catch (const std::system_error&) {
            // Left out: the pool runs with the workers that did start.
        }
    }
}

void MetaBallsPool::shutdown(MetaBalls::Field& field) {
    if (!field.pool_)
        return;
    field.pool_->stopWorkers();
    field.pool_.reset();
}

void MetaBallsPool::stopWorkers() {
    if (workers_.empty())
        return;
    jobs_.pushEach(int(workers_.size()), [](int) { return MetaBalls::Job(); });
    jobs_.notifyAll();
    for (std::thread& worker : workers_) {
        if (worker.joinable())
            worker.join();
    }
    workers_.clear();
}

} // namespace Kyed::Effect
