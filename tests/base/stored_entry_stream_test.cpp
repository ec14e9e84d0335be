/*
 * Checks the stream that reads one stored entry of an archive: its sequential reads, its seeks,
 * its end, and what it does when the bytes behind it are cut or their owner goes away. Most tests
 * pack an archive in memory, open it through one or more kinds of holder and compare what openRead
 * delivers with the packed contents. The last test builds the stream directly over a byte range,
 * which lets it choose the offset and a length that is too long. The reported position counts from
 * the start of the entry, not of the archive.
 */
#include "base/archive.h"
#include "base/archive_format/swizzle.h"
#include "base/stored_entry_stream.h"
#include "tests/base/archive_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace stored_entry_stream_test {

namespace {

using namespace ArchiveTest;
using Kyar::DirectoryLayout;
using Kyar::EntryEncoding;

// Reads the stream to its end in pieces whose sizes cycle through pieceSizes, checking the
// position the stream reports after each piece.
std::string readInPieces(std::istream& stream, const std::vector<std::size_t>& pieceSizes) {
    // pieceSizes must hold at least one size, and one that is not 0: the index is taken modulo
    // their number, and reads of 0 bytes would never reach the end.
    std::string out;
    std::vector<char> piece;
    for (std::size_t i = 0; stream.good(); ++i) {
        piece.resize(pieceSizes[i % pieceSizes.size()]);
        stream.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        out.append(piece.data(), static_cast<std::size_t>(stream.gcount()));
        // The piece that meets the end sets failbit, and tellg() then returns -1, so the position
        // is compared only while the stream is good. When the pieces fit the entry exactly, one
        // more read delivers 0 bytes and ends the loop.
        if (stream.good()) {
            EXPECT_EQ(std::streamoff(stream.tellg()), static_cast<std::streamoff>(out.size()));
        }
    }
    return out;
}

TEST(StoredEntryStream, ReadsTheSourceBytesInAnyPieceSizes) {
    // Sizes around the stream's 64 KiB buffer and its 128 KiB direct-read pieces.
    const std::size_t entrySizes[] = {0, 1, 3, 4096, 65536, 65537, 300001};
    // Pieces of one byte less, equal to and one byte more than 64 KiB, and one byte to each side
    // of 128 KiB. The mixed pattern alternates small and large reads, so large ones also start
    // while the stream is at an uneven position. 1 << 20 exceeds the largest entry, which then
    // arrives in a single short read.
    const std::vector<std::vector<std::size_t>> piecePatterns = {
        {1},        {7},     {4095},   {65535},
        {65536},    {65537}, {131073}, {3, 100000, 5, 65536, 1, 131071},
        {1u << 20},
    };
    // A one-byte entry goes first, so the entries under test do not start where the archive's data
    // starts.
    std::vector<File> files = {{"before", "b", EntryEncoding::Stored}};
    for (std::size_t size : entrySizes) {
        files.push_back({"entry" + std::to_string(size) + ".ogg",
                         noise(size, static_cast<std::uint32_t>(size + 3)), EntryEncoding::Stored});
    }
    for (DirectoryLayout layout : {DirectoryLayout::Packed, DirectoryLayout::Plain}) {
        const std::vector<char> bytes = pack(files, layout);
        for (Holder holder : allHolders) {
            SCOPED_TRACE(holder);
            ScratchDirectory dir;
            Kyar::Archive archive = openArchive(holder, bytes, dir);
            for (const File& file : files) {
                SCOPED_TRACE(file.name);
                for (const auto& pattern : piecePatterns) {
                    SCOPED_TRACE(testing::Message() << "first piece " << pattern[0]);
                    std::size_t size = 0;
                    auto stream = archive.openRead(file.name.c_str(), &size);
                    ASSERT_TRUE(stream);
                    EXPECT_EQ(size, file.contents.size());
                    ASSERT_EQ(readInPieces(*stream, pattern), file.contents);
                    // Back to the start by absolute position: the same bytes again, at once.
                    stream->clear();
                    // Reading to the end left failbit set, and seekg() does nothing on a failed
                    // stream. The clear() therefore has to come first.
                    stream->seekg(std::streampos(0));
                    std::string again(file.contents.size(), '\0');
                    stream->read(again.data(), static_cast<std::streamsize>(again.size()));
                    EXPECT_EQ(again, file.contents);
                }
                EXPECT_EQ(readEntry(archive, file.name.c_str()), file.contents);
            }
        }
    }
}

TEST(StoredEntryStream, SeeksAreClampedToTheEntry) {
    constexpr std::streamoff size = 300000;
    constexpr std::streamoff huge = std::numeric_limits<std::streamoff>::max();
    const std::string music = noise(static_cast<std::size_t>(size), 9);
    // The neighbours on both sides would show up in the result if a seek or a read left the entry.
    const std::vector<char> bytes = pack({{"pad", "pad", EntryEncoding::Stored},
                                          {"music.ogg", music, EntryEncoding::Stored},
                                          {"after", "after", EntryEncoding::Stored}},
                                         DirectoryLayout::Packed);
    struct Case {
        std::streamoff readFirst; // in one read, before the seek
        std::streamoff offset;
        std::ios_base::seekdir direction;
        std::streamoff position;  // where the seek lands
        std::streamoff readAfter; // in one read, after the seek
    };
    // A clamped seek succeeds and lands on the nearest edge. The rows with huge need care in the
    // arithmetic: 5 + huge does not fit in std::streamoff, yet the seek must land at size.
    const Case cases[] = {
        {0, size / 2, std::ios_base::beg, size / 2, 100}, // the middle
        {100, 0, std::ios_base::cur, 100, 10},            // within what is buffered
        {100, -50, std::ios_base::cur, 50, 10},
        {100, 70000, std::ios_base::cur, 70100, 70000},     // past the buffer
        {200000, -1000, std::ios_base::cur, 199000, 70000}, // after a large read
        {200000, 5, std::ios_base::cur, 200005, 3},
        {5, 0, std::ios_base::end, size, 10}, // the end: nothing to read
        {5, -1, std::ios_base::end, size - 1, 10},
        {5, -65536, std::ios_base::end, size - 65536, 100000}, // reads short at the end
        {5, -10, std::ios_base::beg, 0, 10},                   // before the start
        {5, -400000, std::ios_base::cur, 0, 10},
        {5, -400000, std::ios_base::end, 0, 10},
        {5, -huge, std::ios_base::cur, 0, 10},
        {5, 400000, std::ios_base::beg, size, 10}, // past the end
        {5, 10, std::ios_base::end, size, 10},
        {5, huge, std::ios_base::cur, size, 10},
        {size, -3, std::ios_base::cur, size - 3, 10}, // back from the end
        {size, 0, std::ios_base::beg, 0, size},
    };
    for (Holder holder : allHolders) {
        SCOPED_TRACE(holder);
        ScratchDirectory dir;
        Kyar::Archive archive = openArchive(holder, bytes, dir);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "read " << c.readFirst << ", seek " << c.offset
                                            << " dir " << c.direction);
            auto stream = archive.openRead("music.ogg", nullptr);
            ASSERT_TRUE(stream);
            // One buffer serves both reads, so it takes the larger of the two sizes.
            std::string buffer(static_cast<std::size_t>(std::max(c.readFirst, c.readAfter)), '\0');
            ASSERT_TRUE(stream->read(buffer.data(), c.readFirst));
            stream->seekg(c.offset, c.direction);
            ASSERT_FALSE(stream->fail());
            EXPECT_EQ(std::streamoff(stream->tellg()), c.position);
            stream->read(buffer.data(), c.readAfter);
            // substr shortens the count at the end and accepts a position equal to the size,
            // giving an empty string. A seek to size - 1 followed by a read of 10 thus expects one
            // byte.
            const std::string expected = music.substr(static_cast<std::size_t>(c.position),
                                                      static_cast<std::size_t>(c.readAfter));
            EXPECT_EQ(buffer.substr(0, static_cast<std::size_t>(stream->gcount())), expected);
            // failbit belongs to a short read alone. After the seek to size - 65536, a read of
            // 100000 delivers 65536 bytes and fails, while a read that ends exactly at the last
            // byte does not.
            EXPECT_EQ(stream->fail(), expected.size() < static_cast<std::size_t>(c.readAfter));
        }
    }
}

TEST(StoredEntryStream, ArchiveFileCutInsideTheEntryReadsShortAndFails) {
    const std::string music = noise(200000, 4);
    const std::vector<char> bytes =
        pack({{"music.ogg", music, EntryEncoding::Stored}}, DirectoryLayout::Packed);
    constexpr std::uintmax_t entryOffset = 12; // right after the packed layout's header
    // What is left of the entry after the file was cut.
    const std::size_t remaining[] = {150000, 70000, 65536, 1, 0};
    for (std::size_t left : remaining) {
        SCOPED_TRACE(left);
        ScratchDirectory dir;
        Kyar::Archive archive = openArchive(Holder::HostFile, bytes, dir);
        // The cut comes after opening, so the archive still works with a directory that gives the
        // entry 200000 bytes.
        std::filesystem::resize_file(dir.file("archive.ky"), entryOffset + left);
        const std::string expected = music.substr(0, left);

        // Reading the whole file gives nullptr rather than the part that is left, unlike the
        // streams below, which deliver that part and then fail.
        EXPECT_EQ(readFile("music.ogg", archive), nullptr);

        auto whole = archive.openRead("music.ogg", nullptr);
        ASSERT_TRUE(whole);
        std::string buffer(music.size(), '\0');
        whole->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        EXPECT_TRUE(whole->fail());
        EXPECT_EQ(buffer.substr(0, static_cast<std::size_t>(whole->gcount())), expected);

        auto pieces = archive.openRead("music.ogg", nullptr);
        ASSERT_TRUE(pieces);
        EXPECT_EQ(readInPieces(*pieces, {4097}), expected);
        EXPECT_TRUE(pieces->fail());

        // A seek past the cut succeeds within the entry, and reading there finds nothing.
        pieces->clear();
        // 180000 lies beyond the longest remainder, 150000, but within the 200000 bytes the entry
        // is said to have.
        pieces->seekg(180000);
        EXPECT_EQ(std::streamoff(pieces->tellg()), 180000);
        char byte = 0;
        EXPECT_FALSE(pieces->read(&byte, 1));
        EXPECT_EQ(pieces->gcount(), 0);
    }
}

TEST(StoredEntryStream, KeepsAHandedOverBufferAlive) {
    const std::string music = noise(100000, 6);
    auto archive = std::make_unique<Kyar::Archive>(std::make_unique<std::vector<char>>(
        pack({{"music.ogg", music, EntryEncoding::Stored}}, DirectoryLayout::Plain)));
    auto stream = archive->openRead("music.ogg", nullptr);
    // The archive was given the vector to own and is destroyed before the first read, so the
    // stream must hold its own share of those bytes.
    archive.reset();
    ASSERT_TRUE(stream);
    EXPECT_EQ(readAll(*stream), music);
}

TEST(StoredEntryStream, DescramblesFromAnyOffsetOfTheArchive) {
    // The entry alone, scrambled and placed at an odd offset of other bytes.
    const std::string original = noise(70001, 8);
    std::string stored = original;
    // The count starts from the entry's size and runs from the entry's first byte. The offset 3 in
    // the archive must not enter into it.
    Kyar::Swizzle::scramble(stored.data(), stored.size(), Kyar::Swizzle::baseFor(70001));
    const std::string archiveBytes = "xyz" + stored + "tail";
    auto stream = Kyar::openStoredEntryStream(
        Kyar::archiveMemoryBytes(archiveBytes.data(), archiveBytes.size(), nullptr), 3,
        stored.size(), static_cast<std::uint32_t>(stored.size()));
    EXPECT_EQ(readInPieces(*stream, {5, 65536, 3}), original);
    // A range longer than the bytes behind it ends with them.
    auto longer = Kyar::openStoredEntryStream(
        Kyar::archiveMemoryBytes(archiveBytes.data(), archiveBytes.size(), nullptr), 3,
        stored.size() + 100, static_cast<std::uint32_t>(stored.size()));
    // Behind offset 3 lie the entry and the 4 bytes of "tail", so 4 of the 100 extra bytes exist.
    // The seed is still the entry's size, which is why the beginning comes out as the original;
    // the tail was never scrambled and is not compared.
    std::string all(stored.size() + 100, '\0');
    longer->read(all.data(), static_cast<std::streamsize>(all.size()));
    EXPECT_TRUE(longer->fail());
    EXPECT_EQ(longer->gcount(), static_cast<std::streamsize>(stored.size() + 4));
    EXPECT_EQ(all.substr(0, original.size()), original);
}

} // namespace

} // namespace stored_entry_stream_test
