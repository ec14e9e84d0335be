/*
 * Chains libsamplerate callback converters so that samples are pulled from the end: read asks the
 * last stage, whose callback feedStage asks the stage before it, down to the caller's feed. start
 * picks the stage count, the step and the filter, and has to succeed before read delivers at the
 * wanted ratio.
 */
#include "player/audio/samples/staged_rate_converter.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

namespace Kyed {

StagedRateConverter::StagedRateConverter(int channels, std::size_t chunkFrames, Feed feed,
                                         void* user)
    : chunkFrames_(static_cast<long>(chunkFrames)), feed_(feed), user_(user) {
    for (int index = 0; index < maxStages; ++index) {
        Stage& stage = stages_[static_cast<std::size_t>(index)];
        // libsamplerate keeps the stage's address and the stage keeps its owner's, so this object
        // must stay at the address where it was constructed.
        stage.owner = this;
        stage.index = index;
        for (auto [converter, type] : {std::pair{&stage.medium, SRC_SINC_MEDIUM_QUALITY},
                                       std::pair{&stage.fast, SRC_SINC_FASTEST}}) {
            int error = 0;
            converter->reset(src_callback_new(feedStage, type, channels, &error, &stage));
            if (!*converter)
                throw std::runtime_error(std::string("audio: ") + src_strerror(error));
        }
        stage.converter = stage.medium.get();
        if (index + 1 < maxStages)
            stage.output.resize(chunkFrames * static_cast<std::size_t>(channels));
    }
}

bool StagedRateConverter::start(double ratio) {
    if (!std::isfinite(ratio) || ratio <= 0.0)
        return false;
    for (int count = 1; count <= maxStages; ++count) {
        // Equal steps multiply back to ratio: 1/1000 is out of reach in one step, so two of about
        // 1/31.6 are used.
        const double step = std::pow(ratio, 1.0 / count);
        if (!src_is_valid_ratio(step))
            continue;
        stageCount_ = count;
        for (int index = 0; index < count; ++index) {
            Stage& stage = stages_[static_cast<std::size_t>(index)];
            stage.ratio = step;
            // The whole ratio decides, not the step: 192000 to 44100 gives about 0.23 * 4 = 0.92
            // and takes the fast filter, while exactly a quarter stays on medium.
            stage.converter = ratio * downFast < 1.0 ? stage.fast.get() : stage.medium.get();
            src_reset(stage.converter);
            src_set_ratio(stage.converter, step);
        }
        return true;
    }
    return false;
}

// The input of a stage: the caller's feed for the first, the previous stage's output otherwise.
long StagedRateConverter::feedStage(void* user, float** data) {
    Stage& stage = *static_cast<Stage*>(user);
    StagedRateConverter& owner = *stage.owner;
    if (stage.index == 0)
        return owner.feed_(owner.user_, data);
    Stage& previous = owner.stages_[static_cast<std::size_t>(stage.index - 1)];
    const long got = src_callback_read(previous.converter, previous.ratio, owner.chunkFrames_,
                                       previous.output.data());
    *data = previous.output.data();
    // A failed read is passed on as 0 frames, so the next stage treats it as the end of its input.
    return got > 0 ? got : 0;
}

long StagedRateConverter::read(float* out, long frames) {
    Stage& last = stages_[static_cast<std::size_t>(stageCount_ - 1)];
    const long got = src_callback_read(last.converter, last.ratio, frames, out);
    return got > 0 ? got : 0;
}

} // namespace Kyed
