#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Kyed {

// Mixes interleaved 16-bit frames of one channel count into another, for a link whose channels
// differ from the output's. One channel plays on every output channel; every channel is averaged
// into one. Between 2 and 8 channels the speakers of the Vorbis channel order are followed: a
// speaker the output has plays there, one it lacks plays on its nearest neighbours (a centre on
// the left and right, a side speaker on the rear one or else the front one of its side, the
// low-frequency channel on the centre or else the fronts), and an output channel that gathers
// several speakers has their sum scaled down to unity gain, so nothing clips. Beyond 8 channels
// (no speaker order) every output channel plays the average of them all.
//
// The gains are set once per link (configure) and kept in a table of fixed size: mixing
// allocates nothing.
class ChannelMix {
public:
    // The most channels a link may have, and the most an output may have.
    static constexpr std::uint32_t maxInputChannels = 255;
    static constexpr std::uint32_t maxOutputChannels = 8;

    // Sets the mix from inChannels (1..maxInputChannels) to outChannels (1..maxOutputChannels).
    void configure(std::uint32_t inChannels, std::uint32_t outChannels);
    // Mixes frames frames from in (inChannels each) into out (outChannels each).
    void apply(const std::int16_t* in, std::int16_t* out, std::size_t frames) const;
    // The gain of input channel in on output channel out.
    float gain(std::uint32_t out, std::uint32_t in) const { return gains_[out * stride + in]; }

private:
    static constexpr std::size_t stride = maxInputChannels;

    std::uint32_t in_ = 1;
    std::uint32_t out_ = 1;
    bool copy_ = true;
    std::array<float, maxOutputChannels * maxInputChannels> gains_{};
};

} // namespace Kyed
