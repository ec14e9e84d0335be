/*
 * Checks the read, seek, tell and close functions that give a Vorbis decoder its data, from a
 * shared buffer in memory or from an istream with patches laid over its bytes. The tests build a
 * source, call these functions on its address and compare the count, the position and the bytes.
 * The two kinds differ: a memory read counts whole elements and a memory seek clamps to the
 * buffer, while a stream read counts bytes and a stream seek can fail with -1.
 */
#include "player/audio/decoding/vorbis_data_sources.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

namespace vorbis_data_sources_test {

namespace {

using namespace Kyed::VorbisSources;

// Each digit equals its own offset, so the text a read copies shows where it began.
std::shared_ptr<const std::vector<char>> tenBytes() {
    return std::make_shared<const std::vector<char>>(
        std::vector<char>{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'});
}

TEST(MemorySource, ReadsWholeElementsUpToTheEnd) {
    struct Case {
        std::uint64_t start;
        std::size_t size, count;
        std::size_t result;     // elements (bytes for size 1)
        // The position moves by the bytes copied, not by whole elements: from 4, reading elements
        // of 4 copies 6 bytes and returns 1, yet ends at 10.
        std::uint64_t position; // afterwards
        std::string copied;
    };
    // Multiplied by 3 this wraps around, so the read must bound the count by the 7 bytes left: 2
    // whole elements, position 10.
    const std::size_t huge = std::numeric_limits<std::size_t>::max();
    for (const Case& c : {
             Case{0, 1, 4, 4, 4, "0123"},
             Case{4, 4, 2, 1, 10, "456789"}, // 6 bytes left: one whole element of 4
             Case{8, 1, 100, 2, 10, "89"},
             Case{10, 1, 5, 0, 10, ""},
             Case{3, 3, huge, 2, 10, "3456789"}, // size * count overflows
             Case{2, 0, 5, 0, 2, ""},
         }) {
        SCOPED_TRACE(c.start);
        MemorySource source{tenBytes(), c.start};
        std::string destination(16, '\0');
        EXPECT_EQ(memoryRead(destination.data(), c.size, c.count, &source), c.result);
        EXPECT_EQ(source.position, c.position);
        EXPECT_EQ(destination.substr(0, c.position - c.start), c.copied);
    }
}

TEST(MemorySource, SeeksWithinTheBufferAndClampsToItsEnd) {
    struct Case {
        std::uint64_t start;
        std::int64_t offset;
        int whence;
        std::uint64_t position;
    };
    for (const Case& c : {
             Case{5, 3, SEEK_SET, 3}, Case{5, 2, SEEK_CUR, 7}, Case{5, -2, SEEK_CUR, 3},
             Case{5, -4, SEEK_END, 6}, Case{5, 0, SEEK_END, 10}, Case{5, 5, SEEK_END, 10},
             Case{5, 100, SEEK_SET, 10},
             Case{5, -1, SEEK_SET, 10}, // before the start wraps around and lands on the end
             Case{5, 3, 7, 5},          // an unknown direction does not move
         }) {
        SCOPED_TRACE(testing::Message() << c.offset << " from " << c.whence);
        MemorySource source{tenBytes(), c.start};
        // Zero comes back even for a clamped target or an unknown direction, unlike streamSeek,
        // which reports a refused seek.
        EXPECT_EQ(memorySeek(&source, c.offset, c.whence), 0);
        EXPECT_EQ(source.position, c.position);
        EXPECT_EQ(memoryTell(&source), static_cast<long>(c.position));
    }
}

TEST(MemorySource, ReadsNothingAfterASeekPastTheEnd) {
    MemorySource source{tenBytes(), 0};
    memorySeek(&source, 1000, SEEK_SET);
    char byte = 'x';
    EXPECT_EQ(memoryRead(&byte, 1, 1, &source), 0u);
    EXPECT_EQ(byte, 'x');
}

TEST(MemorySource, CloseDeletesTheSourceAndDropsItsReference) {
    auto buffer = tenBytes();
    // Must come from new, because memoryClose deletes it; the source holds the second reference to
    // the buffer.
    auto* source = new MemorySource{buffer, 0};
    EXPECT_EQ(buffer.use_count(), 2);
    EXPECT_EQ(memoryClose(source), 0);
    EXPECT_EQ(buffer.use_count(), 1);
}

// The empty second member means no patches, so reads give the text unchanged.
StreamSource streamOver(const std::string& text) {
    return StreamSource{std::make_unique<std::istringstream>(text), {}};
}

TEST(StreamSource, ReadsBytesAndStaysUsableAtTheEnd) {
    StreamSource source = streamOver("abcdef");
    char destination[16] = {};
    EXPECT_EQ(streamRead(destination, 1, 4, &source), 4u);
    EXPECT_EQ(std::string(destination, 4), "abcd");
    EXPECT_EQ(streamRead(destination, 2, 4, &source), 2u) << "bytes, not elements";
    // A read that hits the end sets failbit on an istream, and tellg gives -1 while it is set. The
    // tell below gives 6 only if that state is cleared.
    EXPECT_EQ(streamRead(destination, 1, 4, &source), 0u);
    // The decoder measures a file by reading its end and then seeking back.
    EXPECT_EQ(streamTell(&source), 6);
    EXPECT_EQ(streamSeek(&source, 1, SEEK_SET), 0);
    EXPECT_EQ(streamRead(destination, 1, 2, &source), 2u);
    EXPECT_EQ(std::string(destination, 2), "bc");
}

TEST(StreamSource, SeeksFromEachOrigin) {
    struct Case {
        std::int64_t offset;
        int whence;
        long position;
    };
    // Each case starts from offset 3 of 6 bytes: 2 back from the end is 4, and the unknown
    // direction 9 stays at 3 and still returns 0.
    for (const Case& c :
         {Case{2, SEEK_SET, 2}, Case{1, SEEK_CUR, 4}, Case{-2, SEEK_END, 4}, Case{3, 9, 3}}) {
        SCOPED_TRACE(c.whence);
        StreamSource source = streamOver("abcdef");
        streamSeek(&source, 3, SEEK_SET);
        EXPECT_EQ(streamSeek(&source, c.offset, c.whence), 0);
        EXPECT_EQ(streamTell(&source), c.position);
    }
}

// A stream buffer that fails: reads throw (the stream goes bad), seeks are refused.
class BrokenBuffer : public std::streambuf {
protected:
    // The istream catches the exception and sets badbit. Seeks fail because the base class's
    // seekoff and seekpos, not overridden here, return -1.
    int_type underflow() override { throw std::runtime_error("device error"); }
};

TEST(StreamSource, AFailedSeekReportsAndClearsTheState) {
    // The istream does not own its buffer, so the buffer is declared first and outlives the
    // source.
    BrokenBuffer buffer;
    StreamSource source{std::make_unique<std::istream>(&buffer), {}};
    EXPECT_EQ(streamSeek(&source, 4, SEEK_SET), -1);
    EXPECT_TRUE(source.stream->good());
    EXPECT_EQ(streamSeek(&source, -1, SEEK_SET), -1) << "before the start";
    EXPECT_TRUE(source.stream->good());
}

TEST(StreamSource, ABadStreamReadsNothingWithEio) {
    BrokenBuffer buffer;
    StreamSource source{std::make_unique<std::istream>(&buffer), {}};
    char destination[4];
    // A count of 0 alone looks like the end of the data; errno tells a failure from it. It is
    // zeroed first so that an older EIO cannot pass the check.
    errno = 0;
    EXPECT_EQ(streamRead(destination, 1, 4, &source), 0u);
    EXPECT_EQ(errno, EIO);
}

TEST(StreamSource, ASeekAfterAFailedReadMoves) {
    auto text = std::make_unique<std::istringstream>("abcdef");
    // seekg does nothing on a stream that has failed, so streamSeek has to clear the state before
    // it moves.
    text->setstate(std::ios::badbit); // as a failed read leaves it
    StreamSource source{std::move(text), {}};
    EXPECT_EQ(streamSeek(&source, 2, SEEK_SET), 0);
    char destination[2];
    EXPECT_EQ(streamRead(destination, 1, 2, &source), 2u);
    EXPECT_EQ(std::string(destination, 2), "cd");
}

// Patched bytes read as patched wherever a read begins and ends, a patch cut by either end too.
TEST(StreamSource, ReadsPatchedBytesAsPatched) {
    // The first patch covers offsets 2 to 5. The second starts at 9 and would reach 12, one past
    // the text's last byte, so its M is never read.
    StreamSource source{std::make_unique<std::istringstream>("abcdefghijkl"),
                        {{2, 4, {'C', 'D', 'E', 'F'}}, {9, 4, {'J', 'K', 'L', 'M'}}}};
    const struct {
        std::int64_t from;
        std::size_t bytes;
        const char* read;
    } table[] = {{0, 12, "abCDEFghiJKL"}, {0, 3, "abC"}, {4, 4, "EFgh"},
                 {6, 3, "ghi"},           {10, 5, "KL"}, {5, 1, "F"}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.from);
        ASSERT_EQ(streamSeek(&source, row.from, SEEK_SET), 0);
        // Zero-filled and longer than the longest read of 12 bytes, so the string made from it
        // ends where the read ended.
        char destination[16] = {};
        EXPECT_EQ(streamRead(destination, 1, row.bytes, &source), std::strlen(row.read));
        EXPECT_EQ(std::string(destination), row.read);
    }
}

TEST(StreamSource, CloseDeletesTheStream) {
    auto* source = new StreamSource{std::make_unique<std::istringstream>("abc"), {}};
    EXPECT_EQ(streamClose(source), 0); // a leak would show in the sanitizer build
}

} // namespace

} // namespace vorbis_data_sources_test
