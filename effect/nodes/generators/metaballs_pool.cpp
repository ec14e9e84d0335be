#include "effect/nodes/generators/metaballs_pool.h"

#include "effect/nodes/generators/metaball_field.h"

#include <chrono>
#include <thread>

namespace Kyed::Effect {

namespace MetaBalls {

JobResult runJob(Field& field, const Job& job) {
    JobResult result;
    result.slab = job.slab;
    result.slabCount = job.slabCount;
    switch (job.kind) {
    case 1:
        field.evaluateSlab(job.slab, job.slabCount);
        break;
    case 2:
        result.vertexCount = field.classifySlab(job.slab, job.slabCount, job.iso, job.negative != 0);
        result.indexCount = field.countIndices(job.slab, job.slabCount);
        break;
    case 3:
        field.polygoniseSlab(job.slab, job.slabCount, job.negative != 0, job.previousBase,
                             job.base, job.iso, job.vertexOut, job.indexOut);
        break;
    default:
        break;
    }
    return result;
}

} // namespace MetaBalls

namespace {

constexpr std::uint64_t countBits = 0xffff;
constexpr std::uint64_t quitCount = countBits;

// How long a thread watches for the next phase (or the end of one) before it sleeps: long enough
// to span the gaps between the phases of one build, short against a frame.
constexpr std::chrono::microseconds watchTime{300};

// A short pause of a thread that waits in a loop, leaving the core's resources to its sibling.
inline void pauseBriefly() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Calls done() until it is true or the watch time has passed; whether it became true. The first
// rounds only pause; later ones give the core away, so that on a machine with more runnable
// threads than cores a watching thread does not keep a working one waiting.
template <class Done> bool watch(Done&& done) {
    const auto start = std::chrono::steady_clock::now();
    for (unsigned round = 1;; ++round) {
        if (done())
            return true;
        if (round < 64) {
            pauseBriefly();
            continue;
        }
        std::this_thread::yield();
        if ((round & 7) == 0 && std::chrono::steady_clock::now() - start > watchTime)
            return false;
    }
}

} // namespace

int MetaBallsPool::onlineProcessors() {
    // The processors online (the C++ library counts them so on Linux and on Windows); 0 when
    // unknown.
    return int(std::thread::hardware_concurrency());
}

MetaBallsPool::MetaBallsPool(MetaBalls::Field& field, int workerCount)
    : field_(field), workers_(std::size_t(workerCount)),
      jobs_(std::size_t(slabsPerWorker * workerCount)),
      bySlab_(std::size_t(slabsPerWorker * workerCount)) {}

MetaBallsPool::~MetaBallsPool() {
    stopWorkers();
}

void MetaBallsPool::acquire(MetaBalls::Field& field, int workerCount) {
    if (field.pool_ || workerCount < 2)
        return;
    field.pool_.reset(new MetaBallsPool(field, workerCount));
    MetaBallsPool& pool = *field.pool_;
    auto run = [](void* context) { static_cast<MetaBallsPool*>(context)->work(); };
    for (int i = 0; i < workerCount; ++i) {
        // A thread the system refuses is left out: the pool runs with the workers that did start.
        if (pool.workers_[std::size_t(pool.startedWorkers_)].start(run, &pool))
            ++pool.startedWorkers_;
    }
}

void MetaBallsPool::shutdown(MetaBalls::Field& field) {
    if (!field.pool_)
        return;
    field.pool_->stopWorkers();
    field.pool_.reset();
}

void MetaBallsPool::runPhase(int count) {
    if (count <= 0)
        return;
    const std::uint64_t number = (phase_.load(std::memory_order_relaxed) >> 16) + 1;
    finished_.store(0, std::memory_order_relaxed);
    next_.store(number << 16, std::memory_order_relaxed);
    phase_.store(number << 16 | std::uint64_t(count), std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (sleepingWorkers_ > 0)
            wake_.notify_all();
    }
    // The render thread takes jobs too, so that a phase ends even while no worker gets a core.
    runJobs(number, count);
    const auto allDone = [this, count] {
        return finished_.load(std::memory_order_acquire) == count;
    };
    if (watch(allDone))
        return;
    std::unique_lock<std::mutex> lock(mutex_);
    mainWaiting_ = true;
    done_.wait(lock, allDone);
    mainWaiting_ = false;
}

void MetaBallsPool::runJobs(std::uint64_t number, int count) {
    std::uint64_t taken = next_.load(std::memory_order_acquire);
    for (;;) {
        // A thread late for its phase takes nothing from the next one.
        if (taken >> 16 != number || int(taken & countBits) >= count)
            return;
        if (!next_.compare_exchange_weak(taken, taken + 1, std::memory_order_acq_rel,
                                         std::memory_order_acquire))
            continue;
        const MetaBalls::Job& job = jobs_[std::size_t(taken & countBits)];
        const MetaBalls::JobResult result = MetaBalls::runJob(field_, job);
        bySlab_[std::size_t(result.slab)] = result;
        if (finished_.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (mainWaiting_)
                done_.notify_one();
        }
        taken = next_.load(std::memory_order_acquire);
    }
}

std::uint64_t MetaBallsPool::awaitPhase(std::uint64_t seen) {
    std::uint64_t phase = seen;
    const auto changed = [this, seen, &phase] {
        phase = phase_.load(std::memory_order_acquire);
        return phase != seen;
    };
    if (watch(changed))
        return phase;
    std::unique_lock<std::mutex> lock(mutex_);
    ++sleepingWorkers_;
    wake_.wait(lock, changed);
    --sleepingWorkers_;
    return phase;
}

void MetaBallsPool::work() {
    std::uint64_t seen = 0;
    for (;;) {
        seen = awaitPhase(seen);
        if ((seen & countBits) == quitCount)
            return;
        runJobs(seen >> 16, int(seen & countBits));
    }
}

void MetaBallsPool::stopWorkers() {
    if (startedWorkers_ == 0)
        return;
    const std::uint64_t next = ((phase_.load(std::memory_order_relaxed) >> 16) + 1) << 16 | quitCount;
    phase_.store(next, std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        wake_.notify_all();
    }
    for (int i = 0; i < startedWorkers_; ++i)
        workers_[std::size_t(i)].join();
    startedWorkers_ = 0;
}

} // namespace Kyed::Effect
