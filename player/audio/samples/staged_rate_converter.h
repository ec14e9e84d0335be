#pragma once

#include <samplerate.h>

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace Kyed {

// A rate conversion through libsamplerate's callback interface that reaches any ratio: the
// library converts at most 256 times up or down in one step, so a larger ratio is split into
// equal steps (the fewest that reach it, up to maxStages), each stage reading the one before it,
// the first reading the caller's feed. Each start (a link's beginning) resets every stage. Links
// taken down by more than downFast times (music of hundreds of kHz) are converted with the
// library's fastest filter, which keeps their cost near that of decoding them; others with its
// medium-quality one.
//
// Converters and buffers are made at construction: converting allocates nothing.
class StagedRateConverter {
public:
    // The caller's input: points data at the next frames (interleaved floats), returns their
    // count, 0 at the end.
    using Feed = long (*)(void* user, float** data);
    // Three steps of 256 reach any ratio between rates of 1 and 768000 per second and more.
    static constexpr int maxStages = 3;
    static constexpr double downFast = 4.0;

    // Throws std::runtime_error("audio: " + libsamplerate's text) when a converter cannot be made.
    StagedRateConverter(int channels, std::size_t chunkFrames, Feed feed, void* user);

    // Starts converting by ratio (output rate / input rate) from the feed's next frames. False
    // when not even maxStages steps reach it (the ratio is not finite or beyond 256^maxStages).
    bool start(double ratio);
    // Writes up to frames converted frames into out; returns their count, 0 at the end of the
    // feed's frames (or on a converter failure).
    long read(float* out, long frames);
    // The steps the current ratio takes.
    int stages() const { return stageCount_; }

private:
    struct ConverterDeleter {
        void operator()(SRC_STATE* state) const { src_delete(state); }
    };
    struct Stage {
        StagedRateConverter* owner = nullptr;
        int index = 0;
        double ratio = 1.0;
        std::unique_ptr<SRC_STATE, ConverterDeleter> medium;
        std::unique_ptr<SRC_STATE, ConverterDeleter> fast;
        SRC_STATE* converter = nullptr; // the one of the two in use
        std::vector<float> output;      // frames handed to the next stage
    };
    static long feedStage(void* stage, float** data);

    long chunkFrames_;
    Feed feed_;
    void* user_;
    int stageCount_ = 1;
    std::array<Stage, maxStages> stages_;
};

} // namespace Kyed
