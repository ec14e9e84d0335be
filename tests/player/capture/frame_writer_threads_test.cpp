/*
 * Checks that FrameWriterThread hands frames from the drawing thread to a FrameSink through a
 * fixed number of reused slots. Each test plays the drawing thread: fill nextSlot, submit, repeat.
 * The sink's fields have no lock, so they are read only after finish or the destructor.
 */
#include "player/capture/frame_writer_thread.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace frame_writer_threads_test {

namespace {

constexpr std::size_t frameBytes = 16;

// Keeps the first byte of every frame it is given; fails on frame failAt.
class RecordingSink : public Kyed::FrameSink {
public:
    explicit RecordingSink(std::size_t failAt = SIZE_MAX) : failAt_(failAt) {}
    void writeFrame(const std::uint8_t* rgba) override {
        // Tested before the frame is recorded, so failAt 5 accepts frames 0 to 4 and throws on the
        // sixth.
        if (seen.size() == failAt_)
            throw std::runtime_error("disk full");
        // Test frames are filled with one value; mixed bytes would mean a slot was refilled while
        // being written.
        for (std::size_t i = 1; i < frameBytes; ++i)
            whole &= rgba[i] == rgba[0];
        seen.push_back(rgba[0]);
    }
    std::vector<std::uint8_t> seen;
    bool whole = true;

private:
    std::size_t failAt_;
};

struct WriterCase {
    std::size_t slots;
    std::size_t frames;
};

// One slot forces strict turns, and the last case finishes without a frame.
const WriterCase writerCases[] = {{1, 50}, {2, 200}, {3, 1000}, {3, 0}};

TEST(FrameWriterThread, EveryFrameReachesTheSinkWholeAndInOrder) {
    for (const WriterCase& c : writerCases) {
        SCOPED_TRACE(std::to_string(c.slots) + " slots, " + std::to_string(c.frames) + " frames");
        RecordingSink sink;
        Kyed::FrameWriterThread writer(sink, frameBytes, c.slots);
        for (std::size_t n = 0; n < c.frames; ++n) {
            // Values repeat after 251 frames, so frames that follow each other in a slot differ.
            std::memset(writer.nextSlot(), static_cast<int>(n % 251), frameBytes);
            writer.submit();
        }
        writer.finish();
        EXPECT_EQ(writer.framesWritten(), c.frames);
        ASSERT_EQ(sink.seen.size(), c.frames);
        for (std::size_t n = 0; n < c.frames; ++n)
            ASSERT_EQ(sink.seen[n], n % 251) << n;
        EXPECT_TRUE(sink.whole);
    }
}

TEST(FrameWriterThread, TheSinksFailureStopsTheWriterAndReachesTheDrawingThread) {
    RecordingSink sink(5);
    Kyed::FrameWriterThread writer(sink, frameBytes, 3);
    bool thrown = false;
    // The drawing thread sees the failure at the latest when it waits for a slot that the failed
    // writer never frees, or at the end.
    try {
        // 100 frames far exceed the five accepted plus three slots, so the loop cannot run through
        // without waiting.
        for (std::size_t n = 0; n < 100; ++n) {
            std::memset(writer.nextSlot(), 1, frameBytes);
            writer.submit();
        }
    } catch (const std::runtime_error& error) {
        thrown = true;
        EXPECT_STREQ(error.what(), "disk full");
    }
    EXPECT_TRUE(thrown);
    // The failure is kept and thrown again, not used up by the first throw.
    EXPECT_THROW(writer.finish(), std::runtime_error);
    EXPECT_EQ(writer.framesWritten(), 5u);
    EXPECT_EQ(sink.seen.size(), 5u);
}

TEST(FrameWriterThread, DestroyedUnfinishedItWritesWhatWasSubmitted) {
    RecordingSink sink;
    {
        Kyed::FrameWriterThread writer(sink, frameBytes, 2);
        // Two frames fit the two slots, so the destructor may find both still unwritten.
        for (int n = 0; n < 2; ++n) {
            std::memset(writer.nextSlot(), n, frameBytes);
            writer.submit();
        }
    }
    EXPECT_EQ(sink.seen, (std::vector<std::uint8_t>{0, 1}));
}

} // namespace

} // namespace frame_writer_threads_test
