/*
 * Checks the reading of archives, and the writer behind it, on archives built in memory. Many
 * tests pack a few files, open the bytes through the holders (borrowed memory, a handed-over
 * buffer, a file on disk) and compare names, sizes and contents with what went in. The damaged
 * archives are partly put together by hand with packedArchive and plainArchiveWithNameLength,
 * which can state offsets and sizes that do not fit the data. A broken directory makes the
 * constructor throw, while a broken entry fails only when it is opened or read.
 */
#include "base/allocation.h"
#include "base/archive.h"
#include "base/archive_format/archive_layout.h"
#include "base/archive_format/archive_writer.h"
#include "base/archive_format/swizzle.h"
#include "tests/base/archive_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace archive_test {

namespace {

using namespace ArchiveTest;
using Kyar::DirectoryLayout;
using Kyar::EntryEncoding;

// Tests take entries by index (0 is demo.demo, 2 music.ogg, 5 noise.bin), so the order must stay.
// demo.demo and Demo.demo differ in case alone, the noise of 3 * 4096 + 17 = 12305 bytes does not
// end on a multiple of 4096, and one name has the greatest length allowed.
const std::vector<File>& sampleFiles() {
    static const std::vector<File> files = {
        {"demo.demo", text(10000), EntryEncoding::Zlib},
        {"shaders/blur-f.glsl", text(300), EntryEncoding::Gzip},
        {"music.ogg", noise(20000), EntryEncoding::Stored},
        {"empty.txt", "", EntryEncoding::Zlib},
        {"tiny", "x", EntryEncoding::Gzip},
        {"noise.bin", noise(3 * 4096 + 17, 2), EntryEncoding::Zlib},
        {"Demo.demo", "other case", EntryEncoding::Stored},
        {std::string(Kyar::maxNameLength, 'n'), "the longest name", EntryEncoding::Zlib},
    };
    return files;
}

std::string layoutName(DirectoryLayout layout) {
    return layout == DirectoryLayout::Packed ? "packed" : "plain";
}

TEST(Archive, EveryEntryReadsBackByteIdenticalThroughEveryHolder) {
    for (DirectoryLayout layout : {DirectoryLayout::Packed, DirectoryLayout::Plain}) {
        const std::vector<char> bytes = pack(sampleFiles(), layout);
        for (Holder holder : allHolders) {
            SCOPED_TRACE(testing::Message() << layoutName(layout) << ", " << holder);
            // Declared before the archive and so destroyed after it: a file-backed archive keeps
            // its file for as long as it lives.
            ScratchDirectory dir;
            Kyar::Archive archive = openArchive(holder, bytes, dir);
            std::vector<std::string> expectedNames;
            for (const File& file : sampleFiles()) {
                SCOPED_TRACE(file.name.substr(0, 20));
                expectedNames.push_back(file.name);
                // A size that no sample has, so that an openRead that leaves it unset is noticed,
                // also for the empty file.
                std::size_t size = 12345;
                auto stream = archive.openRead(file.name.c_str(), &size);
                ASSERT_TRUE(stream);
                EXPECT_EQ(size, file.contents.size());
                EXPECT_EQ(readAll(*stream), file.contents);
                // Opens the entry a second time while the first stream is still alive; the two
                // must not disturb each other.
                EXPECT_EQ(readEntry(archive, file.name.c_str()), file.contents);
                // 1 is the answer for a name the archive has; an absent name gives 0 in the tests
                // below.
                EXPECT_EQ(archive.modifiedTime(file.name.c_str()), 1);
            }
            std::vector<std::string> names = archive.listNames();
            // No order is expected of listNames, so both sides are sorted before they are
            // compared.
            std::sort(names.begin(), names.end());
            std::sort(expectedNames.begin(), expectedNames.end());
            EXPECT_EQ(names, expectedNames);
        }
    }
}

TEST(Archive, OpenReadWithoutSizeRequest) {
    const std::vector<char> bytes = pack(sampleFiles(), DirectoryLayout::Packed);
    Kyar::Archive archive(bytes.data(), bytes.size());
    auto stream = archive.openRead("demo.demo", nullptr);
    ASSERT_TRUE(stream);
    EXPECT_EQ(readAll(*stream), sampleFiles()[0].contents);
}

TEST(Archive, StoredEntryStreamsSeekWithinTheEntry) {
    // The neighbours pad and after make a seek that leaves the entry, or a read that runs past its
    // end, show as wrong bytes.
    const std::string music = noise(20000);
    const std::vector<char> bytes = pack({{"pad", "p", EntryEncoding::Stored},
                                          {"music.ogg", music, EntryEncoding::Stored},
                                          {"after", "a", EntryEncoding::Stored}},
                                         DirectoryLayout::Packed);
    // position is where tellg must stand after the seek. After the seek to 10000 and its read of
    // 20 bytes the stream is at 10020, so -5000 from there gives 5020. Targets outside the entry
    // stop at its ends: 30000 becomes 20000, and 30000 before the end becomes 0. The reads from
    // 4090 and 8191 cross 4096 and 8192.
    struct Seek {
        std::streamoff offset;
        std::ios_base::seekdir direction;
        std::streamoff position;
    };
    // Starts with 100 bytes read, and every seek is followed by a read of 20 bytes.
    const Seek seeks[] = {
        {10000, std::ios_base::beg, 10000}, {-5000, std::ios_base::cur, 5020},
        {4090, std::ios_base::beg, 4090},   {-1, std::ios_base::end, 19999},
        {0, std::ios_base::beg, 0},         {8191, std::ios_base::beg, 8191},
        {30000, std::ios_base::beg, 20000}, {-30000, std::ios_base::end, 0},
    };
    for (Holder holder : allHolders) {
        SCOPED_TRACE(holder);
        ScratchDirectory dir;
        Kyar::Archive archive = openArchive(holder, bytes, dir);
        auto stream = archive.openRead("music.ogg", nullptr);
        ASSERT_TRUE(stream);
        char start[100];
        ASSERT_TRUE(stream->read(start, sizeof start));
        for (const Seek& seek : seeks) {
            SCOPED_TRACE(testing::Message() << seek.offset << " dir " << seek.direction);
            // A read cut short by the end sets failbit, and seekg does nothing on a failed stream:
            // after the single byte at 19999 the next seek would be lost.
            stream->clear();
            stream->seekg(seek.offset, seek.direction);
            ASSERT_FALSE(stream->fail());
            EXPECT_EQ(std::streamoff(stream->tellg()), seek.position);
            char next[20] = {};
            stream->read(next, sizeof next);
            // substr accepts a position equal to the length, so at 20000 the expected text is
            // empty and matches a gcount of 0.
            const std::string expected = music.substr(static_cast<std::size_t>(seek.position), 20);
            EXPECT_EQ(std::string(next, static_cast<std::size_t>(stream->gcount())), expected);
        }
    }
}

// A player opens the pictures of a sequence, one file after another, while it draws: once a first
// stream has been opened and closed, looking a long name up, opening a stored entry and reading
// it take nothing from the heap.
TEST(Archive, StoredEntriesOpenedAgainAllocateNothing) {
    const std::uint64_t counted = totalAllocationCount();
    ::operator delete(::operator new(1)); // a call, unlike a new-expression, is never elided
    if (totalAllocationCount() == counted)
        GTEST_SKIP() << "this build keeps the system's allocation functions and counts nothing";
    const std::string picture = noise(5000);
    // At 45 characters the name is longer than the common std::string implementations keep inside
    // the object, so a lookup that copied it into a string would show in the count.
    const char* const name = "sequences/a-picture-with-a-long-name-0001.png";
    const std::vector<char> bytes =
        pack({{name, picture, EntryEncoding::Stored}}, DirectoryLayout::Packed);
    for (Holder holder : allHolders) {
        SCOPED_TRACE(holder);
        ScratchDirectory dir;
        Kyar::Archive archive = openArchive(holder, bytes, dir);
        char read[100] = {};
        // The first opening may allocate; the second and third are held to nothing.
        for (int open = 0; open < 3; ++open) {
            // The inner block closes the stream before the count is compared, so whatever its
            // closing takes from the heap is counted too.
            const std::uint64_t before = totalAllocationCount();
            {
                std::size_t size = 0;
                auto stream = archive.openRead(name, &size);
                ASSERT_TRUE(stream);
                EXPECT_EQ(size, picture.size());
                EXPECT_TRUE(stream->read(read, sizeof read));
            }
            if (open > 0) {
                EXPECT_EQ(totalAllocationCount(), before) << "open " << open;
            }
        }
        EXPECT_EQ(std::string(read, sizeof read), picture.substr(0, sizeof read));
    }
}

TEST(Archive, CompressedEntryStreamsFailOnSeek) {
    const std::vector<char> bytes = pack(sampleFiles(), DirectoryLayout::Packed);
    Kyar::Archive archive(bytes.data(), bytes.size());
    auto stream = archive.openRead("demo.demo", nullptr);
    ASSERT_TRUE(stream);
    // The seek must show as a failure even though 10 lies well inside the 10000 bytes: a caller
    // that needs to reposition has to have the entry stored.
    stream->seekg(10);
    EXPECT_TRUE(stream->fail());
}

TEST(Archive, EmptyPackedDirectoryIsAValidArchiveWithoutEntries) {
    // A packed directory that counts zero records is not damage: construction succeeds and lookups
    // find nothing.
    const std::vector<char> bytes = pack({}, DirectoryLayout::Packed);
    for (Holder holder : allHolders) {
        SCOPED_TRACE(holder);
        ScratchDirectory dir;
        Kyar::Archive archive = openArchive(holder, bytes, dir);
        EXPECT_TRUE(archive.listNames().empty());
        EXPECT_EQ(archive.openRead("demo.demo", nullptr), nullptr);
        EXPECT_EQ(archive.modifiedTime("demo.demo"), 0);
    }
}

TEST(Archive, FirstRecordOfANameWins) {
    for (DirectoryLayout layout : {DirectoryLayout::Packed, DirectoryLayout::Plain}) {
        SCOPED_TRACE(layoutName(layout));
        // The two differ in length as well as in text: a size of 5 belongs to the first, where the
        // second would give 10.
        const std::vector<char> bytes = pack(
            {{"same", "first", EntryEncoding::Zlib}, {"same", "second one", EntryEncoding::Stored}},
            layout);
        Kyar::Archive archive(bytes.data(), bytes.size());
        std::size_t size = 0;
        ASSERT_TRUE(archive.openRead("same", &size));
        EXPECT_EQ(size, 5u);
        EXPECT_EQ(readEntry(archive, "same"), "first");
        // The name is listed once, though two records hold it.
        EXPECT_EQ(archive.listNames(), std::vector<std::string>{"same"});
    }
}

TEST(Archive, NamesAreComparedExactly) {
    const std::vector<char> bytes = pack(sampleFiles(), DirectoryLayout::Packed);
    Kyar::Archive archive(bytes.data(), bytes.size());
    EXPECT_EQ(readEntry(archive, "Demo.demo"), "other case");
    // Case is not folded and paths are not tidied: a backslash, a doubled slash, a leading ./ or a
    // trailing space makes another name.
    for (const char* name : {"DEMO.DEMO", "./demo.demo", "/demo.demo", "demo.demo ", "demo",
                             "shaders\\blur-f.glsl", "shaders//blur-f.glsl", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(archive.openRead(name, nullptr), nullptr);
        EXPECT_EQ(archive.modifiedTime(name), 0);
    }
    // A null name is answered like an absent one.
    EXPECT_EQ(archive.openRead(nullptr, nullptr), nullptr);
    EXPECT_EQ(archive.modifiedTime(nullptr), 0);
    // An archive gives no stream to write to, even for a name it has.
    EXPECT_EQ(archive.openWrite("demo.demo"), nullptr);
}

// --- Damaged archives -------------------------------------------------------------------------

// An archive whose data region starts at offset 12 (after the packed header) and whose packed
// directory holds the given records.
std::vector<char> packedArchive(const std::vector<Kyar::DirectoryRecord>& records,
                                const std::string& data) {
    // Builds the layout by hand: magic, a zero, the directory's position, the data, then the
    // directory's packed length and its packed bytes. Record offsets count from the start of the
    // archive, so the first data byte is at 12. Nothing here compares the records with the data,
    // which lets a test state ranges that do not fit.
    std::vector<char> directory;
    Kyar::appendU32(directory, static_cast<std::uint32_t>(records.size()));
    for (const auto& record : records) {
        Kyar::appendRecord(directory, record);
    }
    std::vector<char> archive = {'K', 'Y', 'A', 'R'};
    // A zero where a plain archive has its record count marks the packed layout.
    Kyar::appendU32(archive, 0);
    // The directory follows the data: with no data it starts right at 12.
    Kyar::appendU32(archive, static_cast<std::uint32_t>(12 + data.size()));
    archive.insert(archive.end(), data.begin(), data.end());
    const std::vector<char> packed = Kyar::packDirectory(directory);
    Kyar::appendU32(archive, static_cast<std::uint32_t>(packed.size()));
    archive.insert(archive.end(), packed.begin(), packed.end());
    return archive;
}

// A plain archive with one record whose name has the given length.
std::vector<char> plainArchiveWithNameLength(std::size_t nameLength) {
    // In the plain layout the records follow the count at once. The count starts at byte 4, low
    // byte first, and here the name ends the archive.
    std::vector<char> archive = {'K', 'Y', 'A', 'R'};
    Kyar::appendU32(archive, 1);
    Kyar::appendRecord(archive, {0, 0, 0, std::string(nameLength, 'a')});
    return archive;
}

std::vector<char> bytesOf(const std::string& text) {
    return std::vector<char>(text.begin(), text.end());
}

// Opens the bytes and gives the message of the runtime_error thrown, or a marker text when the
// archive opens after all. An exception of another type passes through and fails the test.
std::string constructionError(Holder holder, const std::vector<char>& bytes) {
    ScratchDirectory dir;
    try {
        openArchive(holder, bytes, dir);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "<no error>";
}

TEST(Archive, NameLengthLimit) {
    for (Holder holder : allHolders) {
        SCOPED_TRACE(holder);
        for (DirectoryLayout layout : {DirectoryLayout::Packed, DirectoryLayout::Plain}) {
            SCOPED_TRACE(layoutName(layout));
            // Both start as plain archives and are replaced below for the packed layout, so either
            // form of directory must accept 4096 and refuse 4097.
            std::vector<char> longest = plainArchiveWithNameLength(4096);
            std::vector<char> tooLong = plainArchiveWithNameLength(4097);
            if (layout == DirectoryLayout::Packed) {
                longest = packedArchive({{0, 0, 0, std::string(4096, 'a')}}, "");
                tooLong = packedArchive({{0, 0, 0, std::string(4097, 'a')}}, "");
            }
            ScratchDirectory dir;
            Kyar::Archive archive = openArchive(holder, longest, dir);
            EXPECT_EQ(archive.listNames(), std::vector<std::string>{std::string(4096, 'a')});
            EXPECT_EQ(constructionError(holder, tooLong), "kyar: absurdly long filename");
        }
    }
}

TEST(Archive, DamagedDirectoriesAreRejectedWithTheirReason) {
    std::vector<char> valid = pack(sampleFiles(), DirectoryLayout::Packed);
    std::vector<char> damagedPacked = valid;
    // The packed directory is the last thing in the file, so the byte 20 from the end lies inside
    // its compressed data.
    damagedPacked[damagedPacked.size() - 20] ^= 0x55;
    const std::vector<char> validPlain = pack(sampleFiles(), DirectoryLayout::Plain);
    std::vector<char> plainMissingRecord = plainArchiveWithNameLength(3);
    plainMissingRecord[4] = 2; // two records announced, one present
    const std::vector<char> plainOneRecord = plainArchiveWithNameLength(3);

    struct Case {
        const char* what;
        std::vector<char> bytes;
        const char* error;
    };
    // The byte strings hold zeros, so their lengths are given: without them std::string would stop
    // at the first zero. In the case of the packed length, the directory is said to start at 12
    // (0x0c) and to take 256 bytes (0, 1, 0, 0), with only xyz after that. The plain cut at 8 + 10
    // keeps the magic, the count and ten bytes of the first record.
    const Case cases[] = {
        {"shorter than the magic", bytesOf("KYA"), "kyar: not an archive"},
        {"other magic", bytesOf(std::string("PK\3\4\0\0\0\0", 8)), "kyar: not an archive"},
        {"magic in lower case", bytesOf(std::string("kyar\0\0\0\0", 8)), "kyar: not an archive"},
        {"magic only", bytesOf("KYAR"), "kyar: premature EOF"},
        {"count cut", bytesOf(std::string("KYAR\1\0", 6)), "kyar: premature EOF"},
        {"directory position missing", bytesOf(std::string("KYAR\0\0\0\0\5", 9)),
         "kyar: premature EOF"},
        {"directory position beyond the end", bytesOf(std::string("KYAR\0\0\0\0\0\1\0\0", 12)),
         "kyar: premature EOF"},
        {"packed length beyond the end",
         bytesOf(std::string("KYAR\0\0\0\0\x0c\0\0\0\0\1\0\0xyz", 19)), "kyar: premature EOF"},
        {"packed directory cut", std::vector<char>(valid.begin(), valid.end() - 10),
         "kyar: premature EOF"},
        {"packed directory damaged", damagedPacked, "kyar: premature EOF"},
        {"plain directory cut inside a record",
         std::vector<char>(validPlain.begin(), validPlain.begin() + 8 + 10), "kyar: premature EOF"},
        {"plain directory cut inside a name",
         std::vector<char>(plainOneRecord.begin(), plainOneRecord.end() - 1),
         "kyar: premature EOF"},
        {"fewer records than counted", plainMissingRecord, "kyar: premature EOF"},
        {"name too long", plainArchiveWithNameLength(4097), "kyar: absurdly long filename"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (Holder holder : allHolders) {
            SCOPED_TRACE(holder);
            // The reason must not depend on the way the bytes are held.
            EXPECT_EQ(constructionError(holder, c.bytes), c.error);
        }
    }
}

TEST(Archive, ZeroLengthInput) {
    // Empty memory and an empty file fail as too short for the magic, while a handed-over buffer
    // that is empty or null has a message of its own.
    EXPECT_EQ(constructionError(Holder::Memory, {}), "kyar: not an archive");
    EXPECT_EQ(constructionError(Holder::HostFile, {}), "kyar: not an archive");
    EXPECT_EQ(constructionError(Holder::Buffer, {}), "kyar: empty buffer");
    try {
        // Braces, because with parentheses this line would declare a function.
        Kyar::Archive archive{std::unique_ptr<std::vector<char>>()};
        FAIL() << "a null buffer was accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "kyar: empty buffer");
    }
    try {
        // The length claims 100 bytes, so the pointer itself has to be checked before the magic is
        // read.
        Kyar::Archive archive(nullptr, 100);
        FAIL() << "null memory was accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "kyar: not an archive");
    }
}

TEST(Archive, HandedOverBufferIsTaken) {
    auto buffer = std::make_unique<std::vector<char>>(pack(sampleFiles(), DirectoryLayout::Plain));
    Kyar::Archive archive(std::move(buffer));
    // The constructor takes the ownership, which leaves the caller's pointer null.
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(readEntry(archive, "tiny"), "x");
}

TEST(Archive, UnopenableFiles) {
    ScratchDirectory dir;
    // On POSIX systems a directory can be opened for reading, so the archive has to turn it down
    // itself, with the same message as for a missing file.
    std::filesystem::create_directory(dir.file("folder"));
    for (const std::string& path : {dir.file("missing.ky"), dir.file("folder"), std::string()}) {
        SCOPED_TRACE(path);
        try {
            Kyar::Archive archive(path.c_str());
            FAIL() << "opened";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "kyar: failed to open file");
        }
    }
    try {
        // The cast picks the constructor that takes a path, since a bare nullptr could also become
        // the buffer pointer.
        Kyar::Archive archive(static_cast<const char*>(nullptr));
        FAIL() << "opened a null path";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "kyar: failed to open file");
    }
}

TEST(Archive, DamagedEntriesReadAsFailures) {
    const std::string content = text(5000);
    const std::vector<char> zlib =
        Kyar::deflateBytes(content.data(), content.size(), EntryEncoding::Zlib);
    std::string stored(zlib.begin(), zlib.end());
    // The reader derives the scrambling from the unpacked size in the record, so the 5000 here has
    // to agree with the record below.
    Kyar::Swizzle::scramble(stored.data(), stored.size(), Kyar::Swizzle::baseFor(5000));
    std::string flipped = stored;
    flipped[flipped.size() / 2] ^= 0x21;
    std::string shortStream = stored; // announced longer than it inflates
    // Scrambled anew for 6000, so that the reader restores the stream rightly and fails only
    // because it inflates to 5000 bytes and not to the 6000 announced.
    Kyar::Swizzle::unscramble(shortStream.data(), shortStream.size(), Kyar::Swizzle::baseFor(5000));
    Kyar::Swizzle::scramble(shortStream.data(), shortStream.size(), Kyar::Swizzle::baseFor(6000));

    const auto z = static_cast<std::uint32_t>(stored.size());
    // Three streams of z bytes follow the 12 bytes of header, at 12, 12 + z and 12 + 2 * z.
    const std::uint32_t dataEnd = 12 + 3 * z;
    const std::string data = stored + flipped + shortStream;
    struct Case {
        Kyar::DirectoryRecord record;
        bool opens; // a stream is handed out (its reading fails later)
    };
    // In 32 bits 0xFFFFFFF0 + 0x20 would wrap to 16 and 12 + 0xFFFFFFFF to 11, both inside the
    // archive, so the range check must not add that way. An unpacked size may be at most 1032
    // times the packed one plus 1024: for z = 100 that is 104224, and one more is refused at
    // opening. The last record just meets the limit and opens, but its stream does not give that
    // size, so reading it fails.
    const Case cases[] = {
        {{12, z, 5000, "intact"}, true},
        {{12 + z, z, 5000, "flipped byte"}, true},
        {{12 + 2 * z, z, 6000, "shorter than announced"}, true},
        {{dataEnd + 1000, 10, 0, "starts beyond the end"}, false},
        {{dataEnd - 5, 100000, 0, "ends beyond the end"}, false},
        {{0xFFFFFFF0u, 0x20, 0, "offset near 4 GiB"}, false},
        {{12, 0xFFFFFFFFu, 0, "size near 4 GiB"}, false},
        {{12, z, z * 1032 + 1025, "more than zlib can expand"}, false},
        {{12, 5, 0xFFFFFFFFu, "4 GiB unpacked"}, false},
        {{12, z, z * 1032 + 1024, "just within zlib's expansion"}, true},
    };
    std::vector<Kyar::DirectoryRecord> records;
    for (const Case& c : cases) {
        records.push_back(c.record);
    }
    // Entries that cannot be read do not make the archive invalid: it opens, and the intact entry
    // beside them still reads.
    const std::vector<char> bytes = packedArchive(records, data);
    for (Holder holder : allHolders) {
        SCOPED_TRACE(holder);
        ScratchDirectory dir;
        Kyar::Archive archive = openArchive(holder, bytes, dir);
        for (const Case& c : cases) {
            const char* name = c.record.name.c_str();
            SCOPED_TRACE(name);
            EXPECT_EQ(archive.modifiedTime(name), 1);
            EXPECT_EQ(archive.openRead(name, nullptr) != nullptr, c.opens);
            if (c.record.name == "intact") {
                EXPECT_EQ(readEntry(archive, name), content);
            } else {
                // A stream that was handed out but breaks or ends early must give null here, not
                // partial contents.
                EXPECT_EQ(readFile(name, archive), nullptr);
            }
        }
    }
}

TEST(Archive, ShortCompressedEntryReportsItsAnnouncedSize) {
    const std::string content = "shorter than announced";
    std::vector<char> stored =
        Kyar::deflateBytes(content.data(), content.size(), EntryEncoding::Zlib);
    // The text has 22 bytes but is announced as 100, and the scrambling has to follow the
    // announced size.
    Kyar::Swizzle::scramble(stored.data(), stored.size(), Kyar::Swizzle::baseFor(100));
    const std::vector<char> bytes =
        packedArchive({{12, static_cast<std::uint32_t>(stored.size()), 100, "short"}},
                      std::string(stored.begin(), stored.end()));
    Kyar::Archive archive(bytes.data(), bytes.size());
    std::size_t size = 0;
    auto stream = archive.openRead("short", &size);
    ASSERT_TRUE(stream);
    // openRead reports what the directory says, and the stream then simply ends after 22 bytes: a
    // caller has to compare the two to notice.
    EXPECT_EQ(size, 100u);
    EXPECT_EQ(readAll(*stream), content);
}

// --- Prefetching ------------------------------------------------------------------------------

TEST(Archive, PrefetchedEntriesAreServedFromMemory) {
    ScratchDirectory dir;
    const std::vector<char> bytes = pack(sampleFiles(), DirectoryLayout::Packed);
    Kyar::Archive archive = openArchive(Holder::HostFile, bytes, dir);
    archive.prefetch("tiny"); // not enabled yet: nothing happens
    archive.setPrefetch(true);
    archive.prefetch("demo.demo");
    archive.prefetch("music.ogg");
    archive.prefetch("empty.txt");
    // Neither a name the archive lacks nor a null one may disturb the prefetching.
    archive.prefetch("missing");
    archive.prefetch(nullptr);
    const Kyar::Archive copy = archive; // shares what was prefetched
    // With the file gone, an entry can be opened only if its contents were read into memory
    // before. This also shows that the archive does not keep the file open, as tiny fails below.
    std::filesystem::remove(dir.file("archive.ky"));

    for (Kyar::Archive* reader : {&archive, const_cast<Kyar::Archive*>(&copy)}) {
        std::size_t size = 0;
        auto stream = reader->openRead("demo.demo", &size);
        ASSERT_TRUE(stream);
        EXPECT_EQ(size, sampleFiles()[0].contents.size());
        EXPECT_EQ(readAll(*stream), sampleFiles()[0].contents);
        EXPECT_EQ(readEntry(*reader, "music.ogg"), sampleFiles()[2].contents);
        EXPECT_EQ(readEntry(*reader, "empty.txt"), "");
        // Not prefetched: the file is gone.
        EXPECT_EQ(reader->openRead("tiny", nullptr), nullptr);
    }
}

TEST(Archive, PrefetchKeepsNothingOfADamagedEntry) {
    const std::string content = "shorter than announced";
    std::vector<char> stored =
        Kyar::deflateBytes(content.data(), content.size(), EntryEncoding::Zlib);
    Kyar::Swizzle::scramble(stored.data(), stored.size(), Kyar::Swizzle::baseFor(100));
    const std::vector<char> bytes =
        packedArchive({{12, static_cast<std::uint32_t>(stored.size()), 100, "short"}},
                      std::string(stored.begin(), stored.end()));
    ScratchDirectory dir;
    Kyar::Archive archive = openArchive(Holder::HostFile, bytes, dir);
    archive.setPrefetch(true);
    archive.prefetch("short");
    std::filesystem::remove(dir.file("archive.ky"));
    // The entry gives 22 of its 100 bytes, so the prefetch drops it, and openRead is left with the
    // file, which has been removed.
    EXPECT_EQ(archive.openRead("short", nullptr), nullptr);
}

TEST(Archive, MemoryArchivesDoNotPrefetch) {
    std::vector<char> bytes = pack(sampleFiles(), DirectoryLayout::Packed);
    Kyar::Archive archive(bytes.data(), bytes.size());
    archive.setPrefetch(true);
    archive.prefetch("tiny");
    // Served from the borrowed bytes, not a copy: a change of them shows.
    std::fill(bytes.begin(), bytes.end(), '\0');
    // Zeroed bytes no longer hold a readable entry; had prefetch kept a copy, the text x would
    // still come back.
    EXPECT_EQ(readFile("tiny", archive), nullptr);
}

// --- Copies -----------------------------------------------------------------------------------

TEST(Archive, CopiesShareTheHandedOverBuffer) {
    auto first = std::make_unique<Kyar::Archive>(
        std::make_unique<std::vector<char>>(pack(sampleFiles(), DirectoryLayout::Packed)));
    Kyar::Archive copy(*first);
    const std::vector<char> otherBytes =
        pack({{"other", "o", EntryEncoding::Stored}}, DirectoryLayout::Plain);
    Kyar::Archive assigned(otherBytes.data(), otherBytes.size());
    assigned = *first;
    // Destroying the first archive must not free the buffer, which both copies still read from.
    first.reset();
    EXPECT_EQ(readEntry(copy, "demo.demo"), sampleFiles()[0].contents);
    EXPECT_EQ(readEntry(assigned, "tiny"), "x");
    // The assignment replaced the archive over otherBytes, so its entry is no longer found.
    EXPECT_EQ(assigned.openRead("other", nullptr), nullptr);
}

TEST(Archive, SwapExchangesArchives) {
    const std::vector<char> a =
        pack({{"a", "first", EntryEncoding::Zlib}}, DirectoryLayout::Packed);
    const std::vector<char> b =
        pack({{"b", "second", EntryEncoding::Stored}}, DirectoryLayout::Plain);
    Kyar::Archive first(a.data(), a.size());
    Kyar::Archive second(b.data(), b.size());
    // Unqualified, so that the swap that belongs to the archive is found through the argument
    // types. One archive is packed and the other plain, and the layouts must not get in the way.
    swap(first, second);
    EXPECT_EQ(first.listNames(), std::vector<std::string>{"b"});
    EXPECT_EQ(readEntry(first, "b"), "second");
    EXPECT_EQ(readEntry(second, "a"), "first");
}

TEST(Archive, StreamsOutliveFileArchives) {
    ScratchDirectory dir;
    const std::vector<char> bytes = pack(sampleFiles(), DirectoryLayout::Packed);
    auto archive = std::make_unique<Kyar::Archive>(openArchive(Holder::HostFile, bytes, dir));
    auto stream = archive->openRead("noise.bin", nullptr);
    // The archive goes before the first read, so the stream has to hold whatever it needs of the
    // file by itself.
    archive.reset();
    ASSERT_TRUE(stream);
    EXPECT_EQ(readAll(*stream), sampleFiles()[5].contents);
}

// --- Writer -----------------------------------------------------------------------------------

TEST(ArchiveWriter, WritesTheRequestedStreamKinds) {
    const std::string content = text(1000);
    const auto zlib = Kyar::deflateBytes(content.data(), content.size(), EntryEncoding::Zlib);
    const auto gzip = Kyar::deflateBytes(content.data(), content.size(), EntryEncoding::Gzip);
    ASSERT_GE(zlib.size(), 2u);
    ASSERT_GE(gzip.size(), 2u);
    // The low four bits of a zlib stream's first byte name the method. Its first two bytes, read
    // as one big-endian number, are a multiple of 31: 0x789C is 30876 = 31 * 996.
    EXPECT_EQ(static_cast<unsigned char>(zlib[0]) & 0x0F, 8); // deflate method
    EXPECT_EQ(
        (static_cast<unsigned char>(zlib[0]) * 256 + static_cast<unsigned char>(zlib[1])) % 31, 0);
    // A gzip stream starts with these two bytes instead.
    EXPECT_EQ(static_cast<unsigned char>(gzip[0]), 0x1F);
    EXPECT_EQ(static_cast<unsigned char>(gzip[1]), 0x8B);
}

TEST(ArchiveWriter, RejectsNamesTheReaderWouldRefuse) {
    Kyar::ArchiveWriter writer;
    // The limit is the one the reader keeps, 4096: a longer name is refused while writing, before
    // it can make an archive that the constructor rejects as a whole.
    EXPECT_THROW(writer.add(std::string(4097, 'a'), "x", 1, EntryEncoding::Stored),
                 std::invalid_argument);
    EXPECT_NO_THROW(writer.add(std::string(4096, 'a'), "x", 1, EntryEncoding::Stored));
}

} // namespace

} // namespace archive_test
