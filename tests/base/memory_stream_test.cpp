/*
 * Checks reading and seeking over bytes held in memory, first on the bare source and then through
 * the input streams. The source reports the end as -1 and clamps every tested seek to the range of
 * the data, while the streams must show the usual istream behaviour. The plain form is given a
 * pointer and a size; the shared form holds a share of the vector, which the last test follows
 * through a weak pointer.
 */
#include "base/memory_stream.h"

#include "tests/support/read_all.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ios>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace memory_stream_test {

namespace {

TEST(BufferSource, ReadDeliversWhatRemainsThenReportsTheEnd) {
    const std::string bytes = "abcdefgh";
    Kyar::BufferSource source(bytes.data(), bytes.size());
    struct Step {
        std::streamsize count;
        std::streamsize delivered;
        const char* expected;
    };
    // One source runs through all the steps, so each starts where the one before stopped: 3, 0 and
    // 4 bytes leave one of the eight, and asking for 10 delivers just that. A count of 0 gives 0
    // while bytes remain but -1 at the end.
    const Step steps[] = {
        {3, 3, "abc"}, {0, 0, ""}, {4, 4, "defg"}, {10, 1, "h"}, {1, -1, ""}, {0, -1, ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.expected);
        char buffer[16] = {};
        const std::streamsize delivered = source.read(buffer, step.count);
        EXPECT_EQ(delivered, step.delivered);
        // The -1 must not be passed on as a length, since it would turn into a huge unsigned size.
        EXPECT_EQ(std::string(buffer, delivered > 0 ? delivered : 0), step.expected);
    }
}

TEST(BufferSource, SeekClampsToTheData) {
    const std::string bytes = "0123456789";
    constexpr std::int64_t huge = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::int64_t start;
        std::int64_t offset;
        std::ios_base::seekdir direction;
        std::int64_t position;
    };
    // The huge offsets check that clamping does not rely on a sum that overflows: 4 + huge does
    // not fit in 64 bits, yet must land on 10. The lowest value is written as -huge - 1 because
    // its magnitude is one more than huge.
    const Case cases[] = {
        {0, 4, std::ios_base::beg, 4},         {5, -3, std::ios_base::beg, 0},
        {0, 11, std::ios_base::beg, 10},       {0, 10, std::ios_base::beg, 10},
        {4, 3, std::ios_base::cur, 7},         {4, -5, std::ios_base::cur, 0},
        {4, 7, std::ios_base::cur, 10},        {4, huge, std::ios_base::cur, 10},
        {4, -huge, std::ios_base::cur, 0},     {0, -2, std::ios_base::end, 8},
        {0, 1, std::ios_base::end, 10},        {0, -11, std::ios_base::end, 0},
        {0, -huge - 1, std::ios_base::end, 0}, {0, huge, std::ios_base::beg, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.offset << " dir " << c.direction);
        Kyar::BufferSource source(bytes.data(), bytes.size());
        // Each case has a fresh source, placed at its start by this first seek; the next seek is
        // the one being checked. From 4, an offset of -5 would lead to -1 and is clamped to 0.
        source.seek(c.start, std::ios_base::beg);
        EXPECT_EQ(std::streamoff(source.seek(c.offset, c.direction)), c.position);
        // The next read starts at the clamped position.
        char next = 0;
        if (c.position < 10) {
            ASSERT_EQ(source.read(&next, 1), 1);
            EXPECT_EQ(next, bytes[c.position]);
        } else {
            EXPECT_EQ(source.read(&next, 1), -1);
        }
    }
}

TEST(BufferSource, EmptyDataIsAtTheEndAtOnce) {
    // A null pointer is valid input as long as the size is 0.
    Kyar::BufferSource source(nullptr, 0);
    char byte = 0;
    EXPECT_EQ(source.read(&byte, 1), -1);
    EXPECT_EQ(std::streamoff(source.seek(5, std::ios_base::beg)), 0);
}

TEST(MemoryStream, ReadsAndSeeksThroughTheStream) {
    const std::string bytes = "The quick brown fox";
    std::unique_ptr<std::istream> stream = Kyar::openMemoryStream(bytes.data(), bytes.size());
    ASSERT_TRUE(stream);

    char word[5] = {};
    stream->read(word, 3);
    EXPECT_EQ(std::string(word, 3), "The");
    EXPECT_EQ(stream->tellg(), 3);

    stream->seekg(10);
    EXPECT_EQ(stream->tellg(), 10);
    stream->read(word, 5);
    EXPECT_EQ(std::string(word, 5), "brown");

    // The text has 19 bytes, so three before the end is position 16.
    stream->seekg(-3, std::ios::end);
    EXPECT_EQ(stream->tellg(), 16);
    EXPECT_EQ(readAll(*stream), "fox");
    EXPECT_EQ(stream->get(), std::char_traits<char>::eof());
    EXPECT_TRUE(stream->eof());

    // The failed get() above set failbit as well as eofbit, and seekg does nothing while failbit
    // is set.
    stream->clear();
    stream->seekg(-15, std::ios::cur); // from the end, back to "quick"
    EXPECT_EQ(stream->tellg(), 4);
    stream->read(word, 5);
    EXPECT_EQ(std::string(word, 5), "quick");

    stream->seekg(0, std::ios::end);
    EXPECT_EQ(stream->tellg(), std::streampos(bytes.size()));
    stream->seekg(0);
    EXPECT_EQ(readAll(*stream), bytes);
}

TEST(MemoryStream, ReadsLargeDataAcrossItsBuffer) {
    std::vector<char> bytes(100000);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The i * 7 part alone would repeat every 256 bytes. Adding i / 256 shifts each block by
        // one, so a block delivered twice or out of place is noticed: byte 0 is 0 and byte 256 is
        // 1.
        bytes[i] = static_cast<char>(i * 7 + i / 256);
    }
    std::unique_ptr<std::istream> stream = Kyar::openMemoryStream(bytes.data(), bytes.size());
    EXPECT_EQ(readAll(*stream), std::string(bytes.begin(), bytes.end()));

    stream->clear();
    stream->seekg(70001);
    // get() returns the byte as an unsigned value, so a negative char has to be cast before
    // comparing.
    EXPECT_EQ(stream->get(), static_cast<unsigned char>(bytes[70001]));
}

TEST(MemoryStream, EmptyDataEndsAtOnce) {
    std::unique_ptr<std::istream> stream = Kyar::openMemoryStream(nullptr, 0);
    EXPECT_EQ(stream->get(), std::char_traits<char>::eof());
    EXPECT_TRUE(stream->eof());
}

TEST(SharedMemoryStream, KeepsItsBytesAliveAfterTheOwnerLetsGo) {
    auto bytes = std::make_shared<const std::vector<char>>(std::vector<char>{'k', 'y', '!'});
    // Watches the vector without keeping it alive.
    std::weak_ptr<const std::vector<char>> watch = bytes;
    // The move gives up the test's own share, leaving the stream's as the only one. The bytes must
    // therefore last until the stream is reset, and no longer.
    std::unique_ptr<std::istream> stream = Kyar::openSharedMemoryStream(std::move(bytes));
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(readAll(*stream), "ky!");
    stream.reset();
    EXPECT_TRUE(watch.expired());

    // A null share opens as an empty stream, not as a null pointer.
    std::unique_ptr<std::istream> none = Kyar::openSharedMemoryStream(nullptr);
    EXPECT_EQ(readAll(*none), "");
}

} // namespace

} // namespace memory_stream_test
