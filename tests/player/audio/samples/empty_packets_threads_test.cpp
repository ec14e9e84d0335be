// Music with a long stretch of empty packets, which the decoder goes through inside one read: the
// reader of the music decoded ahead (an audio device's callback) never waits for that read. The
// music is streamed through a file system that holds the decoder inside the stretch until the test
// lets it go, so the reads the reader makes meanwhile are known to find the decoder busy.

#include "player/audio/samples/music_read_ahead.h"

#include "base/direct_file_system.h"
#include "tests/player/audio/music_fixtures.h"
#include "tests/player/audio/vorbis_setup_editing.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <mutex>
#include <streambuf>
#include <string>
#include <vector>

namespace empty_packets_threads_test {

namespace {

using MusicTest::Pcm;

// Holds readers of bytes at or beyond an offset until it opens.
class Gate {
public:
    void close(std::size_t at) {
        std::lock_guard<std::mutex> lock(mutex_);
        at_ = at;
        open_ = false;
    }
    void open() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    // Whether a reader is held now.
    bool holding() {
        std::lock_guard<std::mutex> lock(mutex_);
        return held_;
    }
    // Waits while byte at is held; returns the end of the bytes that may be read from at now.
    std::size_t pass(std::size_t at, std::size_t end) {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!open_ && at >= at_) {
            held_ = true;
            changed_.wait(lock);
        }
        held_ = false;
        return open_ || end <= at_ ? end : at_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t at_ = 0;
    bool open_ = true;
    bool held_ = false;
};

// The bytes as a stream that reads through the gate, a kilobyte at a time, and seeks anywhere.
class GatedBuffer : public std::streambuf {
public:
    GatedBuffer(const std::string& bytes, Gate& gate)
        : base_(const_cast<char*>(bytes.data())), size_(bytes.size()), gate_(gate) {
        setg(base_, base_, base_);
    }

protected:
    int_type underflow() override {
        const auto at = static_cast<std::size_t>(gptr() - eback());
        if (at >= size_)
            return traits_type::eof();
        const std::size_t end = gate_.pass(at, std::min(size_, at + 1024));
        setg(base_, base_ + at, base_ + end);
        return traits_type::to_int_type(*gptr());
    }
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir,
                     std::ios_base::openmode) override {
        const auto from = dir == std::ios_base::beg   ? 0
                          : dir == std::ios_base::cur ? gptr() - eback()
                                                      : static_cast<off_type>(size_);
        const off_type to = from + offset;
        if (to < 0 || to > static_cast<off_type>(size_))
            return pos_type(off_type(-1));
        setg(base_, base_ + to, base_ + to);
        return pos_type(to);
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }

private:
    char* base_;
    std::size_t size_;
    Gate& gate_;
};

class GatedStream : public std::istream {
public:
    GatedStream(const std::string& bytes, Gate& gate)
        : std::istream(nullptr), buffer_(bytes, gate) {
        rdbuf(&buffer_);
    }

private:
    GatedBuffer buffer_;
};

// One file, read through the gate.
class GatedFileSystem : public Kyen::FileSystem {
public:
    GatedFileSystem(std::string bytes, Gate& gate) : bytes_(std::move(bytes)), gate_(gate) {}
    std::unique_ptr<std::istream> openRead(const char*, std::size_t* size) override {
        if (size != nullptr)
            *size = bytes_.size();
        return std::make_unique<GatedStream>(bytes_, gate_);
    }
    std::unique_ptr<std::ostream> openWrite(const char*) override { return nullptr; }
    std::int64_t modifiedTime(const char*) override { return 1; }

private:
    std::string bytes_;
    Gate& gate_;
};

// The Ogg Vorbis data with pages of empty packets (255 a page, granule positions unchanged) put
// after its page at index; returns where they begin and end in first and last.
std::string withEmptyPackets(const std::string& bytes, std::size_t index, std::uint32_t pages,
                             std::size_t& first, std::size_t& last) {
    std::size_t offset = 0;
    std::string out = MusicTest::withPagesEdited(bytes, [&](MusicTest::EditedPage& page) {
        if (page.index > index) {
            MusicTest::setPageNumber(page.header, MusicTest::pageNumber(page.header) + pages);
            return;
        }
        offset += page.header.size() + page.body.size();
        if (page.index < index)
            return;
        int serial = 0;
        for (int i = 3; i >= 0; --i)
            serial = serial << 8 | static_cast<unsigned char>(page.header[14 + std::size_t(i)]);
        for (std::uint32_t i = 1; i <= pages; ++i) {
            std::string empty = MusicTest::makePage(
                serial, static_cast<int>(MusicTest::pageNumber(page.header) + i), false,
                std::vector<unsigned char>(255, 0), "");
            std::copy(page.header.begin() + 6, page.header.begin() + 14, empty.begin() + 6);
            page.after += MusicTest::withChecksum(empty, "");
        }
    });
    first = offset;
    last = offset + pages * (27 + 255);
    return out;
}

TEST(EmptyPackets, TheReaderNeverWaitsForTheDecoderGoingThroughThem) {
    ScratchDirectory dir;
    const std::string ogg = MusicTest::makeOgg(dir, MusicTest::stereoSweep);
    const std::string plain = MusicTest::fileContents(ogg);
    // 255,000 empty packets after the page that ends about 2.5 s into the 4 s.
    const std::vector<MusicTest::Page> pages = MusicTest::pagesOf(plain);
    std::size_t index = 0;
    while (pages[index].granule < 110000)
        ++index;
    std::size_t first = 0;
    std::size_t last = 0;
    const std::string bytes = withEmptyPackets(plain, index, 1000, first, last);
    dir.write("empty.ogg", bytes);

    Kyen::DirectFileSystem files;
    const auto decoded = [&](const std::string& path) {
        Kyed::MusicSampleSource whole(Kyed::VorbisDecoder::open(path.c_str(), true, files));
        return MusicTest::readSource(whole);
    };
    const Pcm expected = decoded(dir.file("empty.ogg"));
    const Pcm plainPcm = decoded(ogg);
    ASSERT_GE(expected.size(), plainPcm.size());
    EXPECT_TRUE(std::equal(plainPcm.begin(), plainPcm.end(), expected.begin()))
        << "the empty packets add nothing in the music";

    Gate gate;
    GatedFileSystem gated(bytes, gate);
    Kyed::VorbisDecoder decoder = Kyed::VorbisDecoder::open("empty.ogg", false, gated);
    ASSERT_FALSE(decoder.decodesFromMemory());
    EXPECT_EQ(decoder.damage(), "");
    // From here on, the decoder stops in the middle of the empty packets.
    gate.close((first + last) / 2);
    constexpr std::size_t deviceFrames = 2048;
    Kyed::MusicReadAhead music(Kyed::MusicSampleSource(std::move(decoder)), deviceFrames);
    Pcm heard;
    Pcm buffer(deviceFrames * 2);
    const auto read = [&] {
        const std::size_t got = music.read(buffer.data(), deviceFrames);
        heard.insert(heard.end(), buffer.begin(), buffer.begin() + long(got * 2));
        return got;
    };
    // Played as it is decoded until the decoder is held inside the empty packets.
    while (!gate.holding()) {
        ASSERT_TRUE(
            MusicTest::waitUntil([&] { return gate.holding() || music.canRead(deviceFrames); },
                                 std::chrono::seconds(30)));
        if (!gate.holding()) {
            ASSERT_EQ(read(), deviceFrames);
        }
    }
    // Every read while it is held gets what is ready and then nothing, at once: the frames the
    // music had decoded ahead, then reads short of them (the device plays silence).
    const std::size_t before = heard.size() / 2;
    std::size_t reads = 0;
    std::size_t emptyReads = 0;
    std::size_t missed = 0;
    std::size_t heardUntilShort = 0;
    while (emptyReads < 4) {
        const std::size_t got = read();
        ++reads;
        emptyReads += got == 0 ? 1 : 0;
        if (got < deviceFrames && missed == 0)
            heardUntilShort = heard.size() / 2;
        missed += deviceFrames - got;
    }
    EXPECT_TRUE(gate.holding()) << "the decoder was inside the empty packets all along";
    EXPECT_GT(heard.size() / 2, before) << "the frames decoded ahead played meanwhile";
    EXPECT_GE(reads, 5u);
    gate.open();
    // Then the music goes on in step: the frames missed are dropped, the rest plays.
    for (;;) {
        ASSERT_TRUE(MusicTest::waitUntil([&] { return music.canRead(deviceFrames); },
                                         std::chrono::seconds(30)));
        if (read() < deviceFrames)
            break;
    }
    ASSERT_EQ(heard.size() / 2 + missed, expected.size() / 2);
    EXPECT_TRUE(
        std::equal(heard.begin(), heard.begin() + long(heardUntilShort * 2), expected.begin()));
    EXPECT_TRUE(std::equal(heard.begin() + long(heardUntilShort * 2), heard.end(),
                           expected.begin() + long((heardUntilShort + missed) * 2)));
}

} // namespace

} // namespace empty_packets_threads_test
