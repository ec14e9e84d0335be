#pragma once
// Test support for the PortAudio music output: a scripted PortAudio with its device list, the music
// made for the test, and decodes of it to compare the output's buffers with.

#include "base/direct_file_system.h"
#include "tests/player/audio/music_fixtures.h"
#include "tests/support/scratch_directory.h"
#include "tests/win32/scripted_port_audio.h"
#include "win32/port_audio_output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

class PortAudioMusicTest : public ::testing::Test {
protected:
    PortAudioMusicTest() : ogg(MusicTest::makeOgg(dir, MusicTest::stereoSweep)) {}

    std::unique_ptr<PortAudioOutput> create(bool inMemory = true) {
        return PortAudioOutput::create(ogg.c_str(), inMemory, files, devices);
    }

    // Runs the stream's callback for frames frames once the music decoded ahead holds them: what
    // the callback wrote.
    MusicTest::Pcm callBackWhenReady(const PortAudioOutput& output, unsigned long frames) {
        EXPECT_TRUE(MusicTest::waitUntil([&] { return output.musicReadyFor(frames); },
                                         std::chrono::seconds(20)));
        return api.callBack(frames);
    }

    // samples samples of the music decoded by a decoder of its own from ms on.
    MusicTest::Pcm reference(std::uint64_t ms, std::size_t samples) {
        Kyed::VorbisDecoder decoder = Kyed::VorbisDecoder::open(ogg.c_str(), true, files);
        decoder.seekMs(ms);
        return MusicTest::decodeSome(decoder, samples);
    }

    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    ScriptedPortAudio api;
    AudioDeviceList devices{api};
    std::string ogg;
};
