#pragma once
// Kyed::FrameWriterThread: hands the frames of a capture from the drawing thread to a sink on a
// thread of its own, so that encoding or compressing frame n runs while frame n + 1 is drawn.
//
// The frames travel in a fixed ring of slots allocated once: the drawing thread fills the next
// free slot (waiting while the writer still holds every slot) and submits it; the writer thread
// writes the slots in order and frees them. Nothing is allocated per frame. A failure of the sink
// stops the writer: the drawing thread's next call throws it.

#include "player/capture/frame_sink.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace Kyed {

class FrameWriterThread {
public:
    // slotCount slots of frameBytes bytes each; the thread starts writing into sink, which
    // outlives this object.
    FrameWriterThread(FrameSink& sink, std::size_t frameBytes, std::size_t slotCount);
    // Stops the thread after the frames already submitted (errors are dropped: finish reports
    // them).
    ~FrameWriterThread();
    FrameWriterThread(const FrameWriterThread&) = delete;
    FrameWriterThread& operator=(const FrameWriterThread&) = delete;

    // The next free slot, to fill with one frame, waiting until the writer frees one. Throws the
    // sink's failure once it has failed.
    std::uint8_t* nextSlot();
    // Hands the slot last given by nextSlot to the writer.
    void submit();
    // Waits until every submitted frame is written and stops the thread. Throws the sink's
    // failure when it failed.
    void finish();
    // Frames the sink has written.
    std::uint64_t framesWritten() const;

private:
    void run();
    void stop() noexcept;

    FrameSink& sink_;
    std::size_t frameBytes_;
    std::vector<std::uint8_t> slots_;
    std::size_t slotCount_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    // Slots are used in order: frames submitted and written so far.
    std::uint64_t submitted_ = 0;
    std::uint64_t written_ = 0;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

} // namespace Kyed
