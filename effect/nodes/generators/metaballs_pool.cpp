#include "effect/nodes/generators/metaballs_pool.h"

#include "effect/nodes/generators/metaball_field.h"

#include <chrono>
#include <thread>

namespace Kyed::Effect {

namespace {

// The bit of the phase word that tells the workers to end.
constexpr std::uint64_t quitBit = 1;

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

MetaBallsPool::MetaBallsPool(int workerCount)
    : workers_(std::size_t(workerCount)), runs_(std::size_t(workerCount) + 1) {}

MetaBallsPool::~MetaBallsPool() {
    stopWorkers();
}

void MetaBallsPool::acquire(MetaBalls::Field& field, int workerCount) {
    if (field.pool_ || workerCount < 2)
        return;
    field.pool_.reset(new MetaBallsPool(workerCount));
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

void MetaBallsPool::runPhase(const int* split, TaskFunction task, void* context) {
    const int count = split[participants()];
    if (count <= 0)
        return;
    task_ = task;
    context_ = context;
    itemCount_ = count;
    const std::uint32_t number = ++number_;
    finished_.value.store(0, std::memory_order_relaxed);
    for (int p = 0; p < participants(); ++p) {
        const std::uint64_t word = std::uint64_t(number) << 32 | std::uint64_t(split[p]) << 16 |
                                   std::uint64_t(split[p + 1]);
        runs_[std::size_t(p)].word.store(word, std::memory_order_relaxed);
    }
    phase_.store(std::uint64_t(number) << 1, std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (sleepingWorkers_ > 0)
            wake_.notify_all();
    }
    runItems(0, number);
    const auto allDone = [this, count] {
        return finished_.value.load(std::memory_order_acquire) == count;
    };
    if (watch(allDone))
        return;
    std::unique_lock<std::mutex> lock(mutex_);
    mainWaiting_ = true;
    done_.wait(lock, allDone);
    mainWaiting_ = false;
}

bool MetaBallsPool::take(int owner, std::uint32_t number, bool fromTop, int& item) {
    std::atomic<std::uint64_t>& run = runs_[std::size_t(owner)].word;
    std::uint64_t word = run.load(std::memory_order_acquire);
    for (;;) {
        const int next = int(word >> 16 & 0xffff);
        const int end = int(word & 0xffff);
        if (std::uint32_t(word >> 32) != number || next >= end)
            return false;
        const std::uint64_t taken = fromTop ? word - 1 : word + (1u << 16);
        if (run.compare_exchange_weak(word, taken, std::memory_order_acq_rel,
                                      std::memory_order_acquire)) {
            item = fromTop ? end - 1 : next;
            return true;
        }
    }
}

void MetaBallsPool::runItems(int participant, std::uint32_t number) {
    int previous = -1;
    const auto runItem = [this, participant, &previous](int item) {
        task_(context_, participant, item, previous >= 0 && previous == item - 1);
        previous = item;
        // Read first: once the last item is counted, the render thread may start the next phase.
        const int count = itemCount_;
        if (finished_.value.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (mainWaiting_)
                done_.notify_one();
        }
    };
    int item = 0;
    while (take(participant, number, false, item))
        runItem(item);
    for (int i = 1; i < participants(); ++i) {
        const int owner = (participant + i) % participants();
        while (take(owner, number, true, item))
            runItem(item);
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
    const int participant = nextParticipant_.fetch_add(1, std::memory_order_relaxed);
    std::uint64_t seen = 0;
    for (;;) {
        seen = awaitPhase(seen);
        if ((seen & quitBit) != 0)
            return;
        runItems(participant, std::uint32_t(seen >> 1));
    }
}

void MetaBallsPool::stopWorkers() {
    if (startedWorkers_ == 0)
        return;
    phase_.store((std::uint64_t(number_) + 1) << 1 | quitBit, std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        wake_.notify_all();
    }
    for (int i = 0; i < startedWorkers_; ++i)
        workers_[std::size_t(i)].join();
    startedWorkers_ = 0;
}

} // namespace Kyed::Effect
