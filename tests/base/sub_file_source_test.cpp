/*
 * Checks a Boost-style source that exposes a limited range of a shared input stream, starting
 * where the stream stands when the source is made. Reads must stop at the end of the range or of
 * the stream, whichever comes first. Seeks count from the start of the range and are clamped into
 * it.
 */
#include "base/sub_file_source.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

namespace sub_file_source_test {

namespace {

// A source over "456789" of "0123456789abcdef".
Kyar::SubFileSource makeSource(std::uint64_t length = 6) {
    auto stream = std::make_shared<std::istringstream>("0123456789abcdef");
    // The seek has to come before the source is made, because its range begins at the stream's
    // current position.
    stream->seekg(4);
    return Kyar::SubFileSource(stream, length);
}

std::string readSome(Kyar::SubFileSource& source, std::streamsize count) {
    char buffer[32] = {};
    // count must not exceed the 32 bytes of buffer. A negative result marks the end, kept apart
    // here from a read that delivers nothing.
    const std::streamsize delivered = source.read(buffer, count);
    return delivered < 0 ? "<end>" : std::string(buffer, static_cast<std::size_t>(delivered));
}

TEST(SubFileSource, ReadsOnlyItsRange) {
    Kyar::SubFileSource source = makeSource();
    EXPECT_EQ(readSome(source, 4), "4567");
    EXPECT_EQ(readSome(source, 4), "89");
    EXPECT_EQ(readSome(source, 4), "<end>");
}

TEST(SubFileSource, RangeBeyondTheStreamEndsWithTheStream) {
    Kyar::SubFileSource source = makeSource(100);
    EXPECT_EQ(readSome(source, 32), "456789abcdef");
    EXPECT_EQ(readSome(source, 32), "<end>");
}

TEST(SubFileSource, SeeksAreClampedIntoTheRange) {
    constexpr std::int64_t huge = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::int64_t offset;
        std::ios_base::seekdir direction;
        std::int64_t position;
        const char* next;
    };
    // Positions are relative to the range, so 2 is the '6' at offset 6 of the stream. For huge,
    // adding the range's start of 4 would overflow, yet the seek lands at 6.
    const Case cases[] = {
        {2, std::ios_base::beg, 2, "67"},     {-3, std::ios_base::beg, 0, "45"},
        {9, std::ios_base::beg, 6, "<end>"},  {huge, std::ios_base::beg, 6, "<end>"},
        {1, std::ios_base::cur, 2, "67"},     {-9, std::ios_base::cur, 0, "45"},
        {-huge, std::ios_base::cur, 0, "45"}, {-1, std::ios_base::end, 5, "9"},
        {-7, std::ios_base::end, 0, "45"},    {3, std::ios_base::end, 6, "<end>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " dir " << c.direction);
        Kyar::SubFileSource source = makeSource();
        readSome(source, 1); // the current position is 1
        EXPECT_EQ(std::streamoff(source.seek(c.offset, c.direction)), c.position);
        EXPECT_EQ(readSome(source, 2), c.next);
    }
}

TEST(SubFileSource, FailedStreamEndsTheRange) {
    auto stream = std::make_shared<std::istringstream>("0123456789");
    Kyar::SubFileSource source(stream, 5);
    // The stream fails after the source was made, so the state has to be noticed at the read. A
    // null stream counts as an empty range.
    stream->setstate(std::ios_base::failbit);
    EXPECT_EQ(readSome(source, 5), "<end>");
    Kyar::SubFileSource withoutStream(nullptr, 5);
    EXPECT_EQ(readSome(withoutStream, 1), "<end>");
}

} // namespace

} // namespace sub_file_source_test
