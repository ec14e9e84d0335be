/*
 * Writes sound tracks to WAV files and checks them byte by byte: the header's fields, where the
 * music falls among the silence, the order of the channels, and the errors. Small music sources
 * with predictable samples are passed to writeSoundTrack, which fills a WavFileWriter; finish is
 * called before a file is read back, so the checks see the completed header and data. The tests
 * share no state, and those that keep a file put it in a scratch directory of their own. The full
 * disk and the longest track are tried on device files instead.
 */
#include "player/audio/samples/speaker_order.h"
#include "player/capture/sound_track.h"
#include "player/capture/wav_file_writer.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace sound_track_test {

namespace {

// Music of frameCount stereo frames whose samples count up from 1 (left) and down from -1
// (right), read in pieces of at most piece frames, as a sample source gives them.
class CountingMusic {
public:
    CountingMusic(std::size_t frameCount, std::size_t piece) : frames_(frameCount), piece_(piece) {}
    int rate() const { return 1000; }
    int channels() const { return 2; }
    // At 1000 frames a second a millisecond is one frame, so the time serves directly as the
    // frame's index. A position past the end is allowed: read then returns 0.
    void seekMs(std::uint64_t ms) { next_ = static_cast<std::size_t>(ms); }
    // Gives fewer frames than asked for when piece_ or the music's end comes first, so a caller
    // has to go on reading until it gets 0. With 3000 frames and a piece of 1000, a request for
    // 4096 from the start yields 1000.
    std::size_t read(std::int16_t* frames, std::size_t count) {
        std::size_t done = 0;
        for (; done < count && done < piece_ && next_ < frames_; ++done, ++next_) {
            frames[2 * done] = static_cast<std::int16_t>(next_ + 1);
            frames[2 * done + 1] = static_cast<std::int16_t>(-static_cast<int>(next_) - 1);
        }
        return done;
    }

private:
    std::size_t frames_;
    std::size_t piece_;
    std::size_t next_ = 7; // a source not at its start is moved there
};

// A file that cannot be opened gives an empty string, which the size checks then report.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a shell command writes on its standard output.
std::string commandOutput(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        // Reads until fread returns 0, so output longer than the buffer arrives in several pieces.
        // A command that fails to start leaves the string empty; its exit status is not looked at.
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, got);
        ::pclose(pipe);
    }
    return output;
}

std::uint32_t littleEndian(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    // Goes from the highest byte down: E8 03 00 00 gives 0x3E8, which is 1000. The cast to
    // unsigned char keeps a byte of 0x80 or more from being sign-extended over the bytes already
    // gathered.
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

struct TrackCase {
    const char* name;
    std::size_t musicFrames;
    std::size_t piece;
    std::uint64_t startMs; // 1 frame a millisecond
    // The number of frames written to the file; for a part, the part's own length and not that of
    // the whole track.
    std::uint64_t trackFrames;
    std::uint64_t firstFrame = 0; // a part of the track: its frames from this one on
};

// The small pieces (333, 700, 1000) force many short reads, while 4096 does not divide the lengths
// either. Some parts cross an edge of the music: the one from frame 1000 with music at 1500 opens
// with 500 silent frames, and the one from 9000 ends with 500, as its music stops at frame 11500.
const TrackCase trackCases[] = {
    {"music as long as the track", 10000, 4096, 0, 10000},
    {"music shorter: silence after it", 3000, 1000, 0, 5000},
    {"music longer: cut at the track's end", 9000, 700, 0, 5000},
    {"music starting later: silence before it", 3000, 333, 1500, 6000},
    {"music starting after the track's end", 3000, 4096, 8000, 5000},
    {"no sound at all", 0, 4096, 0, 1234},
    {"a part inside the music", 10000, 700, 0, 3000, 2500},
    {"a part inside music starting later", 10000, 4096, 1500, 3000, 9000},
    {"a part from before the music's start", 3000, 333, 1500, 3000, 1000},
    {"a part from the music's start", 3000, 1000, 1500, 2000, 1500},
    {"a part after the music's end", 3000, 4096, 0, 2000, 5000},
};

TEST(SoundTrack, MusicAtItsStartWithSilenceAroundAndTheTracksLengthAlsoInAPart) {
    for (const TrackCase& c : trackCases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory dir;
        CountingMusic music(c.musicFrames, c.piece);
        Kyed::WavFileWriter wav(dir.file("track.wav"), 1000, 2);
        Kyed::writeSoundTrack(music, c.startMs, c.trackFrames, wav, c.firstFrame);
        wav.finish();

        const std::string bytes = fileBytes(dir.file("track.wav"));
        // 44 bytes of header, then 4 bytes for each frame of two 16-bit samples. An ASSERT,
        // because the reads below index into the bytes and would run past the end of a shorter
        // file.
        ASSERT_EQ(bytes.size(), 44 + c.trackFrames * 4);
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        // The RIFF size leaves out the 8 bytes of the tag and of the size itself, hence 36 and not
        // 44.
        EXPECT_EQ(littleEndian(bytes, 4, 4), 36 + c.trackFrames * 4);
        EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(littleEndian(bytes, 20, 2), 1u);    // PCM
        EXPECT_EQ(littleEndian(bytes, 22, 2), 2u);    // channels
        EXPECT_EQ(littleEndian(bytes, 24, 4), 1000u); // rate
        EXPECT_EQ(littleEndian(bytes, 28, 4), 4000u); // bytes a second
        EXPECT_EQ(littleEndian(bytes, 32, 2), 4u);    // bytes a frame
        EXPECT_EQ(littleEndian(bytes, 34, 2), 16u);
        EXPECT_EQ(bytes.substr(36, 4), "data");
        EXPECT_EQ(littleEndian(bytes, 40, 4), c.trackFrames * 4);

        // Mismatches are counted, so a shifted track gives one failure and not thousands.
        std::size_t wrong = 0;
        for (std::uint64_t f = 0; f < c.trackFrames; ++f) {
            std::int16_t left = 0;
            std::int16_t right = 0;
            std::memcpy(&left, bytes.data() + 44 + f * 4, 2);
            std::memcpy(&right, bytes.data() + 46 + f * 4, 2);
            const std::uint64_t g = c.firstFrame + f; // the frame of the whole track
            // The first comparison has to come first: the subtraction is unsigned and would wrap
            // for a frame before the music's start.
            const bool inMusic = g >= c.startMs && g - c.startMs < c.musicFrames;
            // The music's first sample is 1 and not 0, so it can be told from silence. In the part
            // from frame 1000 with music at 1500, f = 499 expects 0 and f = 500 expects 1.
            const int expected = inMusic ? static_cast<int>(g - c.startMs + 1) : 0;
            wrong += left != expected || right != -expected;
        }
        EXPECT_EQ(wrong, 0u);
    }
}

// Music of 3 to 8 channels in the Vorbis order: the track holds its channels in WAVE's order, the
// header says WAVE_FORMAT_EXTENSIBLE with the speakers' mask, and ffmpeg reads the layout from it.
TEST(WavFileWriter, MoreThanTwoChannelsGoInWaveOrderWithTheirSpeakersNamed) {
    // Music whose every sample is its channel's number.
    class ChannelNumbers {
    public:
        explicit ChannelNumbers(int channels) : channels_(channels) {}
        int rate() const { return 1000; }
        int channels() const { return channels_; }
        void seekMs(std::uint64_t) {}
        std::size_t read(std::int16_t* frames, std::size_t count) {
            // Samples are interleaved, so the index modulo the channel count is the channel. All
            // frames are alike, which is why seeking does nothing, and the source never runs out:
            // the track's length alone ends the writing.
            for (std::size_t i = 0; i < count * std::size_t(channels_); ++i)
                frames[i] = static_cast<std::int16_t>(i % std::size_t(channels_));
            return count;
        }

    private:
        int channels_;
    };
    const struct {
        int channels;
        const char* layout;             // as ffprobe names it
        // For 5.1, {0, 2, 1, 5, 3, 4} says that the WAV's second channel, front right, comes from
        // music channel 2, and its fourth, the low-frequency one, from music channel 5, where
        // Vorbis puts it last.
        std::vector<std::int16_t> wave; // the music channel of each WAV channel
    } cases[] = {
        {3, "3.0", {0, 2, 1}},
        {4, "quad", {0, 1, 2, 3}},
        {5, "5.0", {0, 2, 1, 3, 4}},
        {6, "5.1", {0, 2, 1, 5, 3, 4}},
        {7, "6.1", {0, 2, 1, 6, 5, 3, 4}},
        {8, "7.1", {0, 2, 1, 7, 5, 6, 3, 4}},
    };
    ScratchDirectory dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channels);
        ChannelNumbers music(c.channels);
        // The same object orders the samples and supplies the header's mask; taken from different
        // ones, the speakers named could disagree with the data.
        const Kyed::OutputChannels speakers = Kyed::OutputChannels::wave(std::uint32_t(c.channels));
        Kyed::ReorderedMusic<ChannelNumbers> ordered(music, speakers);
        const std::string path = dir.file("track" + std::to_string(c.channels) + ".wav");
        Kyed::WavFileWriter wav(path, 1000, speakers.channels(), speakers.waveMask());
        Kyed::writeSoundTrack(ordered, 0, 10, wav);
        wav.finish();

        const std::string bytes = fileBytes(path);
        const std::size_t frameBytes = 2 * std::size_t(c.channels);
        // The extensible format chunk holds 40 bytes where the plain one holds 16, so the data
        // starts at 68 and not 44.
        ASSERT_EQ(bytes.size(), 68 + 10 * frameBytes);
        EXPECT_EQ(littleEndian(bytes, 4, 4), 60 + 10 * frameBytes);
        EXPECT_EQ(littleEndian(bytes, 16, 4), 40u);     // the format's size
        EXPECT_EQ(littleEndian(bytes, 20, 2), 0xFFFEu); // WAVE_FORMAT_EXTENSIBLE
        EXPECT_EQ(littleEndian(bytes, 22, 2), std::uint32_t(c.channels));
        EXPECT_EQ(littleEndian(bytes, 32, 2), frameBytes);
        EXPECT_EQ(littleEndian(bytes, 40, 4), speakers.waveMask());
        EXPECT_EQ(bytes.substr(60, 4), "data");
        EXPECT_EQ(littleEndian(bytes, 64, 4), 10 * frameBytes);
        // One frame is enough to show the order, since each sample names the music channel it came
        // from.
        std::vector<std::int16_t> first(std::size_t(c.channels));
        std::memcpy(first.data(), bytes.data() + 68, frameBytes);
        EXPECT_EQ(first, c.wave);
        // Needs ffprobe on the path: without it the output is empty and the comparison fails.
        EXPECT_EQ(commandOutput("ffprobe -v error -show_entries stream=channel_layout -of "
                                "csv=p=0 '" +
                                path + "'"),
                  std::string(c.layout) + "\n");
    }
}

TEST(WavFileWriter, AFileThatCannotBeMadeIsNamedInTheError) {
    ScratchDirectory dir;
    // The parent folders do not exist, so opening fails in the constructor, before any sound is
    // written.
    const std::string path = dir.file("no/such/folder/track.wav");
    try {
        Kyed::WavFileWriter wav(path, 44100, 2);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  path + ": cannot be written: No such file or directory");
    }
}

TEST(WavFileWriter, AFullDiskIsAnError) {
    // On Linux /dev/full opens normally but refuses written data for want of space. The
    // constructor therefore stands outside the expectation, and the error may come from write or,
    // if data was still buffered, from finish.
    Kyed::WavFileWriter wav("/dev/full", 44100, 2);
    const std::vector<std::int16_t> frames(2 * 65536, 1);
    EXPECT_THROW(
        {
            wav.write(frames.data(), 65536);
            wav.finish();
        },
        std::runtime_error);
}

// The sizes in a WAV header are 32-bit, the file's size after its first 8 bytes among them: the
// data may fill it up to 36 bytes short of 4 GiB. Written to /dev/null, which keeps nothing.
TEST(WavFileWriter, TheLongestTrackAWavFileHoldsIsWrittenAndOneSampleMoreIsAnError) {
    constexpr std::uint64_t mostBytes = 0xFFFFFFFFull - 36;
    // The division rounds down to 2147483629 samples, or 4294967258 bytes; with the 36 of the
    // header that is 4294967294, which fits in 32 bits. One more sample makes 4294967296, just too
    // much.
    constexpr std::uint64_t mostFrames = mostBytes / 2; // mono, 16 bits
    // One block of 2^24 silent samples is written again and again, so nearly 4 GiB of data takes
    // only 32 MiB of memory.
    const std::vector<std::int16_t> chunk(std::size_t(1) << 24, 0);
    const auto track = [&](std::uint64_t frames) {
        Kyed::WavFileWriter wav("/dev/null", 44100, 1);
        for (std::uint64_t done = 0; done < frames;) {
            // The last block is cut to what remains, so the total is exact to the sample, as the
            // limit requires.
            const std::size_t count =
                static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), frames - done));
            wav.write(chunk.data(), count);
            done += count;
        }
        wav.finish();
    };
    EXPECT_NO_THROW(track(mostFrames));
    try {
        track(mostFrames + 1);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "/dev/null: is too long for a WAV file");
    }
}

} // namespace

} // namespace sound_track_test
