// The PortAudio music output with a callback thread: seeks against a scripted stream whose callback
// a test thread runs, and Debian's PortAudio on ALSA's null device.

#include "win32/port_audio_output.h"

#include "player/player.h"
#include "player/project/project.h"
#include "tests/support/scoped_environment.h"
#include "tests/win32/port_audio_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace port_audio_output_threads_test {

namespace {

using MusicTest::Pcm;
using Clock = std::chrono::steady_clock;

using MusicTest::errorText;

using MusicTest::waitUntil;

// PortAudio's callback thread, played by a test thread: runs the scripted stream's callback for
// frames frames about every 5 ms (256 frames at 44.1 kHz take 5.8 ms: about real time, which the
// music decoded ahead keeps up with) and keeps the buffers, until stopped.
class DeviceThread {
public:
    DeviceThread(ScriptedPortAudio& api, unsigned long frames) : api_(api), frames_(frames) {
        start();
    }
    ~DeviceThread() { stop(); }

    void start() {
        running_ = true;
        thread_ = std::thread([this] {
            while (running_) {
                Pcm buffer = api_.callBack(frames_);
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    buffers_.push_back(std::move(buffer));
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    void stop() {
        running_ = false;
        if (thread_.joinable())
            thread_.join();
    }
    std::vector<Pcm> buffers() {
        std::lock_guard<std::mutex> lock(mutex_);
        return buffers_;
    }
    std::size_t runs() {
        std::lock_guard<std::mutex> lock(mutex_);
        return buffers_.size();
    }

private:
    ScriptedPortAudio& api_;
    unsigned long frames_;
    std::atomic<bool> running_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<Pcm> buffers_;
};

class Seeks : public PortAudioMusicTest {
protected:
    Seeks() { api.devices = {ScriptedPortAudio::device("Speakers")}; }

    static constexpr unsigned long frames = 256;
};

// Whether buffer (not silent) lies in music (here a second of it from the target).
bool playsFrom(const Pcm& buffer, const Pcm& music) {
    return std::any_of(buffer.begin(), buffer.end(), [](std::int16_t s) { return s != 0; }) &&
           std::search(music.begin(), music.end(), buffer.begin(), buffer.end()) != music.end();
}

// Each seek returns at once; once the music is there the callback plays it from the target on (in
// step with the silence it played meanwhile).
TEST_F(Seeks, TheMusicAfterASeekPlaysFromTheTarget) {
    auto output = create(false);
    output->play();
    DeviceThread device(api, frames);
    for (std::uint64_t target : {1000u, 2500u, 0u, 3500u}) {
        SCOPED_TRACE(target);
        output->seek(target);
        EXPECT_EQ(output->position(), target) << "nothing published over the seek";
        const std::size_t before = device.runs();
        ASSERT_TRUE(
            waitUntil([&] { return output->position() > target; }, std::chrono::seconds(10)));
        ASSERT_TRUE(waitUntil([&] { return device.runs() > before + 2; }, std::chrono::seconds(5)));
        EXPECT_TRUE(playsFrom(device.buffers().back(), reference(target, 2 * 44100)));
    }
    device.stop();
}

// A target the decoder refuses is swallowed: the seek returns and the music goes on from where it
// was.
TEST_F(Seeks, ARefusedSeekIsSwallowed) {
    auto output = create(false);
    output->play();
    DeviceThread device(api, frames);
    ASSERT_TRUE(waitUntil([&] { return output->position() > 100; }, std::chrono::seconds(5)));
    EXPECT_EQ(errorText([&] { output->seek(60000); }), "<no error>");
    ASSERT_TRUE(waitUntil([&] { return output->position() < output->lengthMs(); },
                          std::chrono::seconds(5)));
    const std::size_t before = device.runs();
    ASSERT_TRUE(waitUntil([&] { return device.runs() > before + 2; }, std::chrono::seconds(5)));
    const std::vector<Pcm> buffers = device.buffers();
    EXPECT_FALSE(std::all_of(buffers.back().begin(), buffers.back().end(), [](std::int16_t s) {
        return s == 0;
    })) << "the music still plays";
    device.stop();
}

// Seeks, stops and plays from the test thread race the callback.
TEST_F(Seeks, ControlsRaceTheCallbackSafely) {
    auto output = create(false);
    output->play();
    DeviceThread device(api, frames);
    std::mt19937 random(7);
    for (int i = 0; i < 300; ++i) {
        switch (random() % 4) {
        case 0:
            output->stop();
            break;
        case 1:
            output->play();
            break;
        default:
            ASSERT_EQ(errorText([&] { output->seek(random() % 5000); }), "<no error>");
        }
    }
    device.stop();
}

// A callback that stops running holds no seek (a held key's thirty of them); once it runs again,
// the music plays from the last.
TEST_F(Seeks, SeeksReturnAtOnceWhenTheCallbackStopsAndMergeIntoTheLast) {
    auto output = create(false);
    output->play();
    DeviceThread device(api, frames);
    device.stop();
    for (int i = 0; i < 29; ++i)
        output->seek(3100 + 25 * std::uint64_t(i));
    output->seek(500);
    EXPECT_EQ(output->position(), 500u);
    device.start();
    ASSERT_TRUE(waitUntil([&] { return output->position() != 500; }, std::chrono::seconds(10)));
    EXPECT_GT(output->position(), 500u);
    EXPECT_LT(output->position(), 3000u) << "an earlier seek played";
    device.stop();
}

// --- Debian's PortAudio ---------------------------------------------------------------------

// PortAudio started for one test with HOME at a directory of the test's own, whose .asoundrc
// (when given) configures ALSA; stopped at the end.
class PortAudioOnAlsa : public ::testing::Test {
protected:
    void startWith(const std::string& asoundrc) {
        const std::string home = dir.file("home");
        std::filesystem::create_directories(home);
        if (!asoundrc.empty())
            std::ofstream(home + "/.asoundrc") << asoundrc;
        home_.emplace("HOME", home);
        initAudio();
        started_ = true;
    }
    ~PortAudioOnAlsa() override {
        if (started_)
            shutdownAudio();
    }

    template <class Action> static Clock::duration timed(Action action) {
        const auto start = Clock::now();
        action();
        return Clock::now() - start;
    }

    ScratchDirectory dir;
    Kyen::DirectFileSystem files;

private:
    std::optional<ScopedEnvironment> home_;
    bool started_ = false;
};

TEST_F(PortAudioOnAlsa, PlaysSeeksAndStopsOnTheNullDevice) {
    EXPECT_EQ(portAudioLibrary().closeStream(nullptr), paNotInitialized);
    startWith("pcm.!default { type null }\nctl.!default { type hw card 0 }\n");
    ASSERT_GE(audioDeviceCount(), 1);
    char name[64];
    audioDeviceName(0, name, sizeof name);
    EXPECT_STREQ(name, "ALSA: default");
    audioDeviceName(0, name, 6);
    EXPECT_STREQ(name, "ALSA:");
    selectAudioDevice(0);

    const std::string ogg = MusicTest::makeOgg(dir, MusicTest::stereoSweep);
    // An output that never opened closes the null stream, which the library refuses harmlessly.
    EXPECT_EQ(portAudioLibrary().closeStream(nullptr), paBadStreamPtr);
    PortAudioOutput::create(ogg.c_str(), false, files).reset();
    auto output = PortAudioOutput::create(ogg.c_str(), false, files);
    const std::chrono::seconds second(1);
    EXPECT_LT(timed([&] { output->play(); }), second);
    EXPECT_TRUE(output->isOpen());
    EXPECT_TRUE(waitUntil([&] { return output->position() > 0; }, second));
    EXPECT_LT(timed([&] { output->seek(2000); }), second);
    EXPECT_GE(output->position(), 2000u);
    EXPECT_LT(timed([&] { output->stop(); }), second);
    EXPECT_FALSE(output->isPlaying());
    EXPECT_LT(timed([&] { output.reset(); }), second);
}

// Without a sound device the list is empty; a player over the music plays on its clock.
TEST_F(PortAudioOnAlsa, WithoutADeviceThePlayerRunsOnItsClock) {
    startWith("");
    AudioDeviceList devices(portAudioLibrary());
    ASSERT_EQ(devices.count(), 0);

    const std::string ogg = MusicTest::makeOgg(dir, MusicTest::stereoSweep);
    auto output = PortAudioOutput::create(ogg.c_str(), false, files, devices);
    Kyed::Project project;
    project.setLength(10000);
    project.setMusicStart(0);
    std::uint64_t now = 1000;
    Player player(project, output.get(), [&now] { return now; });
    player.play();
    EXPECT_TRUE(player.isPlaying());
    now += 700;
    EXPECT_TRUE(player.tick());
    EXPECT_EQ(project.currentTimeMs(), 700u);
    player.seekRelative(2000);
    EXPECT_EQ(project.currentTimeMs(), 2700u);
    EXPECT_FALSE(output->isOpen());
}

} // namespace

} // namespace port_audio_output_threads_test
