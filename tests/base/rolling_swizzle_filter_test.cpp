/*
 * Checks the byte scrambling of archives at two levels: the block functions, and the Boost filter
 * that applies them to a stream. The block functions are held against a slow byte-by-byte model
 * and against fixed bytes, since a round trip alone would still pass if both directions changed
 * together. The filter tests scramble a pattern with the block function, read it back through a
 * filter chain and expect the pattern, first in sequence and then after seeks.
 */
#include "base/archive_format/rolling_swizzle_filter.h"
#include "base/archive_format/swizzle.h"
#include "base/memory_stream.h"

#include <gtest/gtest.h>

#include <boost/iostreams/filtering_stream.hpp>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace rolling_swizzle_filter_test {

namespace {

using Kyar::Swizzle::baseFor;

// 37 is odd, so the values run through all 256 bytes before they repeat: 11, 48, 85 and so on.
std::string patternBytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 37 + 11) & 0xFF);
    }
    return bytes;
}

// The format's reading rule, one byte at a time, as the format states it.
std::string unscrambledByDefinition(const std::string& stored, std::uint32_t count) {
    std::string out = stored;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(out[i]);
        // The count picks the rotation modulo 8. Because 8 divides 2^32, it does not matter
        // whether count + i wraps at 32 bits: 0xFFFFFFFF + 1 picks entry 0 either way.
        const unsigned amount = Kyar::Swizzle::rotationCycle[(count + i) % 8];
        const auto rotated =
            static_cast<std::uint8_t>((byte << amount) | (byte >> ((8 - amount) % 8)));
        out[i] = static_cast<char>(rotated ^ Kyar::Swizzle::mask);
    }
    return out;
}

TEST(Swizzle, BlockTransformFollowsTheFormatForEveryStartAndLength) {
    const std::string stored = patternBytes(300);
    // The last two counts pass 2^32 inside a block: from 0xFFFFFFF9 on, the eighth byte has count
    // 0.
    const std::uint32_t counts[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 13, 0xFFFFFFF9u, 0xFFFFFFFFu};
    const std::size_t lengths[] = {0, 1, 7, 8, 9, 15, 16, 17, 64, 255, 300};
    for (std::uint32_t count : counts) {
        for (std::size_t length : lengths) {
            SCOPED_TRACE(testing::Message() << "count " << count << " length " << length);
            std::string block = stored.substr(0, length);
            Kyar::Swizzle::unscramble(block.data(), block.size(), count);
            EXPECT_EQ(block, unscrambledByDefinition(stored.substr(0, length), count));
        }
    }
}

TEST(Swizzle, ScrambleIsUndoneByUnscrambleInAnyPieces) {
    std::mt19937 random(3);
    for (int round = 0; round < 50; ++round) {
        const std::string original = patternBytes(1 + random() % 1000);
        const std::uint32_t count = random();
        std::string bytes = original;
        Kyar::Swizzle::scramble(bytes.data(), bytes.size(), count);
        EXPECT_NE(bytes, original);
        // Unscrambled in two pieces, the second continuing the count of the first.
        const std::size_t split = random() % (bytes.size() + 1);
        // split runs from 0 to the full size, so either piece can be empty.
        Kyar::Swizzle::unscramble(bytes.data(), split, count);
        Kyar::Swizzle::unscramble(bytes.data() + split, bytes.size() - split,
                                  count + static_cast<std::uint32_t>(split));
        EXPECT_EQ(bytes, original);
    }
}

// Archives written today must stay readable: the constants are part of the format.
TEST(Swizzle, KnownAnswer) {
    EXPECT_EQ(baseFor(0), 0u);
    // Only the low three bits are pinned, since the rotation depends on the count modulo 8.
    EXPECT_EQ(baseFor(0x01020304u) & 7, 4u);
    std::string bytes = "KYAR archive";
    Kyar::Swizzle::scramble(bytes.data(), bytes.size(), baseFor(12));
    const unsigned char expected[] = {0x8b, 0x28, 0x1d, 0xe0, 0x8f, 0x7a,
                                      0x8b, 0xfc, 0x1a, 0xa9, 0x2a, 0x93};
    EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(expected), sizeof expected));
}

// A filter over a memory range, read through a Boost chain with the archive's block size.
std::unique_ptr<std::istream> filteredStream(const std::string& stored, std::uint32_t seed) {
    auto stream = std::make_unique<boost::iostreams::filtering_istream>();
    // Boost reads from the element pushed last through those pushed before it, so the filter goes
    // in first and the source completes the chain. The source gets a pointer into stored, and the
    // callers keep that string alive while they read.
    stream->push(Kyar::RollingSwizzleFilter(seed), 4096);
    stream->push(Kyar::BufferSource(stored.data(), stored.size()), 4096);
    return stream;
}

TEST(RollingSwizzleFilter, ReadsTheOriginalInAnyChunkSize) {
    const std::string original = patternBytes(3 * 4096 + 123);
    const std::uint32_t seed = static_cast<std::uint32_t>(original.size());
    std::string stored = original;
    Kyar::Swizzle::scramble(stored.data(), stored.size(), baseFor(seed));
    for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{4096}, std::size_t{5000},
                              original.size() + 10}) {
        SCOPED_TRACE(chunk);
        auto stream = filteredStream(stored, seed);
        std::string read;
        std::vector<char> buffer(chunk);
        // A short last read sets failbit but still delivers bytes, so gcount() keeps the loop
        // going for the tail: with chunks of 5000, the 12411 bytes come as 5000, 5000 and 2411.
        // The read after that delivers 0 and ends the loop.
        while (stream->read(buffer.data(), static_cast<std::streamsize>(chunk)) ||
               stream->gcount() > 0) {
            read.append(buffer.data(), static_cast<std::size_t>(stream->gcount()));
        }
        EXPECT_EQ(read, original);
    }
}

TEST(RollingSwizzleFilter, SeeksRestartTheCountAtTheNewPosition) {
    const std::string original = patternBytes(10000);
    const std::uint32_t seed = 10000;
    std::string stored = original;
    Kyar::Swizzle::scramble(stored.data(), stored.size(), baseFor(seed));
    auto stream = filteredStream(stored, seed);
    char first[100];
    ASSERT_TRUE(stream->read(first, sizeof first));
    // The positions go back and forth and differ modulo 8 (5, 1, 6, 0, 3), so a count carried on
    // from the previous read would give wrong bytes. The read at 4093 crosses the 4096-byte block,
    // and the one at 9990 ends exactly at the last byte.
    for (std::streamoff position : {std::streamoff{4093}, std::streamoff{1}, std::streamoff{9990},
                                    std::streamoff{0}, std::streamoff{5003}}) {
        SCOPED_TRACE(position);
        stream->seekg(position);
        ASSERT_TRUE(stream->good());
        EXPECT_EQ(std::streamoff(stream->tellg()), position);
        char bytes[10] = {};
        ASSERT_TRUE(stream->read(bytes, sizeof bytes));
        EXPECT_EQ(std::string(bytes, sizeof bytes), original.substr(position, 10));
    }
}

} // namespace

} // namespace rolling_swizzle_filter_test
