// Where each channel of the music goes on an output that orders its speakers its own way: SDL's
// device order (a wider layout where none of the music's channel count holds its speakers) and
// WAVE's order with its channel mask.

#include "player/audio/samples/speaker_order.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace speaker_order_test {

namespace {

constexpr std::int8_t none = Kyed::OutputChannels::silent;

struct OrderCase {
    std::uint32_t musicChannels;
    std::vector<std::int8_t> sdl;  // the music channel of each device channel
    std::vector<std::int8_t> wave; // the music channel of each WAV channel
    std::uint32_t waveMask;
};

// Vorbis: 3 L C R; 4 FL FR RL RR; 5 FL C FR RL RR; 6 FL C FR RL RR LFE; 7 FL C FR SL SR RC LFE;
// 8 FL C FR SL SR RL RR LFE. SDL: 6 FL FR C LFE RL RR; 7 FL FR C LFE RC SL SR; 8 FL FR C LFE RL
// RR SL SR. WAVE: by the mask's bits FL FR C LFE RL RR RC SL SR.
const OrderCase orderCases[] = {
    {1, {0}, {0}, 0x4},
    {2, {0, 1}, {0, 1}, 0x3},
    {3, {0, 2, 1, none, none, none}, {0, 2, 1}, 0x7},
    {4, {0, 1, 2, 3}, {0, 1, 2, 3}, 0x33},
    {5, {0, 2, 1, none, 3, 4}, {0, 2, 1, 3, 4}, 0x37},
    {6, {0, 2, 1, 5, 3, 4}, {0, 2, 1, 5, 3, 4}, 0x3F},
    {7, {0, 2, 1, 6, 5, 3, 4}, {0, 2, 1, 6, 5, 3, 4}, 0x70F},
    {8, {0, 2, 1, 7, 5, 6, 3, 4}, {0, 2, 1, 7, 5, 6, 3, 4}, 0x63F},
};

std::vector<std::int8_t> sources(const Kyed::OutputChannels& order) {
    std::vector<std::int8_t> found;
    for (std::uint32_t channel = 0; channel < order.channels(); ++channel)
        found.push_back(order.source(channel));
    return found;
}

bool inOrder(const std::vector<std::int8_t>& sources) {
    for (std::size_t channel = 0; channel < sources.size(); ++channel)
        if (sources[channel] != std::int8_t(channel))
            return false;
    return true;
}

TEST(SpeakerOrder, EveryChannelCountGoesToTheSpeakersOfItsVorbisOrder) {
    for (const OrderCase& c : orderCases) {
        SCOPED_TRACE(c.musicChannels);
        const Kyed::OutputChannels sdl = Kyed::OutputChannels::sdl(c.musicChannels);
        EXPECT_EQ(sources(sdl), c.sdl);
        EXPECT_EQ(sdl.musicChannels(), c.musicChannels);
        EXPECT_EQ(sdl.asIs(), inOrder(c.sdl));
        const Kyed::OutputChannels wave = Kyed::OutputChannels::wave(c.musicChannels);
        EXPECT_EQ(sources(wave), c.wave);
        EXPECT_EQ(wave.waveMask(), c.waveMask);
        EXPECT_EQ(wave.asIs(), inOrder(c.wave));
    }
}

// Frames reordered, the speakers the music lacks silent.
TEST(SpeakerOrder, FramesAreReorderedWithSilenceWhereTheMusicHasNoSpeaker) {
    const Kyed::OutputChannels order = Kyed::OutputChannels::sdl(5);
    const std::vector<std::int16_t> music = {1, 2, 3, 4, 5, -1, -2, -3, -4, -5};
    std::vector<std::int16_t> out(12, 99);
    order.apply(music.data(), out.data(), 2);
    EXPECT_EQ(out, (std::vector<std::int16_t>{1, 3, 2, 0, 4, 5, -1, -3, -2, 0, -4, -5}));
}

} // namespace

} // namespace speaker_order_test
