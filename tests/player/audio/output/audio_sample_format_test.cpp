/*
 * Checks which decoder format numbers convert to an SDL format and that the others tried throw.
 */
#include "player/audio/output/audio_sample_format.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace audio_sample_format_test {

namespace {

TEST(AudioSampleFormat, MapsDecoderFormatsToSdlFormats) {
    EXPECT_EQ(Kyed::sdlAudioFormat(0), AUDIO_S8);
    EXPECT_EQ(Kyed::sdlAudioFormat(1), AUDIO_S16LSB);
    EXPECT_EQ(Kyed::sdlAudioFormat(3), AUDIO_S32LSB);
    EXPECT_EQ(Kyed::sdlAudioFormat(4), AUDIO_F32LSB);
}

TEST(AudioSampleFormat, RefusesFormatsWithoutAnSdlFormat) {
    // A gap between accepted numbers, the first past them, one far beyond and a negative.
    for (int format : {2, 5, 100, -1}) {
        SCOPED_TRACE(format);
        try {
            Kyed::sdlAudioFormat(format);
            // Without this, a call that returned normally would pass unnoticed.
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "unsupported audio sample format");
        }
    }
}

} // namespace

} // namespace audio_sample_format_test
