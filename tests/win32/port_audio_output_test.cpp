// The PortAudio music output over a scripted PortAudio whose callback the test runs itself.

#include "win32/port_audio_output.h"

#include "tests/win32/port_audio_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace port_audio_output_test {

namespace {

using MusicTest::Pcm;

using MusicTest::errorText;

// An empty buffer counts as silent too, since all_of holds for an empty range, so callers that
// need sound or a certain size check for it separately.
bool silent(const Pcm& pcm) {
    return std::all_of(pcm.begin(), pcm.end(), [](std::int16_t s) { return s == 0; });
}

class PortAudioOutputTest : public PortAudioMusicTest {
protected:
    // The base class has already built its device list over api when this body runs, so the
    // scripted devices come into place only after that list exists. The two latencies differ so
    // that a suggested latency tells which device it was taken from.
    PortAudioOutputTest() {
        api.devices = {ScriptedPortAudio::device("Speakers", 0, 2, 0.125),
                       ScriptedPortAudio::device("Phones", 0, 2, 0.5)};
        api.defaultOutput = 1;
    }
};

TEST_F(PortAudioOutputTest, OpensTheSelectedDeviceOnFirstUse) {
    struct Case {
        int selection;
        PaDeviceIndex device;
        double suggestedLatency;
    };
    // The list holds Phones (the default) first, then Speakers.
    for (const Case& c : {Case{0, 1, 0.5}, Case{1, 0, 0.125}, Case{2, 1, 0.5}}) {
        SCOPED_TRACE(c.selection);
        // Selection 2 lies past the two listed devices, and the default device (index 1) is
        // expected for it, as for selection 0.
        devices.select(c.selection);
        auto output = create();
        EXPECT_FALSE(output->isOpen()) << "no stream before it is needed";
        EXPECT_EQ(api.opens, 0);
        EXPECT_EQ(output->lengthMs(), MusicTest::stereoSweep.lengthMs);

        // Has to be set before the first use, because the scripted openStream copies it into the
        // stream info. 0.0509 s is 50.9 ms, which rounding would turn into 51.
        api.streamLatency = 0.0509;
        EXPECT_EQ(output->latencyMs(), 50u) << "the stream's latency, truncated";
        EXPECT_TRUE(output->isOpen());
        EXPECT_FALSE(output->isPlaying()) << "the stream runs silently until play";
        ASSERT_TRUE(api.outputParameters.has_value());
        EXPECT_EQ(api.outputParameters->device, c.device);
        EXPECT_EQ(api.outputParameters->channelCount, 2);
        EXPECT_EQ(api.outputParameters->sampleFormat, paInt16);
        EXPECT_EQ(api.outputParameters->suggestedLatency, c.suggestedLatency);
        EXPECT_EQ(api.outputParameters->hostApiSpecificStreamInfo, nullptr);
        EXPECT_FALSE(api.hadInput);
        EXPECT_EQ(api.sampleRate, 44100.0);
        // The script starts framesPerBuffer and flags at 1, so in the first case the zero values
        // expected here can come only from an openStream call.
        EXPECT_EQ(api.framesPerBuffer, paFramesPerBufferUnspecified);
        EXPECT_EQ(api.flags, paNoFlag);
        EXPECT_EQ(api.starts, 1);

        output->play();
        output->latencyMs();
        EXPECT_EQ(api.opens, 1) << "opened once";
        const int closes = api.closes;
        output.reset();
        EXPECT_EQ(api.closes, closes + 1) << "destruction closes the stream";
        EXPECT_NE(api.lastClosed, nullptr);
        // One api serves all three cases, so the counts checked as absolute numbers start over;
        // closes is compared with its earlier value instead.
        api.opens = api.starts = 0;
    }
}

TEST_F(PortAudioOutputTest, ADeviceGoneBeforeOpeningGetsAQuarterSecond) {
    auto output = create();
    // Asks for the devices while both still have their info. After the next line deviceInfo
    // answers null for device 1, so its 0.5 s can no longer be read when the stream opens.
    devices.count();
    api.devices[1].hasInfo = false;
    output->play();
    EXPECT_EQ(api.outputParameters->device, 1);
    EXPECT_EQ(api.outputParameters->suggestedLatency, 0.25);
}

TEST_F(PortAudioOutputTest, WithoutAnOutputDeviceNothingOpens) {
    // defaultOutput stays 1, an index deviceInfo now answers with null.
    api.devices.clear();
    auto output = create();
    EXPECT_EQ(errorText([&] { output->play(); }), "audio: no output device");
    EXPECT_EQ(errorText([&] { output->latencyMs(); }), "audio: no output device");
    EXPECT_FALSE(output->isPlaying());
    EXPECT_FALSE(output->isOpen());
    EXPECT_EQ(api.opens, 0);
    // Seeking needs no stream: where play and latencyMs throw, it succeeds and the position moves
    // to the target.
    EXPECT_EQ(errorText([&] { output->seek(1500); }), "<no error>");
    EXPECT_EQ(output->position(), 1500u);
    output.reset();
    EXPECT_EQ(api.closes, 1) << "destruction closes the null stream, its refusal ignored";
    EXPECT_EQ(api.lastClosed, nullptr);
}

TEST_F(PortAudioOutputTest, AFailedOpenIsTriedAgain) {
    auto output = create();
    api.openResults = {paDeviceUnavailable};
    // The refused open comes before any start, so neither entry is used up; the assignment below
    // replaces them both.
    api.startResults = {paNoError, paInvalidDevice};
    EXPECT_EQ(errorText([&] { output->play(); }), "PortAudio: Device unavailable");
    EXPECT_FALSE(output->isOpen());
    EXPECT_FALSE(output->isPlaying());
    EXPECT_EQ(api.starts, 0);

    // Opened, but the start fails: that stream is closed again.
    api.startResults = {paInvalidDevice};
    EXPECT_EQ(errorText([&] { output->latencyMs(); }), "PortAudio: Invalid device");
    EXPECT_FALSE(output->isOpen());
    // Only the stream that had opened is closed; the refused open left none to close.
    EXPECT_EQ(api.closes, 1);

    // Both result queues are empty by now, and the script answers paNoError from an empty queue.
    EXPECT_EQ(errorText([&] { output->play(); }), "<no error>");
    EXPECT_TRUE(output->isOpen());
    EXPECT_TRUE(output->isPlaying());
    // Each of the three attempts reached openStream, but the first was refused there, which leaves
    // two starts.
    EXPECT_EQ(api.opens, 3);
    EXPECT_EQ(api.starts, 2);
}

TEST_F(PortAudioOutputTest, SilenceWhileStoppedMusicWhilePlaying) {
    auto output = create();
    // Called for its side effect: it opens the stream without playing, which gives the script a
    // callback to run.
    output->latencyMs();
    const unsigned long frames = 1000;
    // callBack fills its buffer with 12345 beforehand, so zeros here were written by the callback,
    // not left over.
    EXPECT_TRUE(silent(api.callBack(frames))) << "opened, not playing";
    EXPECT_EQ(api.lastResult, paContinue);
    EXPECT_EQ(output->position(), 0u);

    const Pcm music = reference(0, 6 * frames);
    // Offsets count samples, not frames: a buffer of 1000 stereo frames is 2000 samples, and the
    // three compared buffers take up all 6000 of music.
    auto slice = [&music](std::size_t from, std::size_t to) {
        return Pcm(music.begin() + static_cast<std::ptrdiff_t>(from),
                   music.begin() + static_cast<std::ptrdiff_t>(to));
    };
    output->play();
    EXPECT_EQ(callBackWhenReady(*output, frames), slice(0, 2 * frames));
    EXPECT_EQ(callBackWhenReady(*output, frames), slice(2 * frames, 4 * frames));
    EXPECT_GT(output->position(), 0u);

    output->stop();
    EXPECT_FALSE(output->isPlaying());
    const std::uint64_t held = output->position();
    EXPECT_TRUE(silent(api.callBack(frames)));
    EXPECT_EQ(output->position(), held);

    output->play();
    // Starts right after the second buffer, so the silent callback during the stop used up no
    // music.
    EXPECT_EQ(callBackWhenReady(*output, frames), slice(4 * frames, 6 * frames))
        << "playing goes on where it stopped";
    EXPECT_EQ(api.callBack(0).size(), 0u);
    EXPECT_EQ(api.lastResult, paContinue) << "an empty buffer";
}

TEST_F(PortAudioOutputTest, SilenceAfterTheEnd) {
    auto output = create();
    output->play();
    const unsigned long frames = 30000;
    // 4000 ms at 44.1 kHz is 176400 frames, or 352800 stereo samples. With 60000 samples a buffer
    // the sixth one passes the end, at 360000, and its last 7200 samples must be zeros.
    const std::size_t musicSamples = 4000 * 441 / 10 * 2;
    std::size_t decoded = 0;
    Pcm last;
    // The limit of 20 ends the loop even if the position never reaches the length.
    for (int i = 0; i < 20 && output->position() < output->lengthMs(); ++i) {
        last = callBackWhenReady(*output, frames);
        decoded += last.size();
    }
    EXPECT_EQ(output->position(), output->lengthMs());
    // Must be fatal: the subtraction below is unsigned and would wrap round if too little had been
    // played.
    ASSERT_GE(decoded, musicSamples);
    // The buffer that reached the end is completed with zeros, and silence follows.
    const std::size_t tail = decoded - musicSamples;
    EXPECT_TRUE(std::all_of(last.end() - static_cast<std::ptrdiff_t>(tail), last.end(),
                            [](std::int16_t s) { return s == 0; }));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(silent(api.callBack(frames)));
        EXPECT_EQ(api.lastResult, paContinue) << "the stream keeps running";
    }
    // Reaching the end does not count as a stop.
    EXPECT_TRUE(output->isPlaying());
}

// A chain whose second link has another rate and channel count: the stream is opened for the first
// link, and the second plays converted to it, at its own speed and pitch.
TEST_F(PortAudioOutputTest, PlaysALinkOfAnotherFormatAtItsOwnSpeed) {
    auto output =
        PortAudioOutput::create(MusicTest::makeTwoFormatChain(dir).c_str(), false, files, devices);
    output->play();
    EXPECT_EQ(api.sampleRate, 44100.0);
    ASSERT_TRUE(api.outputParameters);
    EXPECT_EQ(api.outputParameters->channelCount, 2);
    Pcm sound;
    // Five buffers of one second each run past the four seconds of music, so the end is heard as
    // well.
    for (int i = 0; i < 5; ++i) {
        const Pcm buffer = callBackWhenReady(*output, 44100);
        sound.insert(sound.end(), buffer.begin(), buffer.end());
    }
    EXPECT_EQ(output->position(), 4000u);
    // Taken as frames at 44.1 kHz, the window runs from 0.5 s to 1.5 s. Over one second the number
    // of crossings is the frequency in Hz; the next window, from 2.5 s to 3.5 s, works alike.
    EXPECT_NEAR(MusicTest::upwardCrossings(sound, 2, 22050, 66150), 441, 2);
    EXPECT_NEAR(MusicTest::upwardCrossings(sound, 2, 110250, 154350), 500, 2);
    // One second is 88200 stereo samples. The first 1000 samples after the fourth second (500
    // frames, about 11 ms) are left out of the check.
    EXPECT_TRUE(silent(Pcm(sound.begin() + 4 * 88200 + 1000, sound.end())));
}

// Music found damaged when it was opened says what was found; sound music says nothing.
TEST_F(PortAudioOutputTest, TellsWhatWasFoundWrongWithTheMusic) {
    EXPECT_EQ(create()->damage(), "");
    const std::string bytes = MusicTest::fileContents(ogg);
    dir.write("cut.ogg", bytes.substr(0, bytes.size() / 2));
    EXPECT_EQ(PortAudioOutput::create(dir.file("cut.ogg").c_str(), false, files, devices)->damage(),
              "damaged music: cut short");
}

// Seeks before the stream opens move the music; one the decoder refuses leaves it where it was (or
// is merged into the next).
TEST_F(PortAudioOutputTest, ASeekBeforeTheStreamOpensMovesTheMusic) {
    auto output = create();
    output->seek(50000); // refused by the decoder
    // The position reports the requested target even though it lies far beyond the music's 4000
    // ms.
    EXPECT_EQ(output->position(), 50000u);
    output->seek(2000);
    EXPECT_EQ(output->position(), 2000u);
    EXPECT_FALSE(output->isOpen()) << "a seek does not open the stream";
    output->play();
    // 512 stereo frames are 1024 samples, and they must match a separate decoder's output from
    // 2000 ms.
    EXPECT_EQ(callBackWhenReady(*output, 512), reference(2000, 1024));
}

// A seek returns at once, the callback running or not; the callback's next buffer once the music
// is there starts at the target.
TEST_F(PortAudioOutputTest, ASeekReturnsWithoutTheCallback) {
    auto output = create();
    output->play();
    // Takes some music from the start first, so the seek happens in mid-play and nothing decoded
    // for the old place may turn up in the buffer compared below.
    callBackWhenReady(*output, 100);
    output->seek(3000);
    EXPECT_EQ(output->position(), 3000u);
    EXPECT_EQ(callBackWhenReady(*output, 400), reference(3000, 800));
    EXPECT_GE(output->position(), 3000u);
}

// A tone on each channel of music of 3 to 8 channels reaches the stream channel of its speaker in
// WAVE's order; seven channels, which Windows names no speakers for, play on eight (7.1), their
// rear centre on both rear speakers.
TEST_F(PortAudioOutputTest, EachChannelReachesItsOwnSpeaker) {
    const struct {
        int channels;
        // For three channels, {0, 2, 1} means that stream channel 1 carries music channel 2:
        // Vorbis puts the centre between left and right, WAVE after them.
        std::vector<int> stream; // the music channel of each stream channel
    } cases[] = {
        {3, {0, 2, 1}},
        {4, {0, 1, 2, 3}},
        {5, {0, 2, 1, 3, 4}},
        {6, {0, 2, 1, 5, 3, 4}},
        {7, {0, 2, 1, 6, 5, 5, 3, 4}},
        {8, {0, 2, 1, 7, 5, 6, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channels);
        const std::string name = "tones" + std::to_string(c.channels) + ".ogg";
        auto output = PortAudioOutput::create(
            MusicTest::makeChannelTones(dir, name, c.channels, 300).c_str(), true, files, devices);
        // Taken from the table row, not from c.channels, because seven music channels need eight
        // stream channels.
        const int channels = int(c.stream.size());
        EXPECT_EQ(output->streamChannels(), channels);
        output->play();
        ASSERT_TRUE(api.outputParameters);
        EXPECT_EQ(api.outputParameters->channelCount, channels);
        const Pcm sound = callBackWhenReady(*output, 8192);
        for (int channel = 0; channel < channels; ++channel) {
            SCOPED_TRACE(channel);
            // The last argument is the number of music channels, hence of tones. In the
            // seven-channel case stream channels 4 and 5 must both carry tone 5.
            EXPECT_EQ(MusicTest::toneHeard(sound, channels, channel, c.channels),
                      c.stream[std::size_t(channel)]);
        }
    }
}

TEST(PortAudioSampleFormat, DecoderNumbersToPortAudioFormats) {
    const std::pair<int, PaSampleFormat> cases[] = {
        {0, paInt8}, {1, paInt16}, {2, paInt24}, {3, paInt32}, {4, paFloat32}};
    for (const auto& [number, format] : cases)
        EXPECT_EQ(portAudioSampleFormat(number), format) << number;
    // The numbers just outside each end of the valid range 0 to 4, and one far beyond it, must
    // throw instead of yielding a format.
    for (int number : {-1, 5, 100})
        EXPECT_THROW(portAudioSampleFormat(number), std::runtime_error) << number;
}

} // namespace

} // namespace port_audio_output_test
