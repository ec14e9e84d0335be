// The format music plays in and what it takes to play it there: the device's rate and channels
// chosen from the first link, channels mixed by speaker (or averaged beyond eight), rates converted
// in as many steps as they take (no link is passed over, whatever its rate), and music refused in
// one line when it asks more samples a second than the player takes.

#include "player/audio/samples/channel_mix.h"
#include "player/audio/samples/playback_format.h"
#include "player/audio/samples/staged_rate_converter.h"

#include "base/direct_file_system.h"
#include "tests/player/audio/music_fixtures.h"
#include "tests/player/audio/vorbis_setup_editing.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace playback_format_test {

namespace {

using MusicTest::Pcm;

// Everything the source gives from its position.
Pcm readRest(Kyed::MusicSampleSource& source) {
    const std::size_t piece = 4096;
    Pcm all;
    Pcm buffer(piece * static_cast<std::size_t>(source.channels()));
    for (std::size_t got; (got = source.read(buffer.data(), piece)) != 0;)
        all.insert(all.end(), buffer.begin(),
                   buffer.begin() + long(got * std::size_t(source.channels())));
    return all;
}

TEST(PlaybackFormat, KeepsCommonRatesAndTakesOthersToAShortDeviceBuffer) {
    const struct {
        std::int64_t rate;
        std::uint32_t channels;
        Kyed::PlaybackFormat format;
    } table[] = {
        {44100, 2, {44100, 2}},   {48000, 6, {48000, 6}}, {8000, 1, {48000, 1}},
        {11025, 2, {44100, 2}},   {22050, 1, {44100, 1}}, {32000, 2, {48000, 2}},
        {96000, 8, {48000, 8}},   {88200, 2, {44100, 2}}, {768000, 2, {48000, 2}},
        {705600, 2, {44100, 2}},  {1, 1, {48000, 1}},     {100, 9, {48000, 2}},
        {48000, 255, {48000, 2}}, {44100, 8, {44100, 8}},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels));
        const Kyed::PlaybackFormat format = Kyed::playbackFormat(c.rate, c.channels);
        EXPECT_EQ(format, c.format);
        // A device buffer of 8192 frames lasts at most about 190 ms.
        EXPECT_LE(8192.0 / format.rate, 0.19);
    }
}

TEST(ChannelMix, FollowsTheSpeakersOfTheVorbisChannelOrder) {
    Kyed::ChannelMix mix;
    const float pair = 0.70710678f;
    const struct {
        std::uint32_t in, out;
        std::vector<std::vector<float>> gains; // [out][in]
    } table[] = {
        // Stereo on 5.1 (front left, centre, front right, rear left, rear right, LFE): the
        // fronts, nothing in the middle.
        {2, 6, {{1, 0}, {0, 0}, {0, 1}, {0, 0}, {0, 0}, {0, 0}}},
        // Stereo on four (front left, front right, rear left, rear right).
        {2, 4, {{1, 0}, {0, 1}, {0, 0}, {0, 0}}},
        // Three (left, centre, right) on stereo: the centre on both sides, each side scaled to
        // unity gain.
        {3, 2, {{1 / (1 + pair), pair / (1 + pair), 0}, {0, pair / (1 + pair), 1 / (1 + pair)}}},
        // Mono everywhere; everything into one.
        {1, 3, {{1}, {1}, {1}}},
        {4, 1, {{0.25f, 0.25f, 0.25f, 0.25f}}},
        // 5.1 on 7.1: each speaker where it is (the rears of 5.1 on the rears of 7.1).
        {6,
         8,
         {{1, 0, 0, 0, 0, 0},
          {0, 1, 0, 0, 0, 0},
          {0, 0, 1, 0, 0, 0},
          {0, 0, 0, 0, 0, 0},
          {0, 0, 0, 0, 0, 0},
          {0, 0, 0, 1, 0, 0},
          {0, 0, 0, 0, 1, 0},
          {0, 0, 0, 0, 0, 1}}},
        // 7.1 on 5.1: each side speaker with the rear one of its side.
        {8,
         6,
         {{1, 0, 0, 0, 0, 0, 0, 0},
          {0, 1, 0, 0, 0, 0, 0, 0},
          {0, 0, 1, 0, 0, 0, 0, 0},
          {0, 0, 0, 0.5f, 0, 0.5f, 0, 0},
          {0, 0, 0, 0, 0.5f, 0, 0.5f, 0},
          {0, 0, 0, 0, 0, 0, 0, 1}}},
        // 6.1 on 5.1: the sides on the rears of their sides, the rear centre on both rears.
        {7,
         6,
         {{1, 0, 0, 0, 0, 0, 0},
          {0, 1, 0, 0, 0, 0, 0},
          {0, 0, 1, 0, 0, 0, 0},
          {0, 0, 0, 1 / (1 + pair), 0, pair / (1 + pair), 0},
          {0, 0, 0, 0, 1 / (1 + pair), pair / (1 + pair), 0},
          {0, 0, 0, 0, 0, 0, 1}}},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(std::to_string(c.in) + " on " + std::to_string(c.out));
        mix.configure(c.in, c.out);
        for (std::uint32_t out = 0; out < c.out; ++out)
            for (std::uint32_t in = 0; in < c.in; ++in)
                EXPECT_NEAR(mix.gain(out, in), c.gains[out][in], 1e-5) << out << " " << in;
    }
    // Twelve channels on stereo: every channel averaged onto both; full scale does not clip.
    mix.configure(12, 2);
    std::vector<std::int16_t> in(12, 32767);
    in[11] = -32768;
    std::int16_t out[2];
    mix.apply(in.data(), out, 1);
    EXPECT_EQ(out[0], (11 * 32767 - 32768) / 12);
    EXPECT_EQ(out[1], out[0]);
    // 5.1 at full scale on stereo stays within range.
    mix.configure(6, 2);
    const std::int16_t loud[6] = {32767, 32767, 32767, 32767, 32767, 32767};
    mix.apply(loud, out, 1);
    EXPECT_GE(out[0], 32766);
    EXPECT_EQ(out[0], out[1]);
}

// A converter asked for more than libsamplerate's 256 times in one step goes in several.
TEST(StagedRateConverter, ReachesEveryRatioInEqualSteps) {
    struct Feed {
        std::vector<float> samples;
        bool given = false;
        static long next(void* self, float** data) {
            Feed& feed = *static_cast<Feed*>(self);
            if (feed.given)
                return 0;
            feed.given = true;
            *data = feed.samples.data();
            return long(feed.samples.size());
        }
    };
    // The filter: libsamplerate's fastest for links taken down more than four times (768 kHz on
    // 48 kHz), its medium one for the others (32 and 96 kHz on 48 kHz); compared where one step
    // reaches the ratio.
    const int medium = SRC_SINC_MEDIUM_QUALITY;
    const int fastest = SRC_SINC_FASTEST;
    const struct {
        double ratio;
        int stages;
        int filter;
    } table[] = {{1.5, 1, medium},   {0.5, 1, medium},          {1.0 / 16, 1, fastest},
                 {256, 1, medium},   {480, 2, medium},          {1.0 / 300, 2, fastest},
                 {48000, 2, medium}, {1.0 / 768000, 3, fastest}};
    for (const auto& c : table) {
        SCOPED_TRACE(c.ratio);
        Feed feed;
        // Some thousand frames out, or some hundred from a large reduction (the last ratio's
        // steps are only counted).
        feed.samples.resize(c.ratio < 1 ? std::size_t(std::min(200 / c.ratio, 1e5))
                                        : std::size_t(std::max(4.0, 20000 / c.ratio)));
        for (std::size_t i = 0; i < feed.samples.size(); ++i)
            feed.samples[i] = float(std::sin(double(i) * 0.001));
        Kyed::StagedRateConverter converter(1, 4096, Feed::next, &feed);
        ASSERT_TRUE(converter.start(c.ratio));
        EXPECT_EQ(converter.stages(), c.stages);
        std::vector<float> out(4096);
        std::vector<float> staged;
        for (long got; (got = converter.read(out.data(), 4096)) > 0;)
            staged.insert(staged.end(), out.begin(), out.begin() + got);
        if (c.stages < 3) {
            EXPECT_NEAR(double(staged.size()), double(feed.samples.size()) * c.ratio,
                        4 + 0.001 * double(feed.samples.size()) * c.ratio);
        }
        if (c.stages != 1)
            continue;
        // In one step: what libsamplerate's filter makes of the same frames, sample for sample.
        int error = 0;
        SRC_STATE* direct = src_callback_new(Feed::next, c.filter, 1, &error, &feed);
        ASSERT_NE(direct, nullptr);
        src_set_ratio(direct, c.ratio);
        feed.given = false;
        std::vector<float> alone;
        for (long got; (got = src_callback_read(direct, c.ratio, 4096, out.data())) > 0;)
            alone.insert(alone.end(), out.begin(), out.begin() + got);
        src_delete(direct);
        EXPECT_EQ(staged, alone);
    }
}

class PlaybackSamples : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& bytes) {
        dir.write(name, bytes);
        return dir.file(name);
    }
    Kyed::MusicSampleSource open(const std::string& path) {
        return Kyed::playbackSamples(Kyed::VorbisDecoder::open(path.c_str(), true, files));
    }

    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
};

// Music of more than eight channels plays on stereo, each side the average of every channel.
TEST_F(PlaybackSamples, MusicOfManyChannelsPlaysAveragedOnStereo) {
    const std::string ogg = MusicTest::makeOgg(
        dir, {"twelve.ogg", 44100, 12, 500,
              "sine 100 sine 200 sine 300 sine 400 sine 500 sine 600 sine 700 sine 800 sine 900 "
              "sine 1000 sine 1100 sine 1200 vol 0.5"});
    Kyed::VorbisDecoder decoder = Kyed::VorbisDecoder::open(ogg.c_str(), true, files);
    const Pcm decoded = MusicTest::decodeRest(decoder);
    Kyed::MusicSampleSource source = open(ogg);
    EXPECT_EQ(source.rate(), 44100);
    EXPECT_EQ(source.channels(), 2);
    const Pcm played = readRest(source);
    ASSERT_EQ(played.size() * 6, decoded.size());
    for (std::size_t frame = 0; frame < played.size() / 2; ++frame) {
        std::int32_t sum = 0;
        for (std::size_t channel = 0; channel < 12; ++channel)
            sum += decoded[frame * 12 + channel];
        ASSERT_EQ(played[2 * frame], sum / 12) << frame;
        ASSERT_EQ(played[2 * frame + 1], sum / 12) << frame;
    }
}

// A chain of a 5.1 link then a stereo one, played on the 5.1 device the first link opens: the
// stereo link's left and right play on the front left and right speakers (channels 0 and 2), and
// no other channel sounds.
TEST_F(PlaybackSamples, AStereoLinkPlaysOnTheFrontSpeakersOfMoreChannels) {
    const std::string first = MusicTest::makeOgg(
        dir, {"six.ogg", 44100, 6, 1000, "sine 100 sine 200 sine 300 sine 400 sine 500 sine 600"},
        201);
    const std::string second =
        MusicTest::makeOgg(dir, {"two.ogg", 44100, 2, 2000, "sine 441 sine 882 vol 0.5"}, 202);
    Kyed::MusicSampleSource source =
        open(write("chain.ogg", MusicTest::fileContents(first) + MusicTest::fileContents(second)));
    EXPECT_EQ(source.channels(), 6);
    const Pcm played = readRest(source);
    ASSERT_NEAR(double(played.size() / 6), 3.0 * 44100, 0.01 * 44100);
    const std::size_t from = 44100 * 3 / 2, to = 44100 * 5 / 2; // a second inside the stereo link
    EXPECT_NEAR(MusicTest::upwardCrossings(played, 6, from, to, 0), 441, 2);
    EXPECT_NEAR(MusicTest::upwardCrossings(played, 6, from, to, 2), 882, 2);
    for (int channel : {1, 3, 4, 5}) {
        bool silent = true;
        for (std::size_t frame = from; frame < to; ++frame)
            silent = silent && played[frame * 6 + std::size_t(channel)] == 0;
        EXPECT_TRUE(silent) << "channel " << channel;
    }
}

// A chain of a 5.0 link then a 5.1 link, played on the five channels the first link opens: each
// speaker of the later link plays on its own, and its low-frequency channel, which the device
// lacks, on the centre beside the centre's own sound (each at half gain).
TEST_F(PlaybackSamples, ALaterLinksLowFrequencyChannelPlaysOnTheCentre) {
    const std::string five = MusicTest::makeChannelTones(dir, "five.ogg", 5, 500);
    const std::string six = MusicTest::makeChannelTones(dir, "six.ogg", 6, 1000);
    Kyed::MusicSampleSource source =
        open(write("chain.ogg", MusicTest::fileContents(five) +
                                    MusicTest::withSerial(MusicTest::fileContents(six), 99)));
    ASSERT_EQ(source.channels(), 5);
    const Pcm played = readRest(source);
    ASSERT_NEAR(double(played.size() / 5), 1.5 * 44100, 0.01 * 44100);
    // Most of the later link's second.
    const Pcm later(played.begin() + 5 * 44100 * 6 / 10, played.begin() + 5 * 44100 * 14 / 10);
    // The tones of the later link's channels (front left, centre, front right, rear left, rear
    // right, low frequency) that each device channel plays.
    const std::vector<std::vector<int>> heard = {{0}, {1, 5}, {2}, {3}, {4}};
    double loudest = 0.0;
    for (int out = 0; out < 5; ++out)
        for (int tone = 0; tone < 6; ++tone)
            loudest = std::max(loudest, MusicTest::tonePower(
                                            later, 5, out, MusicTest::channelTone(tone, 6), 44100));
    for (int out = 0; out < 5; ++out) {
        std::vector<int> tones;
        for (int tone = 0; tone < 6; ++tone) {
            const double power =
                MusicTest::tonePower(later, 5, out, MusicTest::channelTone(tone, 6), 44100);
            if (power > loudest / 100.0)
                tones.push_back(tone);
        }
        EXPECT_EQ(tones, heard[std::size_t(out)]) << "device channel " << out;
    }
}

// Links at rates far from the device's (here 768 kHz, the most a source gives, and 100 Hz, 480
// times below 48 kHz) play converted at their own speed, and the links after them in their place.
TEST_F(PlaybackSamples, LinksOfExtremeRatesPlayAtTheirOwnSpeed) {
    const std::string sine =
        MusicTest::fileContents(MusicTest::makeOgg(dir, {"sine.ogg", 48000, 1, 1000, "sine 441"}));
    const std::string blip = MusicTest::fileContents(MusicTest::makeOgg(dir, MusicTest::blip));
    const std::string fast = MusicTest::withRate(
        MusicTest::fileContents(MusicTest::makeOgg(dir, {"fast.ogg", 48000, 2, 2000, "sine 100"})),
        768000);
    {
        SCOPED_TRACE("768 kHz: two seconds of samples play in an eighth of a second");
        Kyed::MusicSampleSource source = open(write("fast768.ogg", fast));
        EXPECT_EQ(source.rate(), 48000);
        EXPECT_EQ(source.lengthMs(), 125u);
        const Pcm played = readRest(source);
        EXPECT_NEAR(double(played.size() / 2), 6000.0, 8.0);
        // 100 Hz at 48 kHz becomes 1600 Hz: 200 periods in the eighth of a second.
        EXPECT_NEAR(MusicTest::upwardCrossings(played, 2, 0, played.size() / 2), 200, 2);
        // At exactly 768 kHz out, the samples pass through as decoded.
        Kyed::MusicSampleSource native(
            Kyed::VorbisDecoder::open(dir.file("fast768.ogg").c_str(), true, files), 768000, 2);
        EXPECT_EQ(readRest(native).size(), 2u * 96000);
        EXPECT_EQ(MusicTest::errorText([&] {
                      Kyed::MusicSampleSource(
                          Kyed::VorbisDecoder::open(dir.file("fast768.ogg").c_str(), true, files),
                          768001, 2);
                  }),
                  "unsupported audio format");
    }
    {
        SCOPED_TRACE("100 Hz, then 48 kHz: the second link starts after the first's 0.8 s");
        Kyed::MusicSampleSource source = open(
            write("slow.ogg", MusicTest::withRate(blip, 100) + MusicTest::withSerial(sine, 77)));
        EXPECT_EQ(source.rate(), 48000);
        EXPECT_EQ(source.lengthMs(), 1800u);
        const Pcm played = readRest(source);
        EXPECT_NEAR(double(played.size()), 1.8 * 48000, 0.01 * 48000);
        EXPECT_NEAR(MusicTest::upwardCrossings(played, 1, 48000 * 9 / 10, 48000 * 17 / 10), 353, 2);
        EXPECT_GT(MusicTest::upwardCrossings(played, 1, 0, 48000 * 7 / 10), 0) << "the blip sounds";
    }
}

// Music asking more samples a second than the player takes, in any link, is refused in one line.
TEST_F(PlaybackSamples, MusicTooHeavyToDecodeInTimeIsRefused) {
    const std::string four = MusicTest::fileContents(
        MusicTest::makeOgg(dir, {"four.ogg", 48000, 4, 100, "sine 100 sine 200 sine 300"}));
    const std::string five = MusicTest::fileContents(
        MusicTest::makeOgg(dir, {"five.ogg", 48000, 5, 100, "sine 100 sine 200"}));
    const std::string twelve = MusicTest::fileContents(
        MusicTest::makeOgg(dir, {"twelve.ogg", 48000, 12, 100, "sine 100 sine 200"}));
    const std::string light = MusicTest::fileContents(MusicTest::makeOgg(dir, MusicTest::blip));
    const struct {
        const char* what;
        std::string bytes;
        std::string error;
    } table[] = {
        {"4 channels at 768 kHz", MusicTest::withRate(four, 768000), "<no error>"},
        {"5 channels at 768 kHz", MusicTest::withRate(five, 768000),
         "music too heavy: 3840000 samples a second, at most 3072000"},
        {"64 channels at 48 kHz",
         MusicTest::fileContents(MusicTest::makeOgg(dir, {"many.ogg", 48000, 64, 50, "sine 100"})),
         "<no error>"},
        {"a heavy second link",
         light + MusicTest::withSerial(MusicTest::withRate(twelve, 768000), 99),
         "music too heavy: 9216000 samples a second, at most 3072000"},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.what);
        const std::string path = write("music.ogg", c.bytes);
        EXPECT_EQ(MusicTest::errorText([&] { open(path); }), c.error);
    }
    EXPECT_EQ(Kyed::maxSamplesPerSecond, 4 * 768000) << "four channels at 768 kHz are the most";
}

} // namespace

} // namespace playback_format_test
