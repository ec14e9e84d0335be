#pragma once
// Test support: a file decoded by the integer Vorbis decoder (Tremor) alone, as the reference that
// Kyed::VorbisDecoder, with its checks, must decode the same as.

#include "tests/player/audio/music_fixtures.h"

#include <gtest/gtest.h>
#include <tremor/ivorbisfile.h>

#include <cstdio>
#include <string>

namespace MusicTest {

// The file decoded by the integer decoder alone, without Kyed::VorbisDecoder's checks; nothing
// (and a test failure) when it cannot open the file.
inline Pcm decodeWithTheDecoderAlone(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    OggVorbis_File vorbisFile;
    if (file == nullptr || ov_open(file, &vorbisFile, nullptr, 0) != 0) {
        if (file != nullptr) {
            std::fclose(file);
        }
        ADD_FAILURE() << "the decoder cannot open " << path;
        return {};
    }
    std::string bytes;
    char buffer[8192];
    int section = 0;
    for (long got; (got = ov_read(&vorbisFile, buffer, sizeof buffer, &section)) != 0;) {
        if (got > 0) {
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ov_clear(&vorbisFile); // closes the file
    return toPcm(bytes);
}

} // namespace MusicTest
