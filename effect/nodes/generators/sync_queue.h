#pragma once
// Kyed::Effect::MetaBalls::SyncQueue: a first-in, first-out queue of small records shared between
// threads, with its own mutex and condition variable. The records live in a ring that is sized
// once and grows only when a push finds it full, so a steady flow of records allocates nothing.
// Waking is left to the caller (notifyAll after a batch of pushes, notifyOne after a single one).

#include "base/block_pool.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace Kyed::Effect::MetaBalls {

template <class Record> class SyncQueue {
public:
    explicit SyncQueue(std::size_t capacity) : ring_(capacity > 0 ? capacity : 1) {}
    SyncQueue(const SyncQueue&) = delete;
    SyncQueue& operator=(const SyncQueue&) = delete;

    void push(const Record& record) {
        std::lock_guard<std::mutex> lock(mutex_);
        append(record);
    }

    // Pushes makeRecord(i) for i = 0 .. count - 1 under one lock.
    template <class MakeRecord> void pushEach(int count, MakeRecord&& makeRecord) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (int i = 0; i < count; ++i)
            append(makeRecord(i));
    }

    // Waits until a record is queued and takes the oldest.
    Record pop() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return size_ > 0; });
        const Record record = ring_[first_];
        first_ = (first_ + 1) % ring_.size();
        --size_;
        return record;
    }

    // Waits until at least count records are queued, then hands every queued record, oldest
    // first, to take and empties the queue, all under the lock.
    template <class Take> void waitAndTakeAll(std::size_t count, Take&& take) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this, count] { return size_ >= count; });
        for (; size_ > 0; --size_) {
            take(ring_[first_]);
            first_ = (first_ + 1) % ring_.size();
        }
    }

    std::size_t size() {
        std::lock_guard<std::mutex> lock(mutex_);
        return size_;
    }

    void notifyAll() { changed_.notify_all(); }
    void notifyOne() { changed_.notify_one(); }

private:
    // With the lock held.
    void append(const Record& record) {
        if (size_ == ring_.size()) {
            Kyen::PooledVector<Record> larger(ring_.size() * 2);
            for (std::size_t i = 0; i < size_; ++i)
                larger[i] = ring_[(first_ + i) % ring_.size()];
            ring_.swap(larger);
            first_ = 0;
        }
        ring_[(first_ + size_) % ring_.size()] = record;
        ++size_;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    Kyen::PooledVector<Record> ring_;
    std::size_t first_ = 0;
    std::size_t size_ = 0;
};

} // namespace Kyed::Effect::MetaBalls
