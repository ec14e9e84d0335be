/*
 * Runs a sink on its own thread behind a ring of frame slots. Two running counts, submitted_ and
 * written_, describe the ring: their difference is the number of slots in use, and each count
 * modulo slotCount_ picks a slot. One mutex guards the counts and flags, and one condition
 * variable wakes both sides. The caller repeats nextSlot, fill, submit, and ends with finish.
 */
#include "player/capture/frame_writer_thread.h"

#include <utility>

namespace Kyed {

FrameWriterThread::FrameWriterThread(FrameSink& sink, std::size_t frameBytes, std::size_t slotCount)
    : sink_(sink), frameBytes_(frameBytes), slots_(frameBytes * slotCount), slotCount_(slotCount),
      thread_([this] { run(); }) {}

FrameWriterThread::~FrameWriterThread() {
    stop();
}

std::uint8_t* FrameWriterThread::nextSlot() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return failure_ || submitted_ - written_ < slotCount_; });
    if (failure_)
        std::rethrow_exception(failure_);
    // With 3 slots and 7 frames submitted this is slot 1. The count moves only in submit, so the
    // writer leaves the slot alone while it is being filled.
    return slots_.data() + (submitted_ % slotCount_) * frameBytes_;
}

void FrameWriterThread::submit() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++submitted_;
    }
    changed_.notify_all();
}

void FrameWriterThread::finish() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return failure_ || written_ == submitted_; });
    }
    stop();
    if (failure_)
        std::rethrow_exception(failure_);
}

std::uint64_t FrameWriterThread::framesWritten() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return written_;
}

void FrameWriterThread::stop() noexcept {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void FrameWriterThread::run() {
    for (;;) {
        const std::uint8_t* frame = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || written_ < submitted_; });
            // A stop request alone does not end the loop: frames still queued are written first.
            if (written_ == submitted_ || failure_)
                return;
            frame = slots_.data() + (written_ % slotCount_) * frameBytes_;
        }
        try {
            sink_.writeFrame(frame);
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex_);
            failure_ = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Counted only after the sink returns, so the slot cannot be refilled while the sink
            // reads it.
            if (!failure_)
                ++written_;
        }
        changed_.notify_all();
        if (failure_) // written only by this thread
            return;
    }
}

} // namespace Kyed
