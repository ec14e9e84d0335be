// The audio output with an open device: SDL's audio thread runs the callback while the test thread
// plays, stops and seeks. The dummy driver plays at real-time pace; the disk driver writes what the
// callback produced into a file, which the capture tests read back.

#include "player/audio/output/audio_output.h"

#include "player/audio/samples/playback_format.h"

#include "base/direct_file_system.h"
#include "tests/player/audio/gated_file_system.h"
#include "tests/player/audio/music_fixtures.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace audio_output_threads_test {

namespace {

using MusicTest::Pcm;
using Clock = std::chrono::steady_clock;

// SDL's audio subsystem started with the given driver for one test; the environment is restored
// afterwards. The disk driver writes into file, sleeping delay ms per buffer.
class AudioDriver {
public:
    explicit AudioDriver(const std::string& driver, std::optional<std::string> file = std::nullopt,
                         std::optional<std::string> delay = std::nullopt)
        : driver_("SDL_AUDIODRIVER", driver), file_("SDL_DISKAUDIOFILE", std::move(file)),
          delay_("SDL_DISKAUDIODELAY", std::move(delay)) {
        AudioOutput::initAudio();
    }
    ~AudioDriver() { AudioOutput::quitAudio(); }

private:
    MusicTest::ScopedEnvironment driver_, file_, delay_;
};

using MusicTest::waitUntil;

// The disk driver's pause after each buffer in the captures: a buffer's length at 44.1 kHz, so that
// the device takes the music at the pace a real one does. A device faster than the music is
// decoded ahead finds it not decoded yet and plays silence (as a real device would when the
// decoder falls behind), and on a loaded machine a sanitized decoder falls behind a device several
// times faster than real time.
const std::string captureDelay =
    std::to_string((AudioOutput::samplesPerBuffer * 1000 + 44099) / 44100);

// The captures' music: the device takes it at real time's pace, so each is only as long as what it
// shows needs. A stereo sweep over several pages (no two instants alike, as stereoSweep's) and a
// mono one at a rate the device converts.
const MusicTest::Music shortSweep{"short.ogg", 44100, 2, 2000,
                                  "sine 300-3000 sine 500-5000 vol 0.5"};
const MusicTest::Music shortMonoSweep{"shortmono.ogg", 22050, 1, 1000, "sine 200-2000 vol 0.5"};

bool waitForCallbacks(const AudioOutput& output, int runs) {
    const int target = output.callbackCount() + runs;
    return waitUntil([&] { return output.callbackCount() >= target; }, std::chrono::seconds(10));
}

using MusicTest::errorText;

class DeviceTest : public ::testing::Test {
protected:
    std::unique_ptr<AudioOutput> create(const MusicTest::Music& music, bool inMemory = true) {
        return AudioOutput::create(MusicTest::makeOgg(dir, music).c_str(), inMemory, files);
    }

    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
};

// The device opens on the first play, for the music's playback format (its rate and speakers), and
// once: the latency, two buffers at that rate, is known before it opens.
TEST_F(DeviceTest, TheFirstPlayOpensTheDeviceOnce) {
    AudioDriver driver("dummy");
    const MusicTest::Music twelve{"twelve.ogg", 48000, 12, 200, "sine 300 sine 400 vol 0.5"};
    struct Case {
        const MusicTest::Music& music;
        int rate;
        int channels;
        std::uint32_t latency;
    };
    for (const Case& c : {Case{MusicTest::monoSweep, 44100, 1, 371}, Case{twelve, 48000, 2, 341}}) {
        SCOPED_TRACE(c.music.name);
        auto output = create(c.music);
        EXPECT_EQ(output->latencyMs(), c.latency);
        EXPECT_EQ(output->deviceId(), 0u) << "the latency opens nothing";
        output->play();
        const std::uint32_t device = output->deviceId();
        EXPECT_NE(device, 0u);
        EXPECT_TRUE(output->isPlaying());
        EXPECT_EQ(SDL_GetAudioDeviceStatus(device), SDL_AUDIO_PLAYING);
        EXPECT_EQ(output->deviceRate(), c.rate);
        EXPECT_EQ(output->deviceChannels(), c.channels);
        ASSERT_TRUE(waitForCallbacks(*output, 1)) << "the device calls back";
        output->stop();
        output->play();
        EXPECT_EQ(output->deviceId(), device) << "opened once";
        EXPECT_EQ(output->latencyMs(), c.latency);
    }
}

TEST_F(DeviceTest, PlayDecodesAndStopHoldsThePosition) {
    AudioDriver driver("dummy");
    auto output = create(MusicTest::stereoSweep);
    output->play();
    EXPECT_TRUE(output->isPlaying());
    // The callback counts itself before it reads: the position comes with its read.
    ASSERT_TRUE(waitUntil([&] { return output->position() > 0; }, std::chrono::seconds(10)));

    output->stop();
    EXPECT_FALSE(output->isPlaying());
    const std::uint64_t held = output->position();
    ASSERT_TRUE(waitForCallbacks(*output, 2)) << "a stopped device still calls back";
    EXPECT_EQ(output->position(), held);
}

// SDL's device lock held by another thread for as long as it lives (at most a minute): the
// callback cannot run meanwhile.
class HeldDevice {
public:
    explicit HeldDevice(SDL_AudioDeviceID device)
        : thread_([this, device] {
              SDL_LockAudioDevice(device);
              {
                  std::unique_lock<std::mutex> lock(mutex_);
                  held_ = true;
                  changed_.notify_all();
                  changed_.wait_for(lock, std::chrono::minutes(1), [this] { return released_; });
                  held_ = false;
              }
              SDL_UnlockAudioDevice(device);
          }) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return held_; });
    }
    ~HeldDevice() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    bool held() {
        std::lock_guard<std::mutex> lock(mutex_);
        return held_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool released_ = false;
    std::thread thread_;
};

// A held seek key: thirty seeks while the callback cannot run (the device locked by another
// thread) all return while it is still held, and the music then plays from the last of them; the
// ones before it never play. (The device is given the music from up to a device buffer before the
// time sought, which plays while the buffer before it does.)
TEST_F(DeviceTest, SeeksReturnAtOnceAndMergeIntoTheLast) {
    AudioDriver driver("dummy");
    auto output = create(MusicTest::stereoSweep, false);
    output->play();
    {
        HeldDevice held(output->deviceId());
        for (int i = 0; i < 29; ++i)
            output->seek(3100 + 25 * std::uint64_t(i));
        output->seek(500);
        EXPECT_EQ(output->position(), 500u);
        EXPECT_TRUE(held.held()) << "the seeks waited for the callback";
    }
    ASSERT_TRUE(waitUntil([&] { return output->position() != 500; }, std::chrono::seconds(10)));
    EXPECT_GT(output->position(), 500u - output->latencyMs() / 2);
    EXPECT_LT(output->position(), 3000u) << "an earlier seek played";
}

// A seek the decoder refuses sets the position all the same; the music goes on where it was.
TEST_F(DeviceTest, ARefusedSeekStillSetsThePositionAndTheMusicGoesOn) {
    AudioDriver driver("dummy");
    auto output = create(MusicTest::stereoSweep);
    output->seek(60000);
    EXPECT_EQ(output->position(), 60000u);
    output->play();
    ASSERT_TRUE(waitUntil([&] { return output->position() != 60000; }, std::chrono::seconds(10)));
    EXPECT_LE(output->position(), MusicTest::stereoSweep.lengthMs);
}

// A device that no longer calls back does not hold a seek; once it runs again, the music plays
// from the seek's target.
TEST_F(DeviceTest, ASeekOnAStalledDeviceReturnsAtOnce) {
    AudioDriver driver("dummy");
    auto output = create(MusicTest::stereoSweep);
    output->play();
    SDL_PauseAudioDevice(output->deviceId(), 1); // SDL stops calling back
    EXPECT_EQ(errorText([&] { output->seek(1000); }), "<no error>");
    EXPECT_EQ(output->position(), 1000u);
    SDL_PauseAudioDevice(output->deviceId(), 0);
    ASSERT_TRUE(waitUntil([&] { return output->position() != 1000; }, std::chrono::seconds(10)));
    EXPECT_GT(output->position(), 1000u);
}

TEST_F(DeviceTest, AnUnlistedDeviceIndexOpensTheDefaultDevice) {
    AudioDriver driver("dummy");
    AudioOutput::selectDevice(7);
    auto output = create(MusicTest::monoSweep);
    const std::string error = errorText([&] { output->play(); });
    AudioOutput::selectDevice(0);
    EXPECT_EQ(error, "<no error>");
    EXPECT_TRUE(output->isPlaying());
}

// The disk driver, slowed to one buffer every 4 s: play opens it and returns without waiting for a
// callback (only for the music decoded ahead), and so do the seeks and plays after it.
TEST_F(DeviceTest, ASlowDeviceDoesNotHoldThePlay) {
    AudioDriver driver("disk", dir.file("capture.raw"), "4000");
    auto output = create(MusicTest::stereoSweep);
    const auto start = Clock::now();
    EXPECT_EQ(errorText([&] { output->play(); }), "<no error>");
    EXPECT_NE(output->deviceId(), 0u);
    EXPECT_TRUE(output->isPlaying());
    output->stop();
    output->seek(1000);
    output->play();
    EXPECT_TRUE(output->isPlaying());
    // Not a buffer of the device's, and at most the decoder's waits.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
}

// --- Captures through the disk driver -------------------------------------------------------

class CaptureTest : public DeviceTest {
protected:
    // Buffers of the captured file, with the silent buffers before the first sound dropped.
    Pcm captured(std::size_t bufferSamples) const {
        const Pcm all = MusicTest::toPcm(MusicTest::fileContents(capturePath));
        std::size_t first = 0;
        while (first < all.size() &&
               std::all_of(all.begin() + first,
                           all.begin() + std::min(all.size(), first + bufferSamples),
                           [](std::int16_t s) { return s == 0; })) {
            first += bufferSamples;
        }
        return Pcm(all.begin() + std::min(first, all.size()), all.end());
    }

    // The music as the device plays it: in its playback format, every sample.
    Pcm decodeAll(const MusicTest::Music& music) {
        Kyed::MusicSampleSource source = Kyed::playbackSamples(
            Kyed::VorbisDecoder::open(dir.file(music.name).c_str(), true, files));
        Pcm pcm(8192 * std::size_t(source.channels()));
        Pcm all;
        for (std::size_t got; (got = source.read(pcm.data(), 8192)) != 0;)
            all.insert(all.end(), pcm.begin(), pcm.begin() + long(got) * source.channels());
        return all;
    }

    // Plays until the end of the music and a few silent buffers after it (callbacksAfter).
    static void playToTheEnd(AudioOutput& output, int callbacksAfter = 3) {
        ASSERT_TRUE(waitUntil([&] { return output.position() == output.lengthMs(); },
                              std::chrono::seconds(20)));
        ASSERT_TRUE(waitForCallbacks(output, callbacksAfter));
    }

    const std::string capturePath = dir.file("capture.raw");
};

// Walks the capture buffer by buffer. The music plays from the first of starts (a sample offset
// into music), and at each seek goes on from the next of them: at a buffer boundary or, when the
// music was not yet decoded there, after silence in step with it (the music from the target plus
// the silence since the seek). Otherwise each buffer continues the music where the previous one
// ended; a buffer reaching the end of the music is completed with silence, and after the end only
// silence follows. Counts the seeks taken and the silent buffers after the end.
struct Walk {
    bool ok = true;
    std::string failure;
    std::size_t jumpsTaken = 0;
    std::size_t silentBuffersAfterEnd = 0;
};

Walk walkCapture(const Pcm& capture, const Pcm& music, std::size_t bufferSamples,
                 const std::vector<std::size_t>& starts) {
    Walk walk;
    std::optional<std::size_t> offset; // where the music plays on; nothing before it starts
    std::size_t started = 0;           // the starts taken
    bool waiting = false;              // silence in step with a start not yet taken
    auto holdsMusicFrom = [&](std::size_t at, std::size_t from, std::size_t length) {
        const std::size_t musical = from < music.size() ? std::min(length, music.size() - from) : 0;
        return std::equal(capture.begin() + long(at), capture.begin() + long(at + musical),
                          music.begin() + long(from)) &&
               std::all_of(capture.begin() + long(at + musical),
                           capture.begin() + long(at + length),
                           [](std::int16_t s) { return s == 0; });
    };
    auto isSilent = [](std::int16_t s) { return s == 0; };
    for (std::size_t at = 0; at < capture.size(); at += bufferSamples) {
        const std::size_t length = std::min(bufferSamples, capture.size() - at);
        const auto begin = capture.begin() + long(at);
        const std::size_t silence =
            std::size_t(std::find_if_not(begin, begin + long(length), isSilent) - begin);
        const bool afterEnd = offset && *offset >= music.size();
        if (offset && !waiting && !afterEnd && holdsMusicFrom(at, *offset, length)) {
            *offset += length;
            continue;
        }
        if (started < starts.size() && silence < length) {
            // The music from the next start after the silence since it. A seek while playing
            // starts the music up to a device buffer before its time (the time from the seek to
            // the next callback then dropped), in step with the callbacks whatever their phase.
            bool found = false;
            const std::size_t earliest = starts[started] - std::min(starts[started], bufferSamples);
            for (std::size_t from = earliest; !found && from < music.size(); ++from) {
                found = holdsMusicFrom(at + silence, from, length - silence);
                if (found)
                    offset = from + length - silence;
            }
            if (found) {
                ++started;
                waiting = false;
                continue;
            }
        }
        if (afterEnd && holdsMusicFrom(at, music.size(), length)) {
            ++walk.silentBuffersAfterEnd;
            waiting = waiting || started < starts.size();
            continue;
        }
        if (started < starts.size() && silence == length) {
            waiting = true;
            continue;
        }
        walk.ok = false;
        walk.failure = "buffer " + std::to_string(at / bufferSamples) + " (music offset " +
                       (offset ? std::to_string(*offset) : "none") + ") holds something else";
        return walk;
    }
    walk.jumpsTaken = started > 0 ? started - 1 : 0;
    if (!offset || *offset < music.size()) {
        walk.ok = false;
        walk.failure = "the capture ends at music offset " +
                       (offset ? std::to_string(*offset) : std::string("none"));
    }
    return walk;
}

class CaptureModes : public CaptureTest, public ::testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(Modes, CaptureModes, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Memory" : "Streamed"; });

// Each mode once, over music of its own: the stereo sweep at the device's rate streamed (its pages
// read from the file as it plays) and the mono one, converted, from memory. How the music is read
// and how it is converted are apart: a second capture of each in the other mode repeats a pair.
TEST_P(CaptureModes, CapturesTheDecodedMusicThenSilence) {
    const MusicTest::Music& music = GetParam() ? shortMonoSweep : shortSweep;
    const std::size_t bufferSamples = AudioOutput::samplesPerBuffer * music.channels;
    {
        AudioDriver driver("disk", capturePath, captureDelay);
        auto output = create(music, GetParam());
        output->play();
        playToTheEnd(*output);
        EXPECT_EQ(output->position(), music.lengthMs);
    } // closing the device completes the file
    const Walk walk = walkCapture(captured(bufferSamples), decodeAll(music), bufferSamples, {0});
    EXPECT_TRUE(walk.ok) << walk.failure;
    EXPECT_GE(walk.silentBuffersAfterEnd, 3u);
}

// A chain whose second link has another rate and channel count (half a second each): the device,
// opened for the first link, plays the second at its own speed and pitch, and the position ends at
// the music's length.
TEST_F(CaptureTest, PlaysALinkOfAnotherFormatAtItsOwnSpeed) {
    const std::size_t bufferSamples = AudioOutput::samplesPerBuffer * 2;
    {
        AudioDriver driver("disk", capturePath, captureDelay);
        auto output =
            AudioOutput::create(MusicTest::makeTwoFormatChain(dir, 500).c_str(), false, files);
        EXPECT_EQ(output->lengthMs(), 1000u);
        output->play();
        playToTheEnd(*output);
        EXPECT_EQ(output->position(), 1000u);
    }
    const Pcm sound = captured(bufferSamples);
    // A quarter of a second inside each link, away from its edges: the 441 Hz sine crosses zero
    // upwards 110.25 times in it, the 500 Hz one 125 times (a link 3 % off its speed crosses more
    // than two times more or fewer; the end of the sound below tells 1 %).
    const std::size_t second = 44100;
    EXPECT_NEAR(MusicTest::upwardCrossings(sound, 2, second / 8, second * 3 / 8), 441 / 4.0, 2);
    EXPECT_NEAR(MusicTest::upwardCrossings(sound, 2, second * 5 / 8, second * 7 / 8), 500 / 4.0, 2);
    // Sound to a second, silence after.
    std::size_t lastSound = 0;
    for (std::size_t i = 0; i < sound.size(); ++i) {
        lastSound = sound[i] != 0 ? i / 2 : lastSound;
    }
    EXPECT_NEAR(double(lastSound), 1.0 * second, 0.005 * second);
}

// A tone on each channel of music of 3 to 8 channels: each reaches the device channel of its
// speaker in SDL's order (L C R, and five channels, on a 5.1 device), the music as decoded holding
// it on its own channel in the Vorbis order, and the speakers the music lacks stay silent. The
// tones last less than a device buffer: one buffer of them tells every speaker apart.
TEST_F(CaptureTest, EachChannelReachesItsOwnSpeaker) {
    // A case for each channel count of device (each device costs its opening and closing, some
    // five buffers): 5 and 6 channels play on the 5.1 device that 3 shows, in orders of their own
    // that the speaker order's own test tells apart.
    const struct {
        int channels;
        std::vector<int> device; // the music channel of each device channel (-1: silent)
    } cases[] = {
        {3, {0, 2, 1, -1, -1, -1}},
        {4, {0, 1, 2, 3}},
        {7, {0, 2, 1, 6, 5, 3, 4}},
        {8, {0, 2, 1, 7, 5, 6, 3, 4}},
    };
    AudioDriver driver("disk", capturePath, captureDelay);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channels);
        const std::string name = "tones" + std::to_string(c.channels) + ".ogg";
        const std::string path = MusicTest::makeChannelTones(dir, name, c.channels, 150);
        const MusicTest::Music music{name, 44100, c.channels, 150, ""};
        const Pcm decoded = decodeAll(music);
        for (int channel = 0; channel < c.channels; ++channel)
            EXPECT_EQ(MusicTest::toneHeard(decoded, c.channels, channel, c.channels), channel);
        const int deviceChannels = int(c.device.size());
        {
            auto output = AudioOutput::create(path.c_str(), true, files);
            EXPECT_EQ(output->deviceChannels(), deviceChannels);
            output->play();
            playToTheEnd(*output, 1); // the tones are heard here, not the silence after them
        }                             // closing the device completes the file
        const Pcm sound = captured(AudioOutput::samplesPerBuffer * std::size_t(deviceChannels));
        for (int channel = 0; channel < deviceChannels; ++channel) {
            SCOPED_TRACE(channel);
            std::string powers;
            for (int tone = 0; tone < c.channels; ++tone)
                powers += " " + std::to_string(MusicTest::tonePower(
                                    sound, deviceChannels, channel,
                                    MusicTest::channelTone(tone, c.channels), 44100));
            EXPECT_EQ(MusicTest::toneHeard(sound, deviceChannels, channel, c.channels),
                      c.device[std::size_t(channel)])
                << "the tones' powers:" << powers << " in " << sound.size() / deviceChannels
                << " frames";
        }
    }
}

// Music with lost pages (bytes changed, checksums left wrong): their time plays as silence, and the
// sound after each gap lies at its place in the undamaged music's. The music: 1.6 s of noise (every
// instant different), in pages of 0.2 s, ten in all. The capture is held against the music sample
// for sample wherever it sounds: the device takes the music at real time's pace, and where a
// decoder on a loaded machine falls behind it plays silence and the music goes on at its time,
// so that which buffers sound is the machine's, but where their sound lies is the player's.
TEST_F(CaptureTest, LostPagesPlayAsSilenceAndTheMusicAfterThemStaysInPlace) {
    const MusicTest::Music noise{"shortnoise.ogg", 44100, 1, 1600, ""};
    const std::string bytes = MusicTest::makeNoise(dir, noise.name, 1.6, 200000, 1, noise.rate);
    const Pcm undamaged = decodeAll(noise);
    const std::vector<MusicTest::Page> pages = MusicTest::pagesOf(bytes);
    // The second audio page alone (the first sounds, so that the sound before the gaps is heard),
    // and two in a row with two pages after them.
    ASSERT_GE(pages.size(), 9u);
    const std::size_t lost = pages.size() - 4;
    dir.write("damaged.ogg", MusicTest::withPagesDamaged(bytes, {3, lost, lost + 1}));
    {
        AudioDriver driver("disk", capturePath, captureDelay);
        auto output = AudioOutput::create(dir.file("damaged.ogg").c_str(), false, files);
        EXPECT_EQ(output->lengthMs(), noise.lengthMs);
        output->play();
        playToTheEnd(*output);
        EXPECT_EQ(output->position(), noise.lengthMs);
    }
    const Pcm sound = MusicTest::toPcm(MusicTest::fileContents(capturePath));
    // Each gap: the lost pages' time, then two long blocks that the decoder, starting again after
    // it, makes its own.
    struct Gap {
        std::size_t from, to;
    };
    const auto granule = [&](std::size_t page) { return std::size_t(pages[page].granule); };
    const Gap gaps[] = {{granule(2), granule(3)}, {granule(lost - 1), granule(lost + 1)}};
    constexpr std::size_t restart = 4096;
    const auto inGap = [&](std::size_t at) {
        return std::any_of(std::begin(gaps), std::end(gaps),
                           [&](const Gap& gap) { return at >= gap.from && at < gap.to + restart; });
    };
    // Where the music lies in the capture: a stretch of sound found in it.
    constexpr std::size_t stretch = 2048;
    std::optional<std::size_t> lead;
    for (std::size_t at = 0; !lead && at + stretch <= sound.size(); at += stretch) {
        const auto found = std::search(undamaged.begin(), undamaged.end(), sound.begin() + long(at),
                                       sound.begin() + long(at + stretch));
        if (found != undamaged.end() && std::size_t(found - undamaged.begin()) <= at)
            lead = at - std::size_t(found - undamaged.begin());
    }
    ASSERT_TRUE(lead) << "no stretch of the music captured at its place or after";
    // Every sample sounds the music at its place, or is silence (the lost time always); the sound
    // is heard before the gaps and after the last (of which the test is the place).
    std::size_t misplaced = 0, lostSounding = 0, heardBefore = 0, heardAfter = 0;
    for (std::size_t i = 0; i < sound.size(); ++i) {
        const std::int64_t place = std::int64_t(i) - std::int64_t(*lead);
        if (place >= 0 && inGap(std::size_t(place))) {
            const bool lostTime =
                std::any_of(std::begin(gaps), std::end(gaps), [&](const Gap& gap) {
                    return std::size_t(place) >= gap.from && std::size_t(place) < gap.to;
                });
            lostSounding += lostTime && sound[i] != 0 ? 1 : 0;
            continue;
        }
        const std::int16_t due =
            place >= 0 && std::size_t(place) < undamaged.size() ? undamaged[std::size_t(place)] : 0;
        if (sound[i] == 0)
            continue;
        if (sound[i] != due) {
            ++misplaced;
            continue;
        }
        heardBefore += std::size_t(place) < gaps[0].from ? 1 : 0;
        heardAfter += std::size_t(place) >= gaps[1].to + restart ? 1 : 0;
    }
    EXPECT_EQ(misplaced, 0u) << "samples off the music's place";
    EXPECT_EQ(lostSounding, 0u) << "samples heard in the lost pages' time";
    EXPECT_GT(heardBefore, stretch) << "the music before the gaps not heard";
    EXPECT_GT(heardAfter, stretch) << "the music after the gaps not heard";
}

// Opens a gate when it goes: a decoder held there lets its output go.
struct GateOpener {
    MusicTest::Gate& gate;
    ~GateOpener() { gate.open(); }
};

// The reference of the music's time that the player's tests read from a recording. A seek to ms
// while stopped, then a play: the disk driver's file, which begins when the device opens at the
// play, holds the music of ms less a device buffer at its first frame (a buffer handed to the
// device is heard a buffer later, the latency being two), whether the music is decoded by the play
// or held back at the start for device buffers after it (a slow decoder, as a loaded machine makes
// it): the device plays silence first, and the music comes in step. The device's first buffer is
// silent either way.
TEST_F(CaptureTest, AStartIsRecordedInStepWithThePlayWhateverTheDecoderTakes) {
    const std::string bytes = MusicTest::fileContents(MusicTest::makeOgg(dir, shortSweep));
    const Pcm music = decodeAll(shortSweep);
    const std::size_t bufferSamples = AudioOutput::samplesPerBuffer * 2;
    constexpr std::uint64_t startMs = 1000;
    const double firstFrameDue =
        double(startMs - AudioOutput::samplesPerBuffer * 1000 / 44100) / 1000;
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "the decoder held at the start" : "the decoder in time");
        MusicTest::Gate gate;
        MusicTest::GatedFileSystem gated(bytes, gate);
        {
            AudioDriver driver("disk", capturePath, captureDelay);
            auto output = AudioOutput::create(shortSweep.name.c_str(), false, gated);
            const GateOpener opener{gate}; // before the output goes, whatever the test does
            if (held)
                gate.close(0);
            output->seek(startMs);
            output->play();
            if (held) {
                ASSERT_TRUE(waitForCallbacks(*output, 3));
                gate.open();
            }
            playToTheEnd(*output);
        }
        const Pcm sound = MusicTest::toPcm(MusicTest::fileContents(capturePath));
        ASSERT_GE(sound.size(), bufferSamples);
        const auto silent = [](std::int16_t s) { return s == 0; };
        EXPECT_TRUE(std::all_of(sound.begin(), sound.begin() + long(bufferSamples), silent))
            << "the device's first buffer sounds";
        // The music's time at the recording's first frame: where its first stretch of sound lies
        // in the music (every stretch of the sweep lies in one place).
        constexpr std::size_t stretch = 2048;
        std::optional<double> firstFrameTime;
        for (std::size_t at = 0; !firstFrameTime && at + stretch <= sound.size(); at += stretch) {
            const auto begin = sound.begin() + long(at);
            if (std::all_of(begin, begin + long(stretch), silent))
                continue;
            const auto found =
                std::search(music.begin(), music.end(), begin, begin + long(stretch));
            ASSERT_NE(found, music.end()) << "sound that is not the music's at " << at;
            firstFrameTime = (double(found - music.begin()) - double(at)) / 2 / 44100;
        }
        ASSERT_TRUE(firstFrameTime) << "no music recorded";
        // Later by the time SDL's thread took to call back (scheduling), never by a buffer.
        EXPECT_NEAR(*firstFrameTime, firstFrameDue, 0.04);
    }
}

// Seeks while stopped move the music; a seek the decoder refuses leaves it where it was (or is
// merged into the next).
TEST_F(CaptureTest, PlaysFromWhereASeekLeftTheMusic) {
    const std::size_t bufferSamples = AudioOutput::samplesPerBuffer * 2;
    {
        AudioDriver driver("disk", capturePath, captureDelay);
        auto output = create(shortSweep);
        output->seek(50000); // past the end: refused
        output->seek(1000);
        output->play();
        playToTheEnd(*output);
    }
    const Walk walk = walkCapture(captured(bufferSamples), decodeAll(shortSweep), bufferSamples,
                                  {1000 * 44100 / 1000 * 2});
    EXPECT_TRUE(walk.ok) << walk.failure;
}

// A seek while playing: the capture runs from the start, and at a buffer boundary goes on from the
// seek target (after silence in step with it, when it was not yet there); a seek after the end
// plays the music again from there.
TEST_F(CaptureTest, SeeksWhilePlayingSwitchAtABufferBoundary) {
    const std::size_t bufferSamples = AudioOutput::samplesPerBuffer * 2;
    {
        AudioDriver driver("disk", capturePath, captureDelay);
        auto output = create(shortSweep, false);
        output->play();
        ASSERT_TRUE(waitUntil([&] { return output->position() >= 800; }, std::chrono::seconds(10)));
        output->seek(300);
        playToTheEnd(*output);
        output->seek(1500);
        playToTheEnd(*output);
    }
    const Walk walk = walkCapture(captured(bufferSamples), decodeAll(shortSweep), bufferSamples,
                                  {0, 300 * 44100 / 1000 * 2, 1500 * 44100 / 1000 * 2});
    EXPECT_TRUE(walk.ok) << walk.failure;
    EXPECT_EQ(walk.jumpsTaken, 2u);
}

// Plays, stops and seeks at random, actions times, over music of lengthMs: after each seek the
// position reflects it (when checked).
void raceControls(AudioOutput& output, std::mt19937& random, int actions, std::uint64_t lengthMs,
                  bool checkPositions = true) {
    output.play();
    for (int i = 0; i < actions; ++i) {
        switch (random() % 4) {
        case 0:
            output.stop();
            EXPECT_FALSE(output.isPlaying());
            break;
        case 1:
            output.play();
            EXPECT_TRUE(output.isPlaying());
            break;
        default: {
            const std::uint64_t target = random() % lengthMs;
            output.seek(target);
            if (!checkPositions)
                break;
            if (output.isPlaying()) {
                EXPECT_GE(output.position(), target);
                EXPECT_LE(output.position(), lengthMs);
            } else {
                EXPECT_EQ(output.position(), target);
            }
        }
        }
    }
}

// The disk driver of the races: a buffer every millisecond (some 185 times real time's pace, far
// faster than the music is decoded ahead), and what the callback gives goes to /dev/null (nothing
// reads it back). A driver with no pause at all would hold SDL's device lock nearly all the time,
// and each play and stop of the test thread could wait seconds for it; its file would take a
// gigabyte in seconds.
class RacingDevice : public AudioDriver {
public:
    RacingDevice() : AudioDriver("disk", "/dev/null", "1") {}
};

// The test thread plays, stops and seeks while the callback runs; after each seek the position
// reflects it.
TEST_F(CaptureTest, ControlsRaceTheCallbackSafely) {
    RacingDevice driver;
    auto output = create(MusicTest::stereoSweep, false);
    std::mt19937 random(9);
    raceControls(*output, random, 80, 4000);
}

// ffmpeg's stream copies that keep their time stamps (cut at 1 s, shifted by a minute), made,
// raced and dropped again and again in both modes: nothing but the sanitizers' silence is asked
// here (where such music stands is the position logic's to tell).
TEST_F(CaptureTest, TimeStampedStreamCopiesRaceTheCallbackSafely) {
    const std::string source = MusicTest::makeOgg(dir, MusicTest::stereoSweep);
    const std::string copies[] = {dir.file("cut.ogg"), dir.file("shifted.ogg")};
    MusicTest::run("ffmpeg -loglevel error -y -ss 1 -i '" + source + "' -c copy -copyts '" +
                   copies[0] + "'");
    MusicTest::run("ffmpeg -loglevel error -y -i '" + source + "' -c copy -output_ts_offset 60 '" +
                   copies[1] + "'");
    RacingDevice driver;
    std::mt19937 random(93);
    // Each copy in each mode once: more rounds only repeat these pairs.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        auto output = AudioOutput::create(copies[round % 2].c_str(), round % 4 < 2, files);
        raceControls(*output, random, 25, std::max<std::uint64_t>(output->lengthMs(), 1), false);
    }
}

} // namespace

} // namespace audio_output_threads_test
