/*
 * Works out which music channel feeds each output channel, then copies frames by that table. asIs
 * builds the identity table and the speaker mask; sdl and wave start from it and rewrite the table
 * by matching or sorting speakers. Both then call findWhetherAsIs, so a caller can skip the copy
 * when nothing moved. apply needs only the finished table and the two channel counts.
 */
#include "player/audio/samples/speaker_order.h"

#include <algorithm>

namespace Kyed {

namespace {

using S = Speaker;

// Row n - 1 serves n channels, and a speaker's place in its row is the index of its sample in a
// music frame; source_ stores those indices.
const std::initializer_list<Speaker> vorbisLayouts[] = {
    {S::centre},
    {S::frontLeft, S::frontRight},
    {S::frontLeft, S::centre, S::frontRight},
    {S::frontLeft, S::frontRight, S::rearLeft, S::rearRight},
    {S::frontLeft, S::centre, S::frontRight, S::rearLeft, S::rearRight},
    {S::frontLeft, S::centre, S::frontRight, S::rearLeft, S::rearRight, S::lowFrequency},
    {S::frontLeft, S::centre, S::frontRight, S::sideLeft, S::sideRight, S::rearCentre,
     S::lowFrequency},
    {S::frontLeft, S::centre, S::frontRight, S::sideLeft, S::sideRight, S::rearLeft, S::rearRight,
     S::lowFrequency},
};

// SDL's layouts, by channel count (its 5.1 names the last two side or back: rear here).
const std::initializer_list<Speaker> sdlLayouts[] = {
    {S::centre},
    {S::frontLeft, S::frontRight},
    {S::frontLeft, S::frontRight, S::lowFrequency},
    {S::frontLeft, S::frontRight, S::rearLeft, S::rearRight},
    {S::frontLeft, S::frontRight, S::lowFrequency, S::rearLeft, S::rearRight},
    {S::frontLeft, S::frontRight, S::centre, S::lowFrequency, S::rearLeft, S::rearRight},
    {S::frontLeft, S::frontRight, S::centre, S::lowFrequency, S::rearCentre, S::sideLeft,
     S::sideRight},
    {S::frontLeft, S::frontRight, S::centre, S::lowFrequency, S::rearLeft, S::rearRight,
     S::sideLeft, S::sideRight},
};

// Keeps the row index, count - 1, inside the tables: 0 is treated as 1, and 9 or more as 8.
std::uint32_t clampChannels(std::uint32_t channels) {
    return std::clamp<std::uint32_t>(channels, 1, OutputChannels::maxChannels);
}

} // namespace

const std::initializer_list<Speaker>& vorbisSpeakers(std::uint32_t channels) {
    return vorbisLayouts[clampChannels(channels) - 1];
}

std::uint32_t waveSpeakerBit(Speaker speaker) {
    switch (speaker) {
    case S::frontLeft:
        return 0x1;
    case S::frontRight:
        return 0x2;
    case S::centre:
        return 0x4;
    case S::lowFrequency:
        return 0x8;
    case S::rearLeft:
        return 0x10;
    case S::rearRight:
        return 0x20;
    case S::rearCentre:
        return 0x100;
    case S::sideLeft:
        return 0x200;
    case S::sideRight:
        return 0x400;
    }
    return 0;
}

OutputChannels OutputChannels::asIs(std::uint32_t musicChannels) {
    OutputChannels order;
    order.music_ = clampChannels(musicChannels);
    order.channels_ = order.music_;
    for (std::uint32_t channel = 0; channel < order.channels_; ++channel)
        order.source_[channel] = static_cast<std::int8_t>(channel);
    for (Speaker speaker : vorbisSpeakers(order.music_))
        order.waveMask_ |= waveSpeakerBit(speaker);
    return order;
}

OutputChannels OutputChannels::sdl(std::uint32_t musicChannels) {
    OutputChannels order = asIs(musicChannels);
    const std::initializer_list<Speaker>& music = vorbisSpeakers(order.music_);
    // Three channels (FL C FR) show the search: the rows for 3, 4 and 5 lack the centre, so 6 is
    // taken and the table becomes 0, 2, 1, silent, silent, silent.
    for (std::uint32_t count = order.music_; count <= maxChannels; ++count) {
        const std::initializer_list<Speaker>& layout = sdlLayouts[count - 1];
        const bool holds = std::all_of(music.begin(), music.end(), [&](Speaker speaker) {
            return std::find(layout.begin(), layout.end(), speaker) != layout.end();
        });
        if (!holds)
            continue;
        order.channels_ = count;
        std::uint32_t channel = 0;
        for (Speaker speaker : layout) {
            const auto found = std::find(music.begin(), music.end(), speaker);
            order.source_[channel++] =
                found == music.end() ? silent : static_cast<std::int8_t>(found - music.begin());
        }
        break;
    }
    order.findWhetherAsIs();
    return order;
}

OutputChannels OutputChannels::wave(std::uint32_t musicChannels) {
    OutputChannels order = asIs(musicChannels);
    const std::initializer_list<Speaker>& music = vorbisSpeakers(order.music_);
    // The table is still the identity here, so its entries index the music's speakers. Six
    // channels have the bits 1, 4, 2, 10, 20, 8 in hex, which sorts the table to 0, 2, 1, 5, 3, 4.
    std::stable_sort(order.source_.begin(), order.source_.begin() + order.channels_,
                     [&](std::int8_t a, std::int8_t b) {
                         return waveSpeakerBit(music.begin()[a]) < waveSpeakerBit(music.begin()[b]);
                     });
    order.findWhetherAsIs();
    return order;
}

// Must run after the last change to the table or the channel count. Equal counts alone are not
// enough: each entry must also equal its own index.
void OutputChannels::findWhetherAsIs() {
    asIs_ = channels_ == music_;
    for (std::uint32_t channel = 0; channel < channels_; ++channel)
        asIs_ = asIs_ && source_[channel] == static_cast<std::int8_t>(channel);
}

// Input and output frames may differ in width, so each side steps by its own count. The buffers
// must not overlap, since an output sample can be written before the music sample in that place is
// read.
void OutputChannels::apply(const std::int16_t* music, std::int16_t* out, std::size_t frames) const {
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const std::int16_t* from = music + frame * music_;
        std::int16_t* to = out + frame * channels_;
        for (std::uint32_t channel = 0; channel < channels_; ++channel) {
            const std::int8_t source = source_[channel];
            to[channel] = source == silent ? std::int16_t{0} : from[source];
        }
    }
}

} // namespace Kyed
