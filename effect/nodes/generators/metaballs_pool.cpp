#include "effect/nodes/generators/metaballs_pool.h"

#include "effect/nodes/generators/metaball_field.h"

#include <unistd.h>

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
    const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? int(count) : 0;
}

MetaBallsPool::MetaBallsPool(int workerCount)
    : jobs_(std::size_t(workerCount)), results_(std::size_t(workerCount)),
      bySlab_(std::size_t(workerCount)), workers_(std::size_t(workerCount)) {
    bodies_.reserve(std::size_t(workerCount));
}

MetaBallsPool::~MetaBallsPool() {
    stopWorkers();
}

void MetaBallsPool::acquire(MetaBalls::Field& field, int workerCount) {
    if (field.pool_ || workerCount < 2)
        return;
    field.pool_.reset(new MetaBallsPool(workerCount));
    MetaBallsPool& pool = *field.pool_;
    auto run = [](void* body) { (*static_cast<MetaBalls::Worker*>(body))(); };
    for (int i = 0; i < workerCount; ++i) {
        MetaBalls::Worker& body = pool.bodies_.emplace_back(field, pool.jobs_, pool.results_);
        // A thread the system refuses is left out: the pool runs with the workers that did start.
        if (pool.workers_[std::size_t(pool.startedWorkers_)].start(run, &body))
            ++pool.startedWorkers_;
    }
}

void MetaBallsPool::shutdown(MetaBalls::Field& field) {
    if (!field.pool_)
        return;
    field.pool_->stopWorkers();
    field.pool_.reset();
}

void MetaBallsPool::stopWorkers() {
    if (startedWorkers_ == 0)
        return;
    jobs_.pushEach(startedWorkers_, [](int) { return MetaBalls::Job(); });
    jobs_.notifyAll();
    for (int i = 0; i < startedWorkers_; ++i)
        workers_[std::size_t(i)].join();
    startedWorkers_ = 0;
}

} // namespace Kyed::Effect
