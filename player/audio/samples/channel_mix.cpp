/*
 * Turns a pair of channel counts into a gain table, then mixes interleaved frames with it. The
 * configure method places each input speaker on the output, directly or through the first usable
 * fallback group, and scales down rows that sum to more than one. The apply method trusts the
 * counts and table that configure left, so configure must run first whenever a count changes;
 * until then the mix is a mono copy. Equal counts, mono input and averaging take paths of their
 * own in apply that never read the table.
 */
#include "player/audio/samples/channel_mix.h"

#include "player/audio/samples/speaker_order.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <iterator>

namespace Kyed {

namespace {

using S = Speaker;
// One past the last valid speaker, so it must never index outIndex, which has speakerCount
// elements.
constexpr Speaker noSpeaker = static_cast<Speaker>(speakerCount);

std::size_t slot(Speaker speaker) {
    return static_cast<std::size_t>(speaker);
}

constexpr float pairGain = 0.70710678f; // one speaker spread over two at equal power

// Where a speaker plays when the output lacks it: the first of its groups (up to three, of one or
// two speakers) that the output has all of, each speaker of the group at the group's gain. The
// front left and right speakers, which every layout has, need none.
struct Group {
    Speaker first;
    Speaker second; // noSpeaker when the group has one speaker
    float gain;
};
// Only the first count groups mean anything: the others are zero-filled, and zero is a real
// speaker, not noSpeaker.
struct Fallbacks {
    Group groups[3];
    int count;
};
// The order of the groups is the order of preference, since configure stops at the first that
// fits. A count of 0 leaves the speaker out of the mix.
Fallbacks fallbacks(Speaker speaker) {
    switch (speaker) {
    case S::centre:
        return {{{S::frontLeft, S::frontRight, pairGain}}, 1};
    case S::sideLeft:
        return {{{S::rearLeft, noSpeaker, 1.0f}, {S::frontLeft, noSpeaker, 1.0f}}, 2};
    case S::sideRight:
        return {{{S::rearRight, noSpeaker, 1.0f}, {S::frontRight, noSpeaker, 1.0f}}, 2};
    case S::rearLeft:
        return {{{S::sideLeft, noSpeaker, 1.0f}, {S::frontLeft, noSpeaker, 1.0f}}, 2};
    case S::rearRight:
        return {{{S::sideRight, noSpeaker, 1.0f}, {S::frontRight, noSpeaker, 1.0f}}, 2};
    case S::rearCentre:
        return {{{S::rearLeft, S::rearRight, pairGain},
                 {S::sideLeft, S::sideRight, pairGain},
                 {S::frontLeft, S::frontRight, pairGain}},
                3};
    case S::lowFrequency:
        return {{{S::centre, noSpeaker, 1.0f}, {S::frontLeft, S::frontRight, pairGain}}, 2};
    default:
        return {{}, 0};
    }
}

// Clamping comes before rounding so that the narrowing cast cannot wrap a loud sum round to the
// opposite sign.
std::int16_t toSample(float value) {
    return static_cast<std::int16_t>(std::lrint(std::clamp(value, -32768.0f, 32767.0f)));
}

} // namespace

void ChannelMix::configure(std::uint32_t inChannels, std::uint32_t outChannels) {
    // A count of 0 becomes 1, which keeps the divisions by in_ defined, and the upper bounds keep
    // every table index in range.
    in_ = std::clamp<std::uint32_t>(inChannels, 1, maxInputChannels);
    out_ = std::clamp<std::uint32_t>(outChannels, 1, maxOutputChannels);
    copy_ = in_ == out_;
    gains_.fill(0.0f);
    auto set = [&](std::uint32_t out, std::uint32_t in, float value) {
        gains_[out * stride + in] += value;
    };
    // Each row made here already sums to about one, so returning before the scaling is fine. The
    // return also keeps counts above 8 away from the speaker layouts.
    if (in_ == 1 || out_ == 1 || in_ > maxOutputChannels) {
        // One channel everywhere, or every channel averaged into each output channel.
        const float gain = in_ == 1 ? 1.0f : 1.0f / static_cast<float>(in_);
        for (std::uint32_t out = 0; out < out_; ++out)
            for (std::uint32_t in = 0; in < in_; ++in)
                set(out, in, gain);
        return;
    }
    const std::initializer_list<Speaker>& inLayout = vorbisSpeakers(in_);
    const std::initializer_list<Speaker>& outLayout = vorbisSpeakers(out_);
    int outIndex[speakerCount];
    // -1 marks a speaker the output lacks; the others get their channel's position within a frame.
    std::fill(std::begin(outIndex), std::end(outIndex), -1);
    int next = 0;
    for (Speaker speaker : outLayout)
        outIndex[slot(speaker)] = next++;
    std::uint32_t in = 0;
    for (Speaker speaker : inLayout) {
        if (outIndex[slot(speaker)] >= 0) {
            set(static_cast<std::uint32_t>(outIndex[slot(speaker)]), in, 1.0f);
        } else {
            const Fallbacks found = fallbacks(speaker);
            for (int i = 0; i < found.count; ++i) {
                const Group& group = found.groups[i];
                const bool hasSecond = group.second != noSpeaker;
                // A group with only one of its two speakers present is passed over, as half of the
                // sound would be lost.
                if (outIndex[slot(group.first)] < 0 ||
                    (hasSecond && outIndex[slot(group.second)] < 0))
                    continue;
                set(static_cast<std::uint32_t>(outIndex[slot(group.first)]), in, group.gain);
                if (hasSecond)
                    set(static_cast<std::uint32_t>(outIndex[slot(group.second)]), in, group.gain);
                // Stopping here keeps the speaker from also playing on a later group.
                break;
            }
        }
        ++in;
    }
    // An output channel gathering several speakers keeps unity gain.
    for (std::uint32_t out = 0; out < out_; ++out) {
        float* row = &gains_[out * stride];
        float sum = 0.0f;
        for (std::uint32_t i = 0; i < in_; ++i)
            sum += row[i];
        // Three channels into two give the left row 1 and 0.707, a sum of 1.707, scaled to about
        // 0.586 and 0.414. Smaller sums are not raised, so an output speaker that nothing feeds
        // stays silent.
        if (sum > 1.0f)
            for (std::uint32_t i = 0; i < in_; ++i)
                row[i] /= sum;
    }
}

void ChannelMix::apply(const std::int16_t* in, std::int16_t* out, std::size_t frames) const {
    if (copy_) {
        std::memcpy(out, in, frames * in_ * sizeof *in);
        return;
    }
    if (in_ == 1) {
        for (std::size_t frame = 0; frame < frames; ++frame)
            std::fill(out + frame * out_, out + (frame + 1) * out_, in[frame]);
        return;
    }
    if (out_ == 1 || in_ > maxOutputChannels) {
        // The average of every channel, on every output channel.
        for (std::size_t frame = 0; frame < frames; ++frame) {
            const std::int16_t* source = in + frame * in_;
            // 255 channels at full scale add up to about 8.4 million, well within 32 bits.
            std::int32_t sum = 0;
            for (std::uint32_t channel = 0; channel < in_; ++channel)
                sum += source[channel];
            // The cast of in_ keeps the division signed; an unsigned divisor would turn a negative
            // sum into a huge positive one. The quotient is cut towards zero: -3 over 2 channels
            // gives -1.
            const auto average = static_cast<std::int16_t>(sum / static_cast<std::int32_t>(in_));
            std::fill(out + frame * out_, out + (frame + 1) * out_, average);
        }
        return;
    }
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const std::int16_t* source = in + frame * in_;
        std::int16_t* target = out + frame * out_;
        // Outputs are written while the frame's inputs are still being read, so the two buffers
        // must not overlap.
        for (std::uint32_t channel = 0; channel < out_; ++channel) {
            const float* row = &gains_[channel * stride];
            float sum = 0.0f;
            for (std::uint32_t i = 0; i < in_; ++i)
                sum += row[i] * static_cast<float>(source[i]);
            target[channel] = toSample(sum);
        }
    }
}

} // namespace Kyed
